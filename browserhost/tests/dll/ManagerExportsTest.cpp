// The manager's exports as the console uses them, from a program that loads KQCEF2.dll: the
// engine's start, browser creation with its settings, page commands by browser id and closing.
#include <gtest/gtest.h>
#include "HostSessionSupport.h"
#include <oleauto.h>
#include "cef_testing.h"

namespace {

std::wstring ExpectedProfilePath()
{
    wchar_t module[MAX_PATH];
    std::wstring path(module, GetModuleFileNameW(nullptr, module, MAX_PATH));
    size_t slash = path.find_last_of(L'\\');
    std::wstring name = path.substr(slash + 1);
    return path.substr(0, slash) + L"\\tmp\\" + name.substr(0, name.find_last_of(L'.'));
}

TEST(ManagerExports, StartsTheEngineWithTheProductsSettings)
{
    HostSession session;
    EXPECT_EQ(-1, session.initResult);
    CefSettings settings = CefTestInitializeSettings();
    EXPECT_EQ(1, settings.multi_threaded_message_loop);
    EXPECT_EQ(1, settings.windowless_rendering_enabled);
    EXPECT_EQ(1, settings.persist_session_cookies);
    EXPECT_EQ("zh-CN", settings.locale.ToString());
    EXPECT_EQ("zh-CN,zh", settings.accept_language_list.ToString());
    EXPECT_EQ(ExpectedProfilePath(), settings.cache_path.ToWString());
    EXPECT_EQ(ExpectedProfilePath(), settings.user_data_path.ToWString());
    EXPECT_TRUE(settings.log_file.empty());
    EXPECT_EQ(LOGSEVERITY_DEFAULT, settings.log_severity);
    EXPECT_TRUE(HasEvent("log: INFO CEF3Manager.cpp: CefInitiaLize Success"));
}

TEST(ManagerExports, FailedStartIsLoggedAndTheProcessStaysTheBrowserProcess)
{
    CefTestFailNextInitialize();
    CefTestClearRecords();
    CCEF3Manager::SetJSCallBackHandler(nullptr);
    EXPECT_EQ(-1, CCEF3Manager::CEFInit(GetModuleHandleW(nullptr)));
    EXPECT_TRUE(HasEvent("log: INFO CEF3Manager.cpp: CefInitiaLize Failed"));
    CCEF3Manager::CEFShutDown();
    EXPECT_EQ(std::vector<std::string>(), CefTestViolations());
}

TEST(ManagerExports, WindowedBrowserIsAVisibleChildCoveringTheArea)
{
    HostSession session;
    HWND parent = CreateTestWindow();
    CefRefPtr<CCEF3Handler> client = session.Create(parent, RECT{310, 20, 800, 520}, TitledPage("board"));
    ASSERT_TRUE(client);
    EXPECT_TRUE(HasEvent("log: INFO CEF3Manager.cpp: CreateBrowser Success"));
    std::vector<CefTestBrowserRequest> requests = CefTestBrowserRequests();
    ASSERT_FALSE(requests.empty());
    const CefTestBrowserRequest& request = requests.back();
    EXPECT_EQ(0x56010000u, request.windowInfo.style);
    EXPECT_EQ(parent, request.windowInfo.parent_window);
    EXPECT_EQ(310, request.windowInfo.x);
    EXPECT_EQ(20, request.windowInfo.y);
    EXPECT_EQ(490, request.windowInfo.width);
    EXPECT_EQ(500, request.windowInfo.height);
    EXPECT_EQ(0, request.windowInfo.windowless_rendering_enabled);
    EXPECT_EQ(STATE_DEFAULT, request.settings.plugins);
    EXPECT_EQ(STATE_ENABLED, request.settings.local_storage);
    ASSERT_TRUE(request.hasRequestContext);
    EXPECT_EQ(ExpectedProfilePath(), request.contextSettings.cache_path.ToWString());
    EXPECT_EQ(0, request.contextSettings.persist_session_cookies);
    EXPECT_EQ(0, request.contextSettings.ignore_certificate_errors);

    ASSERT_TRUE(session.WaitForBrowser(client));
    HWND window = client->GetBrowser()->GetHost()->GetWindowHandle();
    EXPECT_EQ(parent, GetParent(window));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(parent, client->GetMainWindowHandle());
    EXPECT_FALSE(client->IsWindowLessCEF());
    EXPECT_NE(0, client->GetBrowserId());
}

TEST(ManagerExports, WindowlessBrowserIsRequestedWithoutWindowAndPluginsOff)
{
    HostSession session;
    HWND parent = CreateTestWindow();
    CefRefPtr<CCEF3Handler> client = session.Create(parent, RECT{0, 0, 320, 240}, TitledPage("osr"), true, false, 30);
    ASSERT_TRUE(client);
    const CefTestBrowserRequest request = CefTestBrowserRequests().back();
    EXPECT_EQ(1, request.windowInfo.windowless_rendering_enabled);
    EXPECT_EQ(1, request.windowInfo.transparent_painting_enabled);
    EXPECT_EQ(parent, request.windowInfo.parent_window);
    EXPECT_EQ(STATE_DISABLED, request.settings.plugins);
    ASSERT_TRUE(session.WaitForBrowser(client));
    EXPECT_TRUE(PumpUntil([&] { return client->IsWindowLessCEF(); }));
    EXPECT_EQ(nullptr, client->GetBrowser()->GetHost()->GetWindowHandle());
}

// A refused client would never close: it is not listed, and a close of all browsers waits only
// for the one that opened.
TEST(ManagerExports, RefusedCreationIsLoggedAndTheClientNotListed)
{
    HostSession session;
    HWND parent = CreateTestWindow();
    CefRefPtr<CCEF3Handler> open = session.Create(parent, RECT{0, 0, 100, 100}, TitledPage("open"));
    ASSERT_TRUE(session.WaitForBrowser(open));
    CefTestFailBrowserCreation(true);
    CefRefPtr<CCEF3Handler> refused = session.Create(parent, RECT{0, 0, 100, 100}, TitledPage("never"));
    ASSERT_TRUE(refused);
    EXPECT_TRUE(HasEvent("log: INFO CEF3Manager.cpp: CreateBrowser Failed"));
    std::vector<VARIANT> args;
    EXPECT_FALSE(CCEF3Manager::SendJsCommand("f", args, 0));
    QuitWindow quit;
    quit.watched = {open, refused};
    EXPECT_TRUE(CCEF3Manager::CloseAllBrowser(quit.Handle()));
    ASSERT_TRUE(PumpUntil([&] { return !quit.ClosesWithOpenBrowsers().empty(); }));
    EXPECT_EQ(std::vector<int>{0}, quit.ClosesWithOpenBrowsers());

    QuitWindow unused;
    EXPECT_FALSE(CCEF3Manager::CloseAllBrowser(unused.Handle())) << "the refused client is not listed";
}

// Closing everything while a browser is still being created closes it once it exists.
TEST(ManagerExports, CloseAllClosesABrowserThatArrivesAfterIt)
{
    HostSession session;
    QuitWindow quit;
    UiThreadHold hold;  // the engine creates the browser only after the close was asked for
    ASSERT_TRUE(hold.Held());
    quit.watched.push_back(session.Create(CreateTestWindow(), RECT{0, 0, 300, 200}, TitledPage("late")));
    EXPECT_TRUE(CCEF3Manager::CloseAllBrowser(quit.Handle()));
    EXPECT_FALSE(quit.watched[0]->GetBrowser());
    hold.Release();
    ASSERT_TRUE(PumpUntil([&] { return !quit.ClosesWithOpenBrowsers().empty(); }));
    EXPECT_EQ(std::vector<int>{0}, quit.ClosesWithOpenBrowsers());
    EXPECT_NE(0, quit.watched[0]->GetBrowserId()) << "the browser was created, then closed";
    EXPECT_TRUE(quit.watched[0]->IsClosing());
}

TEST(ManagerExports, NothingWorksWithoutAnInstance)
{
    CCEF3Manager::CEFShutDown();
    std::vector<VARIANT> args;
    EXPECT_FALSE(CCEF3Manager::CreateBrowser(nullptr, RECT{}, "about:blank", false, true, 0));
    EXPECT_FALSE(CCEF3Manager::SendJsCommand("f", args, 1));
    EXPECT_FALSE(CCEF3Manager::CloseAllBrowser(nullptr));
}

// The console adds its delegate right after CreateBrowser returns, while the engine may already have
// created the browser on its own thread: a delegate added at any time hears BrowserCreated once,
// before anything else.
TEST(ManagerExports, ADelegateAddedAfterCreationStillHearsOfItFirst)
{
    HostSession session;
    HWND parent = CreateTestWindow();
    EventRecorder early;
    CefRefPtr<CCEF3Handler> client = session.Create(parent, RECT{0, 0, 400, 300}, TitledPage("race"));
    early.Listen(client);
    ASSERT_TRUE(PumpUntil([&] { return early.Count("end 200") > 0; }));
    EventRecorder late;
    late.Listen(client);
    early.Listen(client);  // an equal delegate is listed once and told nothing again
    ASSERT_TRUE(PumpUntil([&] { return late.Count("created 0") > 0; }));
    client->NavigateTo(TitledPage("next"));
    ASSERT_TRUE(PumpUntil([&] { return late.Count("end 200") > 0; }));
    EXPECT_EQ((std::vector<std::string>{"created 0", "start 0", "end 200"}), late.Events());
    EXPECT_EQ(1u, early.Count("created 0"));
    EXPECT_EQ("created 0", early.Events().front());
}

// Listens late, then holds the engine's UI thread when it hears of the creation until the test has
// added another delegate.
class HoldingListener {
public:
    HoldingListener()
        : heard(CreateEventW(nullptr, TRUE, FALSE, nullptr)), resume(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }
    ~HoldingListener()
    {
        CloseHandle(heard);
        CloseHandle(resume);
    }
    bool OnBrowserEvent(int eventType, CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int)
    {
        if (eventType == BrowserCreated) {
            SetEvent(heard);
            WaitForSingleObject(resume, 10000);
        }
        return true;
    }

