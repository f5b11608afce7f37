#pragma once
// Drives library windows the way a user would, for tests: find controls, click them with real
// mouse messages, type into edits, run the message loop, save what a window shows as PNG.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "UIlib.h"

namespace UiLib::Testing {

CControlUI* FindControl(HWND window, const std::wstring& name);
// A top-level window of this program with that class (other test programs may show windows of
// the same class on the same desktop), or null.
HWND FindProcessWindow(const wchar_t* className);
// Moves the cursor over the control's centre and posts move, button down and button up there;
// false when the control is missing or not shown. PostClick leaves the messages queued (for use
// from inside a modal loop); Click also runs them.
bool PostClick(HWND window, const std::wstring& name);
bool Click(HWND window, const std::wstring& name);
// Gives the edit the focus and posts the characters to its native window, then runs them.
bool TypeText(HWND window, const std::wstring& name, const std::wstring& text);
// Posts a key press (down and up) to the window that has the keyboard focus, or to target.
void PostKey(HWND target, UINT virtualKey);
// Runs this thread's messages through the library's routing for at least milliseconds.
void PumpMessages(DWORD milliseconds);
// Runs messages until done() is true or the time is up; returns done().
bool PumpUntil(bool (*done)(void*), void* context, DWORD milliseconds);
bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds);
// The window as the library paints it, native edits included.
bool RenderToPng(HWND window, const std::wstring& path);
// The window's area of the screen as it is shown now.
bool CaptureScreenToPng(HWND window, const std::wstring& path);
// The pixels of a PNG file as 0xAARRGGBB, row by row.
struct PngPixels {
    int width = 0;
    int height = 0;
    std::vector<DWORD> argb;
    DWORD At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};
bool LoadPng(const std::wstring& path, PngPixels& pixels);
// Pixels inside area (clipped to the image) for which kind answers true.
int CountPixels(const PngPixels& pixels, const RECT& area, bool (*kind)(DWORD));

}  // namespace UiLib::Testing
