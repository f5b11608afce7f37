// Sub-frames of a page, and what the user does beyond clicks and keys: context menus, script dialogs
// and drags, each offered to the client's handler first.
#include <gtest/gtest.h>
#include <algorithm>
#include <mutex>
#include "LayerSupport.h"
#include "cef_testing.h"

namespace {

bool HasEvent(const std::string& event)
{
    std::vector<std::string> events = CefTestEvents();
    return std::find(events.begin(), events.end(), event) != events.end();
}

void Settle()
{
    CefTestRunOn(TID_UI, [] {});
}

// Records which frame each navigation and load concerns; answers menus, dialogs and drags as told.
class FramesClient : public CefClient,
                     public CefLifeSpanHandler,
                     public CefLoadHandler,
                     public CefRequestHandler,
                     public CefContextMenuHandler,
                     public CefJSDialogHandler,
                     public CefDragHandler {
public:
    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
    CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return this; }
    CefRefPtr<CefJSDialogHandler> GetJSDialogHandler() override { return this; }
    CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }

    void OnAfterCreated(CefRefPtr<CefBrowser> browser) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_browser = browser;
    }
    void OnBeforeClose(CefRefPtr<CefBrowser>) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_browser = nullptr;
    }
    bool OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                        bool) override
    {
        Record("browse " + Describe(frame) + " " + request->GetURL().ToString());
        return request->GetURL().ToString().find("blocked") != std::string::npos;
    }
    void OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame) override { Record("start " + Describe(frame)); }
    void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int status) override
    {
        if (!frame->IsMain())
            subFrames.push_back(frame);
        Record("end " + Describe(frame) + " " + std::to_string(status));
    }
    void OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, cef_errorcode_t code, const CefString&,
                     const CefString& failedUrl) override
    {
        Record("error " + Describe(frame) + " " + std::to_string(code) + " " + failedUrl.ToString());
    }
    void OnBeforeContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefContextMenuParams> params,
                             CefRefPtr<CefMenuModel> model) override
    {
        Record("menu at " + std::to_string(params->GetXCoord()) + "," + std::to_string(params->GetYCoord()) +
               " with " + std::to_string(model->GetCount()));
        if (emptyMenus)
            model->Clear();
    }
    bool OnJSDialog(CefRefPtr<CefBrowser>, const CefString&, const CefString&, cef_jsdialog_type_t,
                    const CefString& message, const CefString& defaultPrompt, CefRefPtr<CefJSDialogCallback> callback,
                    bool& suppress) override
    {
        suppress = suppressDialogs;
        if (!answerDialogs)
            return false;
        callback->Continue(true, "answer to " + message.ToString() + " " + defaultPrompt.ToString());
        callback->Continue(false, "again");
        return true;
    }
    bool OnDragEnter(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData> data, cef_drag_operations_mask_t) override
    {
        Record("drag " + data->GetLinkURL().ToString());
        return refuseDrags;
    }

    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }
    int BrowserId()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_browser ? m_browser->GetIdentifier() : 0;
    }
    CefRefPtr<CefBrowser> Browser()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_browser;
    }

    bool emptyMenus = false, answerDialogs = false, suppressDialogs = false, refuseDrags = false;
    std::vector<CefRefPtr<CefFrame>> subFrames;  // UI thread until the test reads it

private:
    static std::string Describe(CefRefPtr<CefFrame> frame)
    {
        return frame->IsMain() ? "main" : "sub '" + frame->GetName().ToString() + "'";
    }
    void Record(const std::string& call)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.push_back(call);
    }

    std::mutex m_lock;
    CefRefPtr<CefBrowser> m_browser;
    std::vector<std::string> m_calls;
    IMPLEMENT_REFCOUNTING(FramesClient);
};

