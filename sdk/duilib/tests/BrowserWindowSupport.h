#pragma once
// A kit window holding one WebBrowser control (tests/skin), which notes the control's events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DuiLib.h"

class BrowserWindow : public DuiLib::WindowImplBase, public DuiLib::CWebBrowserEventHandler {
public:
    const wchar_t* GetWindowClassName() const override { return L"DuiLibTestBrowser"; }
    const wchar_t* GetSkinFile() const override { return L"XML_browser_window"; }
    void OnFinalMessage(HWND) override {}
    void PrepareWindow() override;
    void OnNavigateComplete(IDispatch*, VARIANT* url) override;
    void OnDocumentComplete(IDispatch*, VARIANT* url) override;
    void OnNavigateError(IDispatch*, VARIANT* url, int) override;

    DuiLib::CWebBrowserUI* browser = nullptr;
    std::vector<std::wstring> events;  // "complete URL", "document URL", "error URL"
};

// The test skin, from this program's resource "IDR_ZIPRES1", as the kit's archive.
void LoadBrowserSkin();
void OpenBrowserWindow(BrowserWindow& window);
// Runs messages until the window noted count events (10 s at most).
bool WaitForBrowserEvents(BrowserWindow& window, size_t count);
