#include "MainWindowSupport.h"

#include <fstream>
#include <iterator>

#include "LogWriter.h"
#include "OwnedMessage.h"
#include "Registry.h"
#include "WindowMessages.h"

MainWindowUnderTest::MainWindowUnderTest(bool tutorialSeen, LiveWork live) : window(environment)
{
    environment.live = std::move(live);
    if (tutorialSeen) {
        const DWORD seen = 0;
        WriteRegDword(kSettingsStoreKey, kFirstRunValue, &seen);
    }
    window.Create(nullptr, L"Tarvo控制台", 0x10CF0000, WS_EX_WINDOWEDGE, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr);
    UiLib::Testing::PumpMessages(120);  // the start timer
}

MainWindowUnderTest::~MainWindowUnderTest()
{
    // What never ran never will: the work it held is over before the window ends.
    environment.bodies.clear();
    if (IsWindow(hwnd())) {
        DestroyWindow(hwnd());
    }
}

NetbarServerList* MainWindowUnderTest::List(const wchar_t* name)
{
    return dynamic_cast<NetbarServerList*>(window.GetPaintManager().FindControl(name));
}

UiLib::CTabLayoutUI* MainWindowUnderTest::Tabs()
{
    return dynamic_cast<UiLib::CTabLayoutUI*>(window.GetPaintManager().FindControl(L"tabFunction"));
}

void MainWindowUnderTest::LoadGroups(const std::string& json)
{
    PostOwnedCopy(hwnd(), WM_MAIN_GROUPS_LOADED, 0, json);
    UiLib::Testing::PumpMessages(60);
}

std::string LogText()
{
    std::ifstream in(CLogWriter::Instance().CurrentPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string GroupJson(const std::vector<std::pair<std::string, std::vector<std::string>>>& groups)
{
    std::string json = R"({"data":{"default_group":[)";
    for (size_t g = 0; g < groups.size(); ++g) {
        const std::string& head = groups[g].first;
        size_t colon = head.find(':');
        json += (g ? "," : "") + std::string(R"({"group_name":")") + head.substr(0, colon) +
                R"(","group_id":)" + head.substr(colon + 1) + R"(,"netbar_list":[)";
        for (size_t n = 0; n < groups[g].second.size(); ++n) {
            const std::string& bar = groups[g].second[n];
            size_t first = bar.find(':');
            size_t second = bar.rfind(':');
            json += (n ? "," : "") + std::string(R"({"gid":)") + bar.substr(0, first) + R"(,"netbar_name":")" +
                    bar.substr(first + 1, second - first - 1) + R"(","online_status":)" +
                    (bar.substr(second + 1) == "1" ? "true" : "false") + "}";
        }
        json += "]}";
    }
    return json + "]}}";
}