class PageFrames : public testing::Test {
protected:
    void TearDown() override
    {
        if (CefRefPtr<CefBrowser> browser = client->Browser())
            browser->GetHost()->CloseBrowser(true);
        Settle();
    }
    bool Open(const std::string& url)
    {
        EXPECT_TRUE(CefBrowserHost::CreateBrowser(CefWindowInfo(), client.get(), url, CefBrowserSettings(), nullptr));
        return WaitForCall("end main 200");
    }
    bool WaitForCall(const std::string& call)
    {
        for (int i = 0; i < 1000; ++i) {
            std::vector<std::string> calls = client->Calls();
            if (std::find(calls.begin(), calls.end(), call) != calls.end())
                return true;
            Sleep(10);
        }
        return false;
    }

    LayerSession session;
    CefRefPtr<FramesClient> client = new FramesClient();
};

TEST_F(PageFrames, IframesLoadAsNamedSubFramesAfterTheirPage)
{
    ASSERT_TRUE(Open("data:text/html,<title>outer</title><iframe name='side' src='about:blank'></iframe>"
                     "<IFRAME src=\"http://127.0.0.1:1/none\"></IFRAME><iframe src='about:blank#%62locked'></iframe>"
                     "<iframe name='nothing'></iframe>"));
    ASSERT_TRUE(WaitForCall("error sub '' -102 http://127.0.0.1:1/none"));
    Settle();
    std::vector<std::string> calls = client->Calls();
    ASSERT_LE(1u, calls.size());
    EXPECT_EQ((std::vector<std::string>{"start main", "end main 200", "browse sub 'side' about:blank",
                                        "start sub 'side'", "browse sub '' http://127.0.0.1:1/none", "start sub ''",
                                        "browse sub '' about:blank#blocked", "end sub 'side' 0",
                                        "error sub '' -102 http://127.0.0.1:1/none"}),
              std::vector<std::string>(calls.begin() + 1, calls.end()));
    ASSERT_EQ(1u, client->subFrames.size());
    CefRefPtr<CefFrame> side = client->subFrames[0];
    EXPECT_TRUE(side->IsValid());
    EXPECT_NE(client->Browser()->GetMainFrame()->GetIdentifier(), side->GetIdentifier());
    EXPECT_EQ(client->BrowserId(), side->GetBrowser()->GetIdentifier());

    client->Browser()->GetMainFrame()->LoadURL("about:blank");
    ASSERT_TRUE(WaitForCall("end main 0"));
    EXPECT_FALSE(side->IsValid()) << "its page is gone";
}

TEST_F(PageFrames, MenusDialogsAndDragsGoToTheClientFirst)
{
    ASSERT_TRUE(Open("data:text/html,<title>page</title>"));
    int id = client->BrowserId();
    CefTestOpenContextMenu(id, 5, 6);
    CefTestShowScriptDialog(id, JSDIALOGTYPE_PROMPT, "name?", "tarvo");
    CefTestDragEnter(id, "http://127.0.0.1/taken");
    Settle();
    client->emptyMenus = client->answerDialogs = client->refuseDrags = true;
    CefTestOpenContextMenu(id, 7, 8);
    CefTestShowScriptDialog(id, JSDIALOGTYPE_CONFIRM, "sure?", "");
    CefTestDragEnter(id, "http://127.0.0.1/refused");
    Settle();
    client->answerDialogs = false;
    client->suppressDialogs = true;
    CefTestShowScriptDialog(id, JSDIALOGTYPE_ALERT, "hi", "");
    Settle();

    EXPECT_TRUE(HasEvent("context menu shown: 4 items"));
    EXPECT_TRUE(HasEvent("script dialog shown: prompt name?"));
    EXPECT_TRUE(HasEvent("drag taken by the page: http://127.0.0.1/taken"));
    EXPECT_TRUE(HasEvent("no context menu"));
    EXPECT_TRUE(HasEvent("script dialog answered: true answer to sure? "));
    EXPECT_TRUE(HasEvent("drag refused: http://127.0.0.1/refused"));
    EXPECT_TRUE(HasEvent("script dialog suppressed"));
    std::vector<std::string> calls = client->Calls();
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "menu at 5,6 with 4"));
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "menu at 7,8 with 4"));
    session.expectedViolations = {"script dialog answered twice"};
}
}
