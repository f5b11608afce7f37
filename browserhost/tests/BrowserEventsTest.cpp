// What the browser's events raise: pop-ups and downloads handed to the system only for http and
// https, navigations offered to new-link delegates, titles and failed loads, and the keys the
// client answers itself.
#include <gtest/gtest.h>
#include <algorithm>
#include <mutex>
#include "CEF/SystemBrowser.h"
#include "HostSessionSupport.h"
#include "cef_testing.h"

namespace {

// Calls recorded on the browser's threads, read by the test.
class CallLog {
public:
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }
    bool Has(const std::string& call)
    {
        std::vector<std::string> calls = Calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

protected:
    void Record(const std::string& call)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.push_back(call);
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_calls;
};

class RecordingLauncher : public SystemBrowserLauncher, public CallLog {
public:
    bool OpenAddress(const std::wstring& address) override
    {
        Record("open " + CefString(address).ToString());
        return openWorks;
    }
    bool StartInternetExplorer(const std::wstring& quotedAddress) override
    {
        Record("iexplore " + CefString(quotedAddress).ToString());
        return explorerWorks;
    }

    bool openWorks = true;
    bool explorerWorks = true;
};

// Receives links, downloads, titles and failed loads; optionally takes links or downloads itself.
class LinkRecorder : public CallLog {
public:
    void OnNewBrowserLink(std::wstring url, std::wstring referrer, std::wstring frameUrl, std::wstring frameName,
                          int linkKind, bool* cancel)
    {
        Record("link " + std::to_string(linkKind) + " " + CefString(url).ToString() + " frame '" +
               CefString(frameName).ToString() + "'");
        if (url.find(L"blocked") != std::wstring::npos)
            *cancel = true;
    }
    void OnDownloadTask(std::string url, std::string fileName, bool* handled)
    {
        Record("download " + url + " " + fileName);
        *handled = takeDownloads;
    }
    void OnBrowserDisplay(std::string text, int kind) { Record("display " + std::to_string(kind) + " " + text); }
    bool OnBrowserEventDetail(BrowserEventDetailArgs args)
    {
        Record("detail " + std::to_string(args.code) + " " + std::to_string(args.errorCode) + " " +
               CefString(args.failedUrl).ToString());
        return true;
    }

    bool takeDownloads = false;
};

class BrowserEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReplaceSystemBrowserLauncher(&launcher);
        parent = CreateTestWindow();
        client = session.Create(parent, RECT{0, 0, 400, 300}, TitledPage("events"));
        loads.Listen(client);
        ASSERT_TRUE(PumpUntil([&] { return loads.Count("end 200") == 1; }));
        browserId = client->GetBrowserId();
    }
    void TearDown() override { ReplaceSystemBrowserLauncher(nullptr); }

    void ListenForLinks()
    {
        CCEF3BrowserDelegate<LinkRecorder> links(&recorderLinks, &LinkRecorder::OnNewBrowserLink);
        client->SetNewBrowserLinkCallBack(links);
    }
    // Waits until the layer ran everything posted to the UI thread so far.
    void Settle() { CefTestRunOn(TID_UI, [] {}); }

    HostSession session;
    RecordingLauncher launcher;
    EventRecorder loads;
    HWND parent = nullptr;
    CefRefPtr<CCEF3Handler> client;
    LinkRecorder recorderLinks;
    int browserId = 0;
};

TEST_F(BrowserEvents, PopupsGoToTheSystemOnlyForWebAddresses)
{
    const struct {
        const char* url;
        std::vector<std::string> calls;
    } cases[] = {
        {"http://127.0.0.1/a", {"open http://127.0.0.1/a"}},
        {"HTTPS://example.test/b", {"open HTTPS://example.test/b"}},
        {"file:///C:/windows/win.ini", {}},
        {"javascript:alert(1)", {}},
        {"http://x/\" -nohome", {}},
    };
    size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        CefTestRequestPopup(browserId, c.url);
        Settle();
        std::vector<std::string> calls = launcher.Calls();
        EXPECT_EQ(c.calls, std::vector<std::string>(calls.begin() + seen, calls.end()));
        seen = calls.size();
    }
    EXPECT_FALSE(HasEvent("pop-up window opened: http://127.0.0.1/a"));
    EXPECT_TRUE(HasEvent("log: WARNING SystemBrowser.cpp: Pop-up not handed to the system, not an http or https "
                         "address: javascript:alert(1)"));

    launcher.openWorks = false;
    CefTestRequestPopup(browserId, "http://127.0.0.1/c");
    Settle();
    EXPECT_EQ("iexplore \"http://127.0.0.1/c\"", launcher.Calls().back());
}

