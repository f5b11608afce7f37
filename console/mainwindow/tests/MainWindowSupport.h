#pragma once
// The main window under test: a clock the test sets, workers that are only recorded, pages that
// are only noted.
#include <string>
#include <vector>

#include "DlgMain.h"
#include "NetbarServerList.h"
#include "WindowTestSupport.h"

class FakeEnvironment : public IMainWindowEnvironment {
public:
    int64_t Now() override { return now; }
    uint64_t TickMs() override { return tick; }
    void StartDetached(const char* name, std::function<void()> body) override
    {
        started.push_back(name);
        bodies.push_back(std::move(body));
    }
    void OpenInBrowser(const std::wstring& address) override { opened.push_back(address); }
    void RunPageScript(const std::string& script) override { scripts.push_back(script); }

    int64_t now = 1000000;
    uint64_t tick = 50000;
    std::vector<std::string> started;
    std::vector<std::function<void()>> bodies;  // what each started worker would run
    std::vector<std::wstring> opened;
    std::vector<std::string> scripts;
};

// DlgMain created as the entry point creates it, its start timer run.
class MainWindowUnderTest {
public:
    MainWindowUnderTest();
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
