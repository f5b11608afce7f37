#pragma once
// The "connecting" window over the main window while a remote session is set up: a ten-frame
// animation, then the outcome; in client mode a retry hands the gate request back to the main window.
#include "WindowBase.h"
#include "WindowMessages.h"

class CLoadingDlg : public IWindowBase {
public:
    static constexpr int kClientMode = 1;
    static constexpr int kServerMode = 0;
    static constexpr int kMaxRetryData = 1024;

    const wchar_t* GetWindowClassName() const override { return L"CLoadingDlg"; }
    const wchar_t* GetLayoutFile() const override { return L"Loading.xml"; }

    // The mode WM_MAIN_SHOW_LOADING asks for: wParam 1 with a LoadingRetryData (client mode, the
    // request kept when shorter than 1024 bytes), wParam 1 with null (server mode, no owner),
    // wParam 0 (server mode, lParam the copy-mode flag). Other values keep server mode.
    void Configure(WPARAM wParam, LPARAM lParam, HWND mainWnd);

    LRESULT OnCreate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    void Init() override;
    void Close(UINT code = IDOK) override;
    bool ResponseDefaultKeyEvent(WPARAM key) override;
    LRESULT HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    void Notify(UiLib::TNotifyUI& msg) override;

    int GetMode() const { return m_mode; }
    bool IsCopyMode() const { return m_copyMode; }
    int GetRetryLength() const { return m_retryLength; }
    const char* GetRetryData() const { return m_retryData; }

private:
    void ResetView();
    void OnAnimationTick();
    void OnSuccess();
    void OnFailed(const char* ansiText);
    void SetImage(const wchar_t* image);
    void SetMessage(const wchar_t* text);

    int m_mode = kServerMode;
    bool m_copyMode = false;
    HWND m_ownerWnd = nullptr;
    int m_retryLength = 0;
    char m_retryData[kMaxRetryData] = {};
    int m_ticks = 0;
    UiLib::CControlUI* m_lblAbout = nullptr;
    UiLib::CControlUI* m_imageProcess = nullptr;
    UiLib::CControlUI* m_btnRetry = nullptr;
};
