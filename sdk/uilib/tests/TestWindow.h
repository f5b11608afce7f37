#pragma once
// A window over the test layouts that records what the library hands it.
#include <string>
#include <vector>

#include "UITestApi.h"
#include "WindowBase.h"

// A list row that records the events it receives.
class RecordingRow : public UiLib::CListContainerElementUI {
public:
    void DoEvent(UiLib::TEventUI& event) override
    {
        events.push_back(event.Type);
        if (event.Type == UiLib::UIEVENT_BUTTONDOWN && removeSelfOnButtonDown && GetOwner()) {
            GetOwner()->Remove(this);  // the row goes away in the middle of its own event
            return;
        }
        UiLib::CListContainerElementUI::DoEvent(event);
    }
    std::vector<int> events;
    bool removeSelfOnButtonDown = false;
};

struct SeenNotify {
    std::wstring type;
    std::wstring sender;
    bool selectedAtNotify;
};

class TestWindow : public IWindowBase {
public:
    explicit TestWindow(const wchar_t* layout = L"form.xml") : m_layout(layout) {}
    const wchar_t* GetWindowClassName() const override { return L"UiLibTestWindow"; }
    const wchar_t* GetLayoutFile() const override { return m_layout; }

    void Init() override
    {
        IWindowBase::Init();
        titleFoundAtInit = m_pm.FindControl(L"title") != nullptr;
    }

    UiLib::CControlUI* CreateControl(const wchar_t* className) override
    {
        if (wcscmp(className, L"Custom") == 0) {
            return new UiLib::CLabelUI;
        }
        if (wcscmp(className, L"Row") == 0) {
            return new RecordingRow;
        }
        return nullptr;
    }

    void Notify(UiLib::TNotifyUI& msg) override
    {
        auto* option = dynamic_cast<UiLib::COptionUI*>(msg.pSender);
        notifies.push_back({msg.sType, msg.pSender ? msg.pSender->GetName() : L"", option && option->IsSelected()});
        if (msg.sType == L"click" && msg.pSender->GetName() == closeOnClick) {
            Close(closeCode);
        }
    }

    // Like the console's windows, both handlers mark what they take and then call the base.
    LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override
    {
        if (message == watchedMessage) {
            order.push_back(L"filter");
            handled = handled || filterHandles;
        }
        if (message == WM_KEYDOWN) {
            keysSeenByFilter.push_back(static_cast<UINT>(wParam));
        }
        return IWindowBase::MessageHandler(message, wParam, lParam, handled);
    }

    LRESULT HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override
    {
        if (message == watchedMessage) {
            order.push_back(L"custom");
            handled = handled || customHandles;
        }
        return IWindowBase::HandleCustomMessage(message, wParam, lParam, handled);
    }

    bool ResponseDefaultKeyEvent(WPARAM key) override
    {
        defaultKeys.push_back(static_cast<UINT>(key));
        return swallowDefaultKeys;
    }

    HWND CreateShown(HWND owner = nullptr)
    {
        return Create(owner, L"test", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, 10, 10, 135, 135);
    }

    template <typename T>
    T* Find(const wchar_t* name)
    {
        return dynamic_cast<T*>(m_pm.FindControl(name));
    }

    const wchar_t* m_layout;
    bool titleFoundAtInit = false;
    std::vector<SeenNotify> notifies;
    std::wstring closeOnClick;
    UINT closeCode = 0;
    UINT watchedMessage = 0;
    bool filterHandles = false;
    bool customHandles = false;
    std::vector<std::wstring> order;
    std::vector<UINT> keysSeenByFilter;
    std::vector<UINT> defaultKeys;
    bool swallowDefaultKeys = false;
};