    HANDLE heard;
    HANDLE resume;
};

// A late delegate is told of the creation as the next event is raised; one added while it is told
// hears that event not before its own BrowserCreated.
TEST(ManagerExports, ADelegateAddedWhileAnotherHearsOfTheCreationHearsOfItFirst)
{
    HostSession session;
    EventRecorder early;
    CefRefPtr<CCEF3Handler> client = session.Create(CreateTestWindow(), RECT{0, 0, 400, 300}, TitledPage("first"));
    early.Listen(client);
    ASSERT_TRUE(PumpUntil([&] { return early.Count("end 200") > 0; }));

    HoldingListener holding;
    EventRecorder late;
    {
        UiThreadHold hold;  // the navigation's LoadStart comes before the holding delegate's own announcement
        ASSERT_TRUE(hold.Held());
        client->NavigateTo(TitledPage("next"));
        CCEF3BrowserDelegate<HoldingListener> delegate(&holding, &HoldingListener::OnBrowserEvent);
        client->SetBrowserEventCallBack(delegate);
    }
    ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(holding.heard, 0) == WAIT_OBJECT_0; }));
    late.Listen(client);
    SetEvent(holding.resume);
    ASSERT_TRUE(PumpUntil([&] { return early.Count("end 200") > 1 && late.Count("end 200") > 0; }));
    EXPECT_EQ((std::vector<std::string>{"created 0", "end 200"}), late.Events());
}

