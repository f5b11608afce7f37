#pragma once
// The main window under test: a clock the test sets, workers that are only recorded unless a test
// lets them run, pages that are only noted.
#include "DlgMain.h"

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ListRowTexts.h"
#include "NetbarServerList.h"
#include "SettingsStore.h"
#include "TextConvert.h"
#include "WindowTestSupport.h"

// A browser that notes where it was sent, when it was shown and what it ran.
class FakePageBrowser : public IPageBrowser {
public:
    void NavigateTo(const std::string& address) override { navigations.push_back(address); }
    void Show() override { ++shows; }
    // The gate's receiver thread runs scripts too. Kept in UTF-8.
    void RunScript(const std::wstring& script) override
    {
        std::string utf8;
        WideToUtf8(script, utf8);
        std::lock_guard<std::mutex> hold(scriptLock);
        scripts.push_back(utf8);
    }
    std::vector<std::string> Scripts()
    {
        std::lock_guard<std::mutex> hold(scriptLock);
        return scripts;
    }
    std::vector<std::string> navigations;
    int shows = 0;
    std::mutex scriptLock;
    std::vector<std::string> scripts;
};

// What runs for real in a window under test: the named workers, each on a detached thread of its
// own, and the gate receiver on the gate's fixed ports. A window with live work is kept to the end
// of the process, as the console keeps its own: its workers are never joined.
struct LiveWork {
    std::set<std::string> workers;
    bool gateReceiver = false;
};

class FakeEnvironment : public IMainWindowEnvironment {
public:
    int64_t Now() override { return now; }
    uint64_t TickMs() override
    {
        if (beforeTick) {
            beforeTick();
        }
        return tick;
    }
    // The page-command thread starts workers too.
    bool StartDetached(const char* name, std::function<void()> body) override
    {
        if (refused.count(name)) {
            return false;
        }
        if (live.workers.count(name)) {
            std::thread(std::move(body)).detach();
            return true;
        }
        std::lock_guard<std::mutex> hold(lock);
        started.push_back(name);
        bodies.push_back(std::move(body));
        return true;
    }
    size_t CountStarted(const std::string& name)
    {
        std::lock_guard<std::mutex> hold(lock);
        size_t count = 0;
        for (const std::string& each : started) {
            count += each == name ? 1 : 0;
        }
        return count;
    }
    void StartGateReceiver(CTXLRequestGataServer& gate) override
    {
        std::lock_guard<std::mutex> hold(lock);
        gateClient = &gate;
        started.push_back("GateReceiver");
        bodies.push_back(nullptr);  // one body per name started
        if (live.gateReceiver) {
            gate.StartReceiveThread();
        }
    }
    // Runs the body of the last worker started under that name on the calling thread.
    void RunWorker(const std::string& name)
    {
        for (size_t i = started.size(); i-- > 0;) {
            if (started[i] == name) {
                bodies[i]();
                return;
            }
        }
    }
    // Keeps its own clone of the events, as the browser host does.
    std::shared_ptr<IPageBrowser> CreatePageBrowser(HWND, const RECT& area, const std::string& address,
                                                    CCEF3BrowserDelegateBase& events) override
    {
        browserAreas.push_back(area);
        browserAddresses.push_back(address);
        browserEvents.reset(events.Clone());
        return browser;
    }
    // An event of the browser, as the host raises it.
    void RaiseBrowserEvent(int eventType) { browserEvents->BrowserEvent(eventType, nullptr, nullptr, 200); }
    void OpenInBrowser(const std::wstring& address) override { opened.push_back(address); }
    void SleepMs(uint32_t ms) override { sleeps.push_back(ms); }
    void StartOwnExecutable(const char* argument) override { ownStarts.push_back(argument); }
    // The main thread answers the calls it refuses, the page-command thread the others.
    bool SendJsCommand(const std::string& function, std::vector<VARIANT>& args, int browserId) override
    {
        std::lock_guard<std::mutex> hold(lock);
        PageCall call{function, browserId, {}};
        for (const VARIANT& value : args) {
            call.texts.push_back(value.vt == VT_BSTR ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal))
                                                     : L"<not text>");
        }
        pageCalls.push_back(call);
        return true;
    }

    int64_t now = 1000000;
    // Runs at every reading of the tick count, on the reading thread: a test's way in between a
    // reader's steps.
    std::function<void()> beforeTick;
    uint64_t tick = 50000;
    std::mutex lock;
    std::set<std::string> refused;  // workers whose thread cannot be made
    std::vector<std::string> started;
    std::vector<std::function<void()>> bodies;  // what each started worker would run
    std::vector<std::wstring> opened;
    std::vector<uint32_t> sleeps;
    std::vector<std::string> ownStarts;
    std::vector<RECT> browserAreas;
    std::vector<std::string> browserAddresses;
    std::shared_ptr<FakePageBrowser> browser = std::make_shared<FakePageBrowser>();
    std::unique_ptr<CCEF3BrowserDelegateBase> browserEvents;
    LiveWork live;
    CTXLRequestGataServer* gateClient = nullptr;  // the window's, once it started its receiver
    // What the window sent to its pages' functions.
    struct PageCall {
        std::string function;
        int browserId;
        std::vector<std::wstring> texts;
    };
    std::vector<PageCall> pageCalls;
};

// DlgMain created as the entry point creates it, its start timer run; the first-run tutorial
// marked as seen unless told otherwise.
class MainWindowUnderTest {
public:
    explicit MainWindowUnderTest(bool tutorialSeen = true, LiveWork live = LiveWork());
    ~MainWindowUnderTest();
    HWND hwnd() const { return window.GetHWND(); }
    NetbarServerList* List(const wchar_t* name);
    UiLib::CTabLayoutUI* Tabs();
    // Posts the group list as the refresh worker does and runs the window until it is shown.
    void LoadGroups(const std::string& json);

    FakeEnvironment environment;
    DlgMain window;
};

// The day's log as written so far.
std::string LogText();

// A group-list answer: groups "name:id" with netbars "gid:name:online".
std::string GroupJson(const std::vector<std::pair<std::string, std::vector<std::string>>>& groups);
