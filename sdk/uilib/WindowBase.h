#pragma once
// The base of every console window: a frameless window whose controls come from a layout file of
// the executable's layout archive. Message order: MessageHandler, then HandleCustomMessage, then
// the library (painting, mouse, hit testing), then the system.
#include "UIlib.h"

class IWindowBase : public UiLib::CWindowWnd,
                    public UiLib::INotifyUI,
                    public UiLib::IMessageFilterUI,
                    public UiLib::IDialogBuilderCallback {
public:
    IWindowBase() = default;
    const wchar_t* GetWindowClassName() const override { return L"UIWindowBase"; }
    ~IWindowBase() override;

    // Runs inside Create once the controls exist; overrides call the base first.
    virtual void Init() {}
    // WM_CREATE: builds the controls, sizes the window from the layout, then Init.
    virtual LRESULT OnCreate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    // Where the layout lives: the folder, the file, the kind of resource and its id.
    virtual const wchar_t* GetLayoutFolder() const { return L"skin"; }
    virtual const wchar_t* GetLayoutFile() const = 0;
    virtual int GetLayoutResourceType() const { return UiLib::UILIB_ZIPRESOURCE; }
    virtual int GetLayoutResourceId() const { return 1102; }
    // Return and Escape; true swallows the key.
    virtual bool ResponseDefaultKeyEvent(WPARAM key);

    void Notify(UiLib::TNotifyUI& msg) override;
    LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    UiLib::CControlUI* CreateControl(const wchar_t* className) override;

    bool PreTranslateKey(const MSG* msg) override;
    UiLib::CPaintManagerUI& GetPaintManager() { return m_pm; }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hwnd) override;

    UiLib::CPaintManagerUI m_pm;

private:
    bool RouteKeyDown(WPARAM wParam, LPARAM lParam);
    LRESULT HitTest(LPARAM lParam) const;
};