TEST(ManagerExports, JsCommandsGoToTheBrowserWithThatId)
{
    HostSession session;
    CefTestSetCreationDelay(300);
    HWND parent = CreateTestWindow();
    CefRefPtr<CCEF3Handler> first = session.Create(parent, RECT{0, 0, 400, 300}, TitledPage("one"));
    std::vector<VARIANT> args(2);
    args[0].vt = VT_I4;
    args[0].lVal = 7;
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocString(L"abc");
    EXPECT_FALSE(CCEF3Manager::SendJsCommand("OnHostCall", args, 0));  // id 0: the browser is not there yet
    ASSERT_TRUE(session.WaitForBrowser(first));
    CefTestSetCreationDelay(0);
    CefRefPtr<CCEF3Handler> second = session.Create(parent, RECT{0, 0, 400, 300}, TitledPage("two"));
    ASSERT_TRUE(session.WaitForBrowser(second));

    EXPECT_FALSE(CCEF3Manager::SendJsCommand("OnHostCall", args, second->GetBrowserId() + 100));
    CefTestClearRecords();
    EXPECT_TRUE(CCEF3Manager::SendJsCommand("OnHostCall", args, second->GetBrowserId()));
    std::vector<std::string> events = CefTestEvents();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(0u, events[0].find("message to renderer: OnHostCall [-1,7,\"abc\"]")) << events[0];
    EXPECT_EQ(VT_BSTR, args[1].vt);  // the caller's to clear
    VariantClear(&args[1]);
}

