#pragma once
// The account pop-up beside the main window's account button: switch account, about, feedback,
// logout. Modeless; it closes itself when the cursor leaves it and, once its window was created,
// frees itself when gone. After a failed Create the object is still the caller's to free.
#include "WindowBase.h"

class DlgUserInfo : public IWindowBase {
public:
    explicit DlgUserInfo(HWND mainWnd) : m_mainWnd(mainWnd) {}
    const wchar_t* GetWindowClassName() const override { return L"DUROROVURIDA_USERINFO_wnd"; }
    const wchar_t* GetLayoutFile() const override { return L"userinfo.xml"; }
    LRESULT OnCreate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    void Init() override;
    LRESULT HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    bool ResponseDefaultKeyEvent(WPARAM key) override;
    void Notify(UiLib::TNotifyUI& msg) override;

    // The label the main window fills with the account; null when the layout lacks it.
    UiLib::CControlUI* GetAccountLabel() const { return m_lblUID; }

    // The cursor keeps the pop-up open over the pop-up itself and over the strip of the main
    // window below its account button: 60 pixels wide, from 650 pixels below its top to its bottom.
    static bool IsInWatchedArea(POINT cursor, const RECT& popup, const RECT& mainWindow);

    // What starts the console again when the account is switched (the executable's path is given;
    // the new instance gets "LogCancel"). Tests put a recorder here.
    using InstanceStarter = void (*)(const wchar_t* exePath);
    void SetInstanceStarter(InstanceStarter starter) { m_startInstance = starter; }

protected:
    void OnFinalMessage(HWND hwnd) override;

private:
    void CheckCursor();
    void SwitchAccount();

    static void StartWithoutAutoLogin(const wchar_t* exePath);

    UiLib::CControlUI* m_lblUID = nullptr;
    bool m_freesItself = false;  // set once the window stands
    HWND m_mainWnd;
    InstanceStarter m_startInstance = StartWithoutAutoLogin;
};