TEST_F(BrowserEvents, PopupTakenByADelegateStaysWithIt)
{
    ListenForLinks();
    CefTestRequestPopup(browserId, "http://127.0.0.1/blocked");
    Settle();
    EXPECT_TRUE(recorderLinks.Has("link 2 http://127.0.0.1/blocked frame ''"));
    EXPECT_EQ(std::vector<std::string>(), launcher.Calls());
}

TEST_F(BrowserEvents, DownloadsGoToTheDownloadProgramQuotedAndTheIgnoredNameNowhere)
{
    const struct {
        const char* url;
        const char* name;
        std::vector<std::string> calls;
    } cases[] = {
        {"http://127.0.0.1/setup.exe", "setup.exe", {"iexplore \"http://127.0.0.1/setup.exe\""}},
        {"http://127.0.0.1/OskanBrowser.exe", "OskanBrowser.exe", {}},
        {"http://127.0.0.1/oskanbrowser.exe", "oskanbrowser.exe", {"iexplore \"http://127.0.0.1/oskanbrowser.exe\""}},
        {"file:///C:/a.exe", "a.exe", {}},
        {"javascript:void(0)", "b.exe", {}},
    };
    size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        CefTestStartDownload(browserId, c.url, c.name);
        Settle();
        std::vector<std::string> calls = launcher.Calls();
        EXPECT_EQ(c.calls, std::vector<std::string>(calls.begin() + seen, calls.end()));
        seen = calls.size();
    }
    launcher.explorerWorks = false;
    CefTestStartDownload(browserId, "https://127.0.0.1/c.zip", "c.zip");
    Settle();
    std::vector<std::string> calls = launcher.Calls();
    EXPECT_EQ((std::vector<std::string>{"iexplore \"https://127.0.0.1/c.zip\"", "open https://127.0.0.1/c.zip"}),
              std::vector<std::string>(calls.end() - 2, calls.end()));
    for (const std::string& event : CefTestEvents())
        EXPECT_EQ(std::string::npos, event.find("download continued"));
}

TEST_F(BrowserEvents, DownloadDelegatesSeeTheAddressAndMayTakeIt)
{
    recorderLinks.takeDownloads = true;
    CCEF3BrowserDelegate<LinkRecorder> downloads(&recorderLinks, &LinkRecorder::OnDownloadTask);
    client->SetDownloadTaskCallBack(downloads);
    CefTestStartDownload(browserId, "http://127.0.0.1/OskanBrowser.exe", "OskanBrowser.exe");
    CefTestStartDownload(browserId, "http://127.0.0.1/tool.exe", "tool.exe");
    Settle();
    EXPECT_EQ(std::vector<std::string>{"download http://127.0.0.1/tool.exe tool.exe"}, recorderLinks.Calls());
    EXPECT_EQ(std::vector<std::string>(), launcher.Calls());
}

TEST_F(BrowserEvents, NavigationsReachNewLinkDelegatesWhichMayCancelThem)
{
    ListenForLinks();
    client->NavigateTo(TitledPage("blocked"));
    client->NavigateTo(TitledPage("next"));
    ASSERT_TRUE(PumpUntil([&] { return loads.Count("end 200") == 2; }));
    std::vector<std::string> links = recorderLinks.Calls();
    ASSERT_EQ(2u, links.size());
    EXPECT_EQ(0u, links[0].find("link 1 data:text/html,"));
    EXPECT_NE(std::string::npos, links[0].find("blocked"));
    EXPECT_NE(std::string::npos, links[1].find("next"));
    EXPECT_NE(std::string::npos, client->GetBrowser()->GetMainFrame()->GetURL().ToString().find("next"));
}

// A navigation asked of a closed browser, or one queued behind its close, asks the new-link
// delegates nothing and goes nowhere.
TEST_F(BrowserEvents, AClosedBrowserNavigatesNowhere)
{
    ListenForLinks();
    CefRefPtr<CefBrowser> browser = client->GetBrowser();
    CefRefPtr<CefFrame> frame = browser->GetMainFrame();
    browser->GetHost()->CloseBrowser(true);
    client->NavigateTo(TitledPage("queued behind the close"));
    ASSERT_TRUE(PumpUntil([&] { return !client->GetBrowser(); }));
    frame->LoadURL(TitledPage("kept frame"));
    browser->Reload();
    Settle();
    EXPECT_EQ(std::vector<std::string>(), recorderLinks.Calls());
    EXPECT_EQ((std::vector<std::string>{"created 0", "start 0", "end 200"}), loads.Events());
}

