#pragma once
// The main window under test: a clock the test sets, workers that are only recorded, pages that
// are only noted.
#include <string>
#include <vector>

#include "DlgMain.h"
#include "NetbarServerList.h"
#include "WindowTestSupport.h"

// A browser that notes where it was sent.
class FakePageBrowser : public IPageBrowser {
public:
    void NavigateTo(const std::string& address) override { navigations.push_back(address); }
    std::vector<std::string> navigations;
};

class FakeEnvironment : public IMainWindowEnvironment {
public:
    int64_t Now() override { return now; }
    uint64_t TickMs() override { return tick; }
    void StartDetached(const char* name, std::function<void()> body) override
    {
        started.push_back(name);
        bodies.push_back(std::move(body));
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
    std::shared_ptr<IPageBrowser> CreatePageBrowser(HWND, const RECT& area, const std::string& address) override
    {
        browserAreas.push_back(area);
        browserAddresses.push_back(address);
        return browser;
    }
    void OpenInBrowser(const std::wstring& address) override { opened.push_back(address); }
    void SleepMs(uint32_t ms) override { sleeps.push_back(ms); }
    void StartOwnExecutable(const char* argument) override { ownStarts.push_back(argument); }
    void RunPageScript(const std::string& script) override { scripts.push_back(script); }
    bool SendJsCommand(const std::string& function, std::vector<VARIANT>& args, int browserId) override
    {
        PageCall call{function, browserId, {}};
        for (const VARIANT& value : args) {
            call.texts.push_back(value.vt == VT_BSTR ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal))
                                                     : L"<not text>");
        }
        pageCalls.push_back(call);
        return true;
    }

    int64_t now = 1000000;
    uint64_t tick = 50000;
    std::vector<std::string> started;
    std::vector<std::function<void()>> bodies;  // what each started worker would run
    std::vector<std::wstring> opened;
    std::vector<uint32_t> sleeps;
    std::vector<std::string> ownStarts;
    std::vector<RECT> browserAreas;
    std::vector<std::string> browserAddresses;
    std::shared_ptr<FakePageBrowser> browser = std::make_shared<FakePageBrowser>();
    std::vector<std::string> scripts;
    // What the window sent to its pages' functions.
    struct PageCall {
        std::string function;
        int browserId;
        std::vector<std::wstring> texts;
    };
    std::vector<PageCall> pageCalls;
};

constexpr wchar_t kSettingsKey[] = L"Software\\TesselSrv\\Pellmor";
constexpr wchar_t kFirstRunValue[] = L"MgrFisrtRun";

// DlgMain created as the entry point creates it, its start timer run; the first-run tutorial
// marked as seen unless told otherwise.
class MainWindowUnderTest {
public:
    explicit MainWindowUnderTest(bool tutorialSeen = true);
    ~MainWindowUnderTest();
    HWND hwnd() const { return window.GetHWND(); }
    NetbarServerList* List(const wchar_t* name);
    UiLib::CTabLayoutUI* Tabs();
    // Posts the group list as the refresh worker does and runs the window until it is shown.
    void LoadGroups(const std::string& json);

    FakeEnvironment environment;
    DlgMain window;
};

// A group-list answer: groups "name:id" with netbars "gid:name:online".
std::string GroupJson(const std::vector<std::pair<std::string, std::vector<std::string>>>& groups);

// The texts of the rows of a list: the info text of item rows, "G:<id>" for group rows.
std::vector<std::wstring> ListTexts(NetbarServerList* list);
