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

    // Creates the dialog's window over owner (the main window), to be shown modally.
    HWND CreateOver(HWND owner);

private:
    void StartRemote();
    void ShowError(const wchar_t* text);
};