TEST_F(BrowserEvents, TitlesArriveInTheAnsiCodePageAndFailedLoadsWithTheirDetails)
{
    CCEF3BrowserDelegate<LinkRecorder> display(&recorderLinks, &LinkRecorder::OnBrowserDisplay);
    client->SetBrowserDisplayCallBack(display);
    CCEF3BrowserDelegate<LinkRecorder> detail(&recorderLinks, &LinkRecorder::OnBrowserEventDetail);
    client->SetBrowserEventDetailCallBack(detail);
    client->NavigateTo(TitledPage("Hello"));
    ASSERT_TRUE(PumpUntil([&] { return recorderLinks.Has("display 1 Hello"); }));
    // "中文" arrives in the ANSI code page (GBK).
    client->NavigateTo(TitledPage("%E4%B8%AD%E6%96%87"));
    EXPECT_TRUE(PumpUntil([&] { return recorderLinks.Has("display 1 \xd6\xd0\xce\xc4"); }));
    client->NavigateTo("http://127.0.0.1:1/nothing");
    ASSERT_TRUE(PumpUntil([&] {
        for (const std::string& call : recorderLinks.Calls()) {
            if (call.find("detail 4 ") == 0)
                return true;
        }
        return false;
    }));
    EXPECT_TRUE(recorderLinks.Has("detail 4 -102 http://127.0.0.1:1/nothing"));
}

TEST_F(BrowserEvents, F5ReloadsOnceAndF12IsSwallowed)
{
    CefTestPressKey(browserId, VK_F5);
    ASSERT_TRUE(PumpUntil([&] { return loads.Count("end 200") == 2; }));
    CefTestPressKey(browserId, VK_F12);
    CefTestPressKey(browserId, 'A');
    Settle();
    PumpFor(200);
    EXPECT_EQ(2u, loads.Count("end 200"));
    // Key-downs of F5 and F12 stay with the client; their key-ups and other keys reach the page.
    EXPECT_EQ(1u, CountEvents("key reached the page: 116"));
    EXPECT_EQ(1u, CountEvents("key reached the page: 123"));
    EXPECT_EQ(2u, CountEvents("key reached the page: 65"));
}

TEST_F(BrowserEvents, SubFrameNavigationsAreNamedSubFrameAndTheirLoadsReported)
{
    ListenForLinks();
    client->NavigateTo("data:text/html,<title>framed</title><iframe name='side' src='about:blank'></iframe>"
                       "<iframe src='about:blank#%62locked'></iframe>");
    ASSERT_TRUE(PumpUntil([&] { return loads.Count("end 0") == 1; }));
    Settle();
    std::vector<std::string> links = recorderLinks.Calls();
    ASSERT_EQ(3u, links.size());
    EXPECT_EQ(0u, links[0].find("link 1 data:text/html,")) << links[0];
    EXPECT_NE(std::string::npos, links[0].find("frame ''")) << "the main frame's own (empty) name";
    EXPECT_EQ("link 1 about:blank frame 'SubFrame'", links[1]);
    EXPECT_EQ("link 1 about:blank#blocked frame 'SubFrame'", links[2]);
    EXPECT_EQ(2u, loads.Count("end 200"));
    EXPECT_EQ(1u, loads.Count("end 0")) << "the cancelled sub-frame never loads";
}

TEST_F(BrowserEvents, NoContextMenuAndTheEnginesOwnDialogsAndDrags)
{
    CefTestOpenContextMenu(browserId, 10, 20);
    CefTestShowScriptDialog(browserId, JSDIALOGTYPE_ALERT, "note", "");
    CefTestShowScriptDialog(browserId, JSDIALOGTYPE_CONFIRM, "sure?", "");
    CefTestShowScriptDialog(browserId, JSDIALOGTYPE_PROMPT, "name?", "tarvo");
    CefTestDragEnter(browserId, "http://127.0.0.1/link");
    Settle();
    EXPECT_TRUE(HasEvent("no context menu"));
    EXPECT_TRUE(HasEvent("script dialog shown: alert note"));
    EXPECT_TRUE(HasEvent("script dialog shown: confirm sure?"));
    EXPECT_TRUE(HasEvent("script dialog shown: prompt name?"));
    EXPECT_TRUE(HasEvent("drag taken by the page: http://127.0.0.1/link"));
}
}
