// The main window with many netbars: 10,000 in 200 groups, then 10,000 in one group. Prints, for
// each piece of work, the median of its rounds (the first argument, 5 when none) and beside it the
// floor of the same work measured in the same run.
#include "DlgMain.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GroupRules.h"
#include "NetbarParsing.h"
#include "NetbarServerGroup.h"
#include "NetbarServerList.h"
#include "OwnedMessage.h"
#include "Registry.h"
#include "SettingsNames.h"
#include "WindowMessages.h"

namespace {

constexpr int kNetbars = 10000;
// Every netbar's gid starts with it: a keystroke that matches them all.
constexpr wchar_t kMatchesAll[] = L"50";

int g_rounds = 5;

class QuietEnvironment : public IMainWindowEnvironment {
public:
    int64_t Now() override { return 0; }
    uint64_t TickMs() override { return 0; }
    bool StartDetached(const char*, std::function<void()>) override { return true; }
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

// netbars netbars in groups of perGroup; every tenth netbar's name holds "hit", the gids of the
// first kNetbars start with "50".
std::string GroupJson(int perGroup, int netbars = kNetbars)
{
    std::string json = R"({"data":{"default_group":[)";
    int serial = 0;
    for (int g = 0; g < netbars / perGroup; ++g) {
        json += (g ? "," : "") + std::string(R"({"group_name":"group )") + std::to_string(g) +
                R"(","group_id":)" + std::to_string(g + 1) + R"(,"netbar_list":[)";
        for (int n = 0; n < perGroup; ++n, ++serial) {
            json += (n ? "," : "") + std::string(R"({"netbar_name":")") + (serial % 10 == 0 ? "hit " : "bar ") +
                    std::to_string(serial) + R"(","gid":)" + std::to_string(500000 + serial) +
                    R"(,"online_status":)" + (n % 4 ? "true" : "false") + "}";
        }
        json += "]}";
    }
    return json + R"(],"mine_group":[]}})";
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double MedianOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const size_t middle = times.size() / 2;
    return times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

// The median of the rounds' times of work, which times itself and returns milliseconds.
template <typename F>
double MedianTimed(F timedWork)
{
    std::vector<double> times;
    for (int i = 0; i < g_rounds; ++i) {
        times.push_back(timedWork());
    }
    return MedianOf(times);
}

template <typename F>
double Timed(F work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return Ms(std::chrono::steady_clock::now() - start);
}

template <typename F>
double Median(F work)
{
    return MedianTimed([&] { return Timed(work); });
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

// A fresh prefix would show the first-run tutorial, a modal window nobody closes here.
void MarkTutorialSeen()
{
    const DWORD seen = 0;
    WriteRegDword(kSettingsStoreKey, kFirstRunValue, &seen);
}

// The nth group row of the list (0: the first).
CNetbarServerGroup* GroupRowAt(NetbarServerList* list, int nth)
{
    for (int i = 0; i < list->GetCount(); ++i) {
        if (auto* row = dynamic_cast<CNetbarServerGroup*>(list->GetItemAt(i)); row && nth-- == 0) {
            return row;
        }
    }
    return nullptr;
}

// Folds the group in and out rounds times; the median times of each, paint included.
void TimeCollapseAndExpand(CNetbarServerGroup* group, HWND hwnd, std::vector<double>& collapses,
                           std::vector<double>& expands)
{
    for (int i = 0; i < g_rounds; ++i) {
        collapses.push_back(Timed([&] {
            group->CollapseGroup();
            Paint(hwnd);
        }));
        expands.push_back(Timed([&] {
            group->ExpandGroup();
            Paint(hwnd);
        }));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        g_rounds = std::max(1, std::atoi(argv[1]));
    }
    MarkTutorialSeen();
    UiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    const std::string json = GroupJson(50);
    const std::string oneGroup = GroupJson(kNetbars);
    const std::string twoGroups = GroupJson(kNetbars, 2 * kNetbars);
    QuietEnvironment environment;
    DlgMain window(environment);
    window.Create(nullptr, L"Tarvo控制台", 0x10CF0000, WS_EX_WINDOWEDGE, 0, 0, 1062, 755);
    window.ShowWindow();
    Sleep(60);
    RunMessages();  // the start timer
    HWND hwnd = window.GetHWND();
    auto* all = dynamic_cast<NetbarServerList*>(window.GetPaintManager().FindControl(L"allList"));
    auto* results = dynamic_cast<NetbarServerList*>(window.GetPaintManager().FindControl(L"searchList"));
    auto* edit = window.GetPaintManager().FindControl(L"edtSearch");
    if (!all || !results || !edit) {
        std::printf("the main window's layout lacks its lists\n");
        return 1;
    }
    std::printf("   %d rounds of each; medians\n", g_rounds);

    double parse = Median([&] { ParseGroupList(json); });
    double parseFloor = Median([&] {
        rapidjson::Document document;
        document.Parse<rapidjson::kParseIterativeFlag>(json.c_str(), json.size());
    });
    Report("parse the group list (10,000 netbars)", parse, "JSON parse alone", parseFloor, 0);

    auto loadAndPaint = [&](const std::string& text) {
        PostOwnedCopy(hwnd, WM_MAIN_GROUPS_LOADED, 0, text);
        RunMessages();  // loaded, parsed, ready: the list is filled
        Paint(hwnd, true);
    };
    double fill = Median([&] { loadAndPaint(json); });
    double fillFloor = Median([&] { loadAndPaint(R"({"data":{"default_group":[]}})"); });
    loadAndPaint(json);
    Report("fill \"allList\" and first paint", fill, "empty list", fillFloor, 250);
    std::printf("   rows in \"allList\": %d\n", all->GetCount());

    // A first keystroke: the idle check has emptied the results of the one before.
    auto search = [&](const wchar_t* text) {
        edit->SetText(L"");
        RunMessages();
        Sleep(30);
        RunMessages();
        auto start = std::chrono::steady_clock::now();
        edit->SetText(text);  // the edit notifies "textchanged"
        Paint(hwnd);
        return Ms(std::chrono::steady_clock::now() - start);
    };
    double keystroke = MedianTimed([&] { return search(L"hit"); });
    const int found = results->GetCount();
    double searchFloor = Median([&] { FindSearchMatches(window.GetGroups(), L"hit"); });
    Report("search keystroke matching 1,000 netbars", keystroke, "matching alone", searchFloor, 30);
    double build = Median([&] {
        for (int i = 0; i < 1000; ++i) {
            UiLib::CDialogBuilder builder;
            delete builder.Create(L"NetbarServerItem.xml", results, &window.GetPaintManager());
        }
    });
    std::printf("   building 1,000 rows from their layout alone: %.2f ms\n", build);
    std::printf("   rows in \"searchList\": %d\n", found);

    // One group of 10,000: the first group shows its rows once filled.
    double fillOne = Median([&] { loadAndPaint(oneGroup); });
    Report("fill \"allList\", one group of 10,000", fillOne, "empty list", fillFloor, 0);
    std::printf("   rows in \"allList\": %d\n", all->GetCount());
    CNetbarServerGroup* group = GroupRowAt(all, 0);
    if (!group || !group->IsExpanded()) {
        std::printf("the group of 10,000 is not shown unfolded\n");
        return 1;
    }
    std::vector<double> collapses, expands;
    TimeCollapseAndExpand(group, hwnd, collapses, expands);
    // The rows' own part: 10,000 light rows built, then freed, outside any list.
    std::vector<double> builds, frees;
    for (int i = 0; i < g_rounds; ++i) {
        std::vector<UiLib::CControlUI*> rows;
        builds.push_back(Timed([&] {
            for (int n = 0; n < kNetbars; ++n) {
                UiLib::CDialogBuilder builder;
                rows.push_back(builder.CreateRoot(L"NetbarServerItem.xml", all, &window.GetPaintManager()));
            }
        }));
        frees.push_back(Timed([&] {
            for (UiLib::CControlUI* row : rows) {
                delete row;
            }
        }));
    }
    Report("collapse the group of 10,000", MedianOf(collapses), "its rows freed alone", MedianOf(frees), 30);
    Report("expand the group of 10,000", MedianOf(expands), "its rows built alone", MedianOf(builds), 30);

    double keystrokeAll = MedianTimed([&] { return search(kMatchesAll); });
    const int foundAll = results->GetCount();
    double searchAllFloor = Median([&] { FindSearchMatches(window.GetGroups(), kMatchesAll); });
    Report("search keystroke matching 10,000 netbars", keystrokeAll, "matching alone", searchAllFloor, 30);
    std::printf("   rows in \"searchList\": %d\n", foundAll);
    edit->SetText(L"");
    RunMessages();
    Sleep(30);
    RunMessages();

    int round = 0;
    double counts = Median([&] {
        PendingCounts record;
        record.red = ++round;
        record.all = round * 2;
        record.num = round * 3;
        PostOwnedCopy(hwnd, WM_MAIN_PENDING_COUNTS, 0, record);
        RunMessages();
        Paint(hwnd);
    });
    double countsFloor = Median([&] {
        PostMessageW(hwnd, WM_MAIN_PENDING_COUNTS, 0, 0);
        RunMessages();
        Paint(hwnd);
    });
    Report("pending-count update", counts, "message and paint, no record", countsFloor, 5);

    // Two groups of 10,000, both unfolded: the first one's rows go and come above the other's.
    loadAndPaint(twoGroups);
    CNetbarServerGroup* upper = GroupRowAt(all, 0);
    CNetbarServerGroup* lower = GroupRowAt(all, 1);
    if (!upper || !lower) {
        std::printf("the two groups of 10,000 are not shown\n");
        return 1;
    }
    lower->ExpandGroup();
    Paint(hwnd);
    std::printf("   rows in \"allList\": %d\n", all->GetCount());
    std::vector<double> upperCollapses, upperExpands;
    TimeCollapseAndExpand(upper, hwnd, upperCollapses, upperExpands);
    Report("collapse the group of 10,000 above 10,000", MedianOf(upperCollapses), "its rows freed alone",
           MedianOf(frees), 30);
    Report("expand the group of 10,000 above 10,000", MedianOf(upperExpands), "its rows built alone",
           MedianOf(builds), 30);
    DestroyWindow(hwnd);
    return 0;
}
