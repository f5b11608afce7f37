#pragma once
// A Win32 window owned by a C++ object, with a modal loop that ends when the window is gone.
#include <windows.h>

namespace UiLib {

class CWindowWnd {
public:
    CWindowWnd() = default;
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    // The object behind a window made by the library, or null.
    static CWindowWnd* FromHandle(HWND hwnd);

    HWND GetHWND() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    virtual const wchar_t* GetWindowClassName() const = 0;

    HWND Create(HWND owner, const wchar_t* title, DWORD style, DWORD exStyle, int x, int y, int cx, int cy,
                HMENU menu = nullptr);
    // Shows the window and runs messages on this thread until the window is destroyed; the owner
    // is disabled meanwhile. Returns the code given to Close.
    UINT ShowModal();
    // Posts WM_CLOSE carrying the code.
    virtual void Close(UINT code = IDOK);
    void ShowWindow(bool show = true, bool takeFocus = true);
    LRESULT SendMessageW(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT PostMessageW(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Keyboard routing for messages of this window's children; true consumes the message.
    virtual bool PreTranslateKey(const MSG*) { return false; }

protected:
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // After WM_NCDESTROY; the handle is already null.
    virtual void OnFinalMessage(HWND) {}

    HWND m_hWnd = nullptr;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void EnableModalOwner();

    HWND m_modalOwner = nullptr;
    bool m_inModalLoop = false;
    UINT m_closeCode = 0;
};

}  // namespace UiLib