TEST(ManagerExports, CloseAllWithoutBrowsersLeavesTheQuitWindowAlone)
{
    HostSession session;
    QuitWindow earlier;
    CCEF3Manager::m_hQuitWnd = earlier.Handle();
    QuitWindow quit;
    EXPECT_FALSE(CCEF3Manager::CloseAllBrowser(quit.Handle()));
    EXPECT_EQ(earlier.Handle(), CCEF3Manager::m_hQuitWnd.load());
}

// One browser alone, and three browsers on two parents: the quit window hears once, after the last.
TEST(ManagerExports, CloseAllClosesTheQuitWindowOnceAfterTheLastBrowser)
{
    for (int count : {1, 3}) {
        SCOPED_TRACE(count);
        HostSession session;
        HWND parents[2] = {CreateTestWindow(), CreateTestWindow()};
        QuitWindow quit;
        for (int i = 0; i < count; ++i) {
            quit.watched.push_back(session.Create(parents[i % 2], RECT{0, 0, 300, 200}, TitledPage("b")));
            ASSERT_TRUE(session.WaitForBrowser(quit.watched.back()));
        }
        EXPECT_TRUE(CCEF3Manager::CloseAllBrowser(quit.Handle()));
        ASSERT_TRUE(session.WaitForAllClosed());
        PumpFor(200);
        EXPECT_EQ(std::vector<int>{0}, quit.ClosesWithOpenBrowsers());
        // A client taken off the list again, the list already empty, closes nothing more.
        CCEF3Manager::RemoveJsCommandListener(quit.watched[0].get());
        PumpFor(100);
        EXPECT_EQ(std::vector<int>{0}, quit.ClosesWithOpenBrowsers());
    }
}

// A forced close and that of an off-screen browser are offered to DoClose as well, so the client
// knows it is closing.
TEST(ManagerExports, ForcedAndOffscreenClosesMarkTheClientClosing)
{
    for (bool windowless : {false, true}) {
        SCOPED_TRACE(windowless ? "off-screen" : "forced");
        HostSession session;
        CefRefPtr<CCEF3Handler> client =
            session.Create(CreateTestWindow(), RECT{0, 0, 300, 200}, TitledPage("closing"), windowless);
        ASSERT_TRUE(session.WaitForBrowser(client));
        if (windowless)
            client->CloseBrowser();
        else
            client->GetBrowser()->GetHost()->CloseBrowser(true);
        ASSERT_TRUE(PumpUntil([&] { return !client->GetBrowser(); }));
        EXPECT_TRUE(client->IsClosing());
    }
}

TEST(ManagerExports, ClientsAndTheManagerCopyShareTheApplicationObject)
{
    CCEF3Manager::CEFPreapare();
    CCEF3Manager manager;
    CCEF3Manager copy(manager);
    EXPECT_EQ(manager.GetCEFApp().get(), copy.GetCEFApp().get());
    CCEF3Manager::CEFShutDown();
}
}
