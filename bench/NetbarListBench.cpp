// The main window with many netbars: 10,000 in 200 groups. Prints, for each piece of work, its
// time and beside it the floor of the same work measured in the same run.
#include "DlgMain.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "GroupRules.h"
#include "NetbarParsing.h"
#include "NetbarServerList.h"
#include "OwnedMessage.h"
#include "WindowMessages.h"

namespace {

constexpr int kGroups = 200;
constexpr int kPerGroup = 50;
constexpr int kRounds = 5;

class QuietEnvironment : public IMainWindowEnvironment {
public:
    int64_t Now() override { return 0; }
    uint64_t TickMs() override { return 0; }
    void StartDetached(const char*, std::function<void()>) override {}
    void StartGateReceiver(CTXLRequestGataServer&) override {}
    void OpenInBrowser(const std::wstring&) override {}
    void SleepMs(uint32_t) override {}
    void StartOwnExecutable(const char*) override {}
    std::shared_ptr<IPageBrowser> CreatePageBrowser(HWND, const RECT&, const std::string&,
                                                    CCEF3BrowserDelegateBase&) override
    {
        return nullptr;
    }
    bool SendJsCommand(const std::string&, std::vector<VARIANT>&, int) override { return false; }
};

// Every tenth netbar's name holds "hit": 1,000 matches for a search.
std::string GroupJson()
{
    std::string json = R"({"data":{"default_group":[)";
    int serial = 0;
    for (int g = 0; g < kGroups; ++g) {
        json += (g ? "," : "") + std::string(R"({"group_name":"group )") + std::to_string(g) +
                R"(","group_id":)" + std::to_string(g + 1) + R"(,"netbar_list":[)";
        for (int n = 0; n < kPerGroup; ++n, ++serial) {
            json += (n ? "," : "") + std::string(R"({"netbar_name":")") + (serial % 10 == 0 ? "hit " : "bar ") +
                    std::to_string(serial) + R"(","gid":)" + std::to_string(500000 + serial) +
                    R"(,"online_status":)" + (n % 4 ? "true" : "false") + "}";
        }
        json += "]}";
    }
    return json + R"(],"mine_group":[]}})";
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

template <typename F>
double Best(F work)
{
    double best = 1e9;
    for (int i = 0; i < kRounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, Ms(std::chrono::steady_clock::now() - start));
    }
    return best;
}

// The whole window (a first paint), or only what the work left to paint.
void Paint(HWND hwnd, bool whole = false)
{
    if (whole) {
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    } else {
        MSG msg;
        while (PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE)) {  // the posted layout request
            DispatchMessageW(&msg);
        }
        UpdateWindow(hwnd);
    }
}

void RunMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// target 0: none.
void Report(const char* what, double ms, const char* floorWhat, double floorMs, double target)
{
    std::printf("%-44s %8.2f ms   floor (%s) %8.2f ms   ratio %.2f", what, ms, floorWhat, floorMs,
                floorMs > 0 ? ms / floorMs : 0.0);
    if (target > 0) {
        std::printf("   target <= %.0f ms  %s", target, ms <= target ? "ok" : "MISSED");
    }
    std::printf("\n");
}

}  // namespace

int main()
{
    UiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    const std::string json = GroupJson();
    QuietEnvironment environment;
    DlgMain window(environment);
    window.Create(nullptr, L"Tarvo控制台", 0x10CF0000, WS_EX_WINDOWEDGE, 0, 0, 1062, 755);
    window.ShowWindow();
    Sleep(60);
    RunMessages();  // the start timer
    HWND hwnd = window.GetHWND();
    auto* all = dynamic_cast<NetbarServerList*>(window.GetPaintManager().FindControl(L"allList"));
    auto* edit = window.GetPaintManager().FindControl(L"edtSearch");
    if (!all || !edit) {
        std::printf("the main window's layout lacks its list\n");
        return 1;
    }

    double parse = Best([&] { ParseGroupList(json); });
    double parseFloor = Best([&] {
        rapidjson::Document document;
        document.Parse<rapidjson::kParseIterativeFlag>(json.c_str(), json.size());
    });
    Report("parse the group list (10,000 netbars)", parse, "JSON parse alone", parseFloor, 0);

    auto loadAndPaint = [&](const std::string& text) {
        PostOwnedCopy(hwnd, WM_MAIN_GROUPS_LOADED, 0, text);
        RunMessages();  // loaded, parsed, ready: the list is filled
        Paint(hwnd, true);
    };
    double fill = Best([&] { loadAndPaint(json); });
    double fillFloor = Best([&] { loadAndPaint(R"({"data":{"default_group":[]}})"); });
    loadAndPaint(json);
    Report("fill \"allList\" and first paint", fill, "empty list", fillFloor, 250);
    std::printf("   rows in \"allList\": %d\n", all->GetCount());

    auto search = [&](const wchar_t* text) {
        edit->SetText(L"");
        RunMessages();
        auto start = std::chrono::steady_clock::now();
        edit->SetText(text);  // the edit notifies "textchanged"
        Paint(hwnd);
        return Ms(std::chrono::steady_clock::now() - start);
    };
    double keystroke = 1e9;
    for (int i = 0; i < kRounds; ++i) {
        keystroke = std::min(keystroke, search(L"hit"));
    }
    auto* results = dynamic_cast<NetbarServerList*>(window.GetPaintManager().FindControl(L"searchList"));
    const int found = results ? results->GetCount() : -1;
    double searchFloor = Best([&] { FindSearchMatches(window.GetGroups(), L"hit"); });
    Report("search keystroke matching 1,000 netbars", keystroke, "matching alone", searchFloor, 30);
    double build = Best([&] {
        for (int i = 0; i < 1000; ++i) {
            UiLib::CDialogBuilder builder;
            delete builder.Create(L"NetbarServerItem.xml", results, &window.GetPaintManager());
        }
    });
    std::printf("   building 1,000 rows from their layout alone: %.2f ms\n", build);
    std::printf("   rows in \"searchList\": %d\n", found);
    edit->SetText(L"");
    RunMessages();
    Sleep(30);
    RunMessages();

    int round = 0;
    double counts = Best([&] {
        PendingCounts record;
        record.red = ++round;
        record.all = round * 2;
        record.num = round * 3;
        PostOwnedCopy(hwnd, WM_MAIN_PENDING_COUNTS, 0, record);
        RunMessages();
        Paint(hwnd);
    });
    double countsFloor = Best([&] {
        PostMessageW(hwnd, WM_MAIN_PENDING_COUNTS, 0, 0);
        RunMessages();
        Paint(hwnd);
    });
    Report("pending-count update", counts, "message and paint, no record", countsFloor, 5);
    DestroyWindow(hwnd);
    return 0;
}
