#pragma once
// Remote assistance by code: the operator types the code another person gave ("<machine
// code>#<password>") and the TightVNC viewer connects to that machine through the relay.
#include "WindowBase.h"

class CRemoteAsistDlg : public IWindowBase {
public:
    const wchar_t* GetWindowClassName() const override { return L"CRemoteAsistDlg"; }
    const wchar_t* GetLayoutFile() const override { return L"RemoteAsist.xml"; }
    void Init() override;
    void Notify(UiLib::TNotifyUI& msg) override;

    // Shows the dialog modally over owner (the main window); returns its close code.
    static UINT ShowOver(HWND owner);

private:
    void StartRemote();
    void ShowError(const wchar_t* text);
};
