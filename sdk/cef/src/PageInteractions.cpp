// What a user does with a page beyond clicks and keys, raised by test calls: the context menu,
// script dialogs and dragging something over the page.
#include <atomic>
#include <mutex>
#include <vector>
#include "Records.h"
#include "TestEvents.h"
#include "Text.h"
#include "cef_testing.h"

namespace {
// Back, Forward, Reload and View Source, as the engine offers them on a page.
const std::pair<int, const char*> kPageMenu[] = {{100, "Back"}, {101, "Forward"}, {102, "Reload"}, {132, "View Source"}};

class MenuModelImpl : public CefMenuModel {
public:
    MenuModelImpl()
    {
        for (const auto& item : kPageMenu)
            m_items.emplace_back(item.first, Utf8ToUtf16(item.second));
    }
    bool Clear() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_items.clear();
        return true;
    }
    int GetCount() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return (int)m_items.size();
    }
    bool AddItem(int commandId, const CefString& label) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_items.emplace_back(commandId, label.ToWString());
        return true;
    }
    bool AddSeparator() override { return AddItem(-1, CefString()); }
    int GetCommandIdAt(int index) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return index >= 0 && index < (int)m_items.size() ? m_items[index].first : -1;
    }
    CefString GetLabelAt(int index) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return index >= 0 && index < (int)m_items.size() ? m_items[index].second : std::wstring();
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<int, std::wstring>> m_items;
    IMPLEMENT_REFCOUNTING(MenuModelImpl);
};

class ContextMenuParamsImpl : public CefContextMenuParams {
public:
    ContextMenuParamsImpl(int x, int y, const std::wstring& pageUrl) : m_x(x), m_y(y), m_pageUrl(pageUrl) {}
    int GetXCoord() override { return m_x; }
    int GetYCoord() override { return m_y; }
    CefString GetPageUrl() override { return m_pageUrl; }
    CefString GetLinkUrl() override { return CefString(); }

private:
    int m_x, m_y;
    std::wstring m_pageUrl;
    IMPLEMENT_REFCOUNTING(ContextMenuParamsImpl);
};

const char* DialogName(cef_jsdialog_type_t type)
{
    switch (type) {
    case JSDIALOGTYPE_ALERT: return "alert";
    case JSDIALOGTYPE_CONFIRM: return "confirm";
    default: return "prompt";
    }
}

// A second answer is a fault of the client.
class DialogCallbackImpl : public CefJSDialogCallback {
public:
    void Continue(bool success, const CefString& userInput) override
    {
        if (m_answered.exchange(true)) {
            RecordViolation("script dialog answered twice");
            return;
        }
        RecordEvent(std::string("script dialog answered: ") + (success ? "true " : "false ") + userInput.ToString());
    }

private:
    std::atomic<bool> m_answered{false};
    IMPLEMENT_REFCOUNTING(DialogCallbackImpl);
};

class DragDataImpl : public CefDragData {
public:
    explicit DragDataImpl(const std::wstring& link) : m_link(link) {}
    bool IsLink() override { return true; }
    bool IsFile() override { return false; }
    CefString GetLinkURL() override { return m_link; }
    CefString GetFragmentText() override { return m_link; }
    CefString GetFileName() override { return CefString(); }

private:
    std::wstring m_link;
    IMPLEMENT_REFCOUNTING(DragDataImpl);
};
}

void CefTestOpenContextMenu(int browserId, int x, int y)
{
    RaiseOnUiThread(browserId, "context menu", [x, y](CefRefPtr<BrowserCore> core) {
        CefRefPtr<CefMenuModel> model = new MenuModelImpl();
        if (CefRefPtr<CefContextMenuHandler> menus = core->Client()->GetContextMenuHandler())
            menus->OnBeforeContextMenu(core->BrowserSide(), core->MainFrame(false),
                                       new ContextMenuParamsImpl(x, y, core->Url()), model);
        int count = model->GetCount();
        RecordEvent(count > 0 ? "context menu shown: " + std::to_string(count) + " items" : "no context menu");
    });
}

// The layer's own dialog is not drawn: it is recorded and answered as a user accepting it would.
void CefTestShowScriptDialog(int browserId, cef_jsdialog_type_t type, const std::string& message,
                             const std::string& defaultPrompt)
{
    RaiseOnUiThread(browserId, "script dialog", [type, message, defaultPrompt](CefRefPtr<BrowserCore> core) {
        bool suppress = false;
        CefRefPtr<CefJSDialogHandler> dialogs = core->Client()->GetJSDialogHandler();
        if (dialogs && dialogs->OnJSDialog(core->BrowserSide(), core->Url(), CefString(), type, message,
                                           defaultPrompt, new DialogCallbackImpl(), suppress))
            return;
        if (suppress) {
            RecordEvent("script dialog suppressed");
            return;
        }
        RecordEvent(std::string("script dialog shown: ") + DialogName(type) + " " + message);
    });
}

void CefTestDragEnter(int browserId, const std::string& linkUrl)
{
    std::wstring link = Utf8ToUtf16(linkUrl);
    RaiseOnUiThread(browserId, "drag", [link, linkUrl](CefRefPtr<BrowserCore> core) {
        CefRefPtr<CefDragHandler> drags = core->Client()->GetDragHandler();
        cef_drag_operations_mask_t allowed = (cef_drag_operations_mask_t)(DRAG_OPERATION_COPY | DRAG_OPERATION_LINK);
        if (drags && drags->OnDragEnter(core->BrowserSide(), new DragDataImpl(link), allowed)) {
            RecordEvent("drag refused: " + linkUrl);
            return;
        }
        RecordEvent("drag taken by the page: " + linkUrl);
        CefRefPtr<CefRenderHandler> render = core->Client()->GetRenderHandler();
        if (core->Offscreen() && render)
            render->UpdateDragCursor(core->BrowserSide(), DRAG_OPERATION_COPY);
    });
}
