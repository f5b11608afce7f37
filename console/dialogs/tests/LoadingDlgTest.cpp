// The loading window: modes, animation, giving up, retry, success and failure.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "LoadingDlg.h"
#include "LoadingOutcome.h"
#include "OwnedMessage.h"
#include "WindowTestSupport.h"

using UiLib::Testing::PumpMessages;

namespace {

constexpr DWORD kDialogStyle = 0x96CA0000;
const char kGbkError[] = "\xd4\xb6\xb3\xcc\xc2\xeb\xb2\xbb\xb4\xe6\xd4\xda";  // "远程码不存在" in GBK

// Runs the console probe of the build (tests/helpers) with these arguments in a process of its
// own; its exit code, or -1 when it did not start or end within 30 s.
int RunConsoleProbe(const std::wstring& arguments)
{
    using DosName = WCHAR* (*)(const char*);
    // Without this variable there is no path to the probe, and the caller gets -1 like any other
    // failure to start.
    const char* build = std::getenv("TARVO_BINARY_DIR");
    // Wine's kernel32 exports this function and Windows' own does not, so there the lookup gives
    // null and the probe is not run.
    auto toDos = reinterpret_cast<DosName>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name"));
    if (!build || !toDos) {
        return -1;
    }
    WCHAR* probe = toDos((std::string(build) + "/tests/ConsoleProbe.exe").c_str());
    if (!probe) {
        return -1;
    }
    // The quotes keep a path with spaces together as the program's name.
    std::wstring commandLine = L"\"" + std::wstring(probe) + L"\" " + arguments;
    // The converted path lies on the process heap and is freed here, after commandLine has taken
    // its copy.
    HeapFree(GetProcessHeap(), 0, probe);
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into its command line, so it gets the string's own writable buffer,
    // not a constant.
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return -1;
    }
    // Stays all ones when the wait runs out, which the cast at the end turns into -1.
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return static_cast<int>(code);
}

// Each test gets a fresh owner and dialog. Members are destroyed in reverse order, so dialog goes
// before the owner it was configured with.
class LoadingTest : public ::testing::Test {
protected:
    // Configures before creating, because the title and behaviour of the window depend on the
    // mode. A wParam of 1 with a request gives client mode; 0 gives server mode, and with an
    // lParam of 1 also copy mode.
    HWND Open(WPARAM wParam, LPARAM lParam)
    {
        dialog.Configure(wParam, lParam, owner.hwnd());
        return dialog.Create(owner.hwnd(), L"", kDialogStyle, 0, 0, 0, 135, 135);
    }

    // Sends the timer's message straight to the window instead of waiting for the real timer.
    // Messages sent on the window's own thread do not go through the queue, so the count of ticks
    // is exact.
    void Tick(int times)
    {
        for (int i = 0; i < times; ++i) {
            dialog.SendMessageW(WM_TIMER, 3);
        }
    }

    std::wstring Image() { return UiLib::Testing::FindControl(dialog, L"imageProcess")->GetBkImage(); }
    std::wstring Text() { return ControlText(dialog, L"lblAbout"); }
    bool RetryShown() { return UiLib::Testing::FindControl(dialog, L"btnRetry")->IsVisible(); }

    RecordingOwner owner;
    CLoadingDlg dialog;
};

}  // namespace

TEST_F(LoadingTest, ModesFollowTheShowLoadingMessage)
{
    // The two sizes lie on either side of the limit: a request of 1023 bytes is kept, one of 1024
    // is not, and its kept length is 0 although the mode is still client.
    std::string small(1023, 'x');
    std::string large(1024, 'y');
    LoadingRetryData smallRequest = {small.data(), static_cast<int>(small.size())};
    LoadingRetryData largeRequest = {large.data(), static_cast<int>(large.size())};
    // Client mode needs both a wParam of 1 and a request; with a null lParam the same wParam gives
    // server mode. Copy mode needs a wParam of 0 with an lParam of 1, and {7, 1} shows that
    // another wParam does not turn it on.
    struct Case {
        WPARAM wParam;
        LPARAM lParam;
        int mode;
        bool copy;
        int kept;
    } cases[] = {
        {1, reinterpret_cast<LPARAM>(&smallRequest), CLoadingDlg::kClientMode, false, 1023},
        {1, reinterpret_cast<LPARAM>(&largeRequest), CLoadingDlg::kClientMode, false, 0},
        {1, 0, CLoadingDlg::kServerMode, false, 0},
        {0, 0, CLoadingDlg::kServerMode, false, 0},
        {0, 1, CLoadingDlg::kServerMode, true, 0},
        {7, 1, CLoadingDlg::kServerMode, false, 0},
    };
    for (const Case& c : cases) {
        CLoadingDlg loading;
        loading.Configure(c.wParam, c.lParam, owner.hwnd());
        EXPECT_EQ(c.mode, loading.GetMode());
        EXPECT_EQ(c.copy, loading.IsCopyMode());
        EXPECT_EQ(c.kept, loading.GetRetryLength());
    }
    CLoadingDlg client;
    client.Configure(1, reinterpret_cast<LPARAM>(&smallRequest), owner.hwnd());
    // The string is built from pointer and length, so the comparison does not depend on a
    // terminating zero.
    EXPECT_EQ(small, std::string(client.GetRetryData(), client.GetRetryLength()));
}

TEST_F(LoadingTest, StartsAnimatingWithItsTitleTransparencyAndText)
{
    LoadingRetryData request = {"req", 3};
    HWND window = Open(1, reinterpret_cast<LPARAM>(&request));
    ASSERT_NE(nullptr, window);
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(L"Tarvo远程客户端加载动画", title);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(window, nullptr, &alpha, &flags));
    EXPECT_EQ(224, alpha);
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    RECT rc;
    GetWindowRect(window, &rc);
    EXPECT_EQ(330, rc.right - rc.left);
    EXPECT_EQ(220, rc.bottom - rc.top);
    EXPECT_EQ(L"正在连接中,请稍后...", Text());
    EXPECT_FALSE(RetryShown());

    // The first tick already moves on to gif02. With ten frames the tenth tick comes round to
    // gif01 and the eleventh shows gif02 again.
    const wchar_t* frames[] = {L"images\\gif02.png", L"images\\gif03.png", L"images\\gif04.png", L"images\\gif05.png",
                               L"images\\gif06.png", L"images\\gif07.png", L"images\\gif08.png", L"images\\gif09.png",
                               L"images\\gif10.png", L"images\\gif01.png", L"images\\gif02.png"};
    for (const wchar_t* frame : frames) {
        Tick(1);
        EXPECT_EQ(frame, Image());
    }
}

TEST_F(LoadingTest, GivesUpAtTheFiftyFirstTickOfferingARetryOnlyInClientMode)
{
    // In client mode the image stays where tick 50 left the ten-frame cycle, at gif01; had the
    // 51st tick advanced it, gif02 would show. Server mode changes to the failure icon instead.
    struct Case {
        bool client;
        const wchar_t* image;
        bool retry;
    } cases[] = {{true, L"images\\gif01.png", true}, {false, L"images\\icon_lose.png", false}};
    for (const Case& c : cases) {
        RecordingOwner main;
        CLoadingDlg loading;
        LoadingRetryData request = {"abc", 3};
        loading.Configure(c.client ? 1 : 0, c.client ? reinterpret_cast<LPARAM>(&request) : 0, main.hwnd());
        ASSERT_NE(nullptr, loading.Create(main.hwnd(), L"", kDialogStyle, 0, 0, 0, 135, 135));
        // Fifty ticks must still show the waiting text, so that the limit is pinned to the very
        // next one.
        for (int i = 0; i < 50; ++i) {
            loading.SendMessageW(WM_TIMER, 3);
        }
        EXPECT_EQ(L"正在连接中,请稍后...", ControlText(loading, L"lblAbout"));
        loading.SendMessageW(WM_TIMER, 3);
        EXPECT_EQ(L"获取远程码失败!", ControlText(loading, L"lblAbout"));
        EXPECT_EQ(c.image, UiLib::Testing::FindControl(loading, L"imageProcess")->GetBkImage());
        EXPECT_EQ(c.retry, UiLib::Testing::FindControl(loading, L"btnRetry")->IsVisible());
        // Giving up tells the owner nothing by itself; the request goes out when the retry button
        // is pressed.
        EXPECT_TRUE(main.seen.empty());
    }
}

TEST_F(LoadingTest, RetrySendsTheKeptRequestToTheOwnerAndAnimatesAgain)
{
    // The length is given because the request holds a zero byte: 1 + 4 + 1 + 7 = 13 bytes, of
    // which a plain C string would keep five.
    std::string bytes("\x01gate\x00request", 13);
    LoadingRetryData request = {bytes.data(), static_cast<int>(bytes.size())};
    HWND window = Open(1, reinterpret_cast<LPARAM>(&request));
    bytes.assign(bytes.size(), '?');  // the window keeps its own copy
    Tick(51);
    ASSERT_TRUE(RetryShown());
    ASSERT_TRUE(UiLib::Testing::Click(window, L"btnRetry"));
    ASSERT_EQ(1u, owner.seen.size());
    EXPECT_EQ(static_cast<UINT>(WM_MAIN_REMOTE_RETRY), owner.seen[0].message);
    // wParam carries the byte count, zero byte included, so the owner can take the request whole.
    EXPECT_EQ(13u, owner.seen[0].wParam);
    EXPECT_EQ(std::string("\x01gate\x00request", 13), owner.seen[0].bytes);
    EXPECT_FALSE(RetryShown());
    EXPECT_EQ(L"正在连接中,请稍后...", Text());
    // KillTimer succeeds for a timer that exists, which proves the restart. It also stops that
    // timer, leaving Tick as the source of the ticks below.
    EXPECT_TRUE(KillTimer(window, 3));  // the animation runs again
    // The retry must have set the count back: 51 + 40 ticks would be far past the limit, while 40
    // alone are within it.
    Tick(40);
    EXPECT_EQ(L"正在连接中,请稍后...", Text());
    EXPECT_EQ(0u, Image().find(L"images\\gif"));
}

TEST_F(LoadingTest, SuccessClosesAtOnceOutsideCopyMode)
{
    // A null request makes this server mode without copying.
    HWND window = Open(1, 0);
    Tick(7);
    dialog.SendMessageW(WM_LOADING_SUCCESS);
    // Copy mode is still open after 400 ms in the next test, so 50 ms is short enough to tell the
    // two apart.
    PumpMessages(50);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(LoadingTest, CopiedCodeShowsSuccessThenClosesByItself)
{
    HWND window = Open(0, 1);
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(L"Tarvo远程服务端加载动画", title);
    // The window must be found by its title, since that is how the probe addresses it in a later
    // test.
    EXPECT_EQ(window, FindWindowW(nullptr, L"Tarvo远程服务端加载动画"));
    dialog.SendMessageW(WM_LOADING_SUCCESS);
    EXPECT_EQ(L"复制远程码成功!", Text());
    EXPECT_EQ(L"images\\icon_ok.png", Image());
    // The success text has to stay readable for a while: the window is still there after 400 ms
    // and gone within 3 s more.
    PumpMessages(400);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(UiLib::Testing::PumpUntil([](void* w) { return !IsWindow(static_cast<HWND>(w)); }, window, 3000));
}

TEST_F(LoadingTest, FailureShowsTheSendersTextAndStaysOpen)
{
    HWND window = Open(0, 0);
    // The text travels as GBK bytes and must reach the label as wide characters.
    SendLentPointer(window, WM_LOADING_FAILED, 0, kGbkError);
    EXPECT_EQ(L"远程码不存在", Text());
    EXPECT_EQ(L"images\\icon_lose.png", Image());
    // The animation stopped: the failure stays on screen and its timer is gone.
    PumpMessages(350);
    EXPECT_EQ(L"远程码不存在", Text());
    EXPECT_EQ(L"images\\icon_lose.png", Image());
    EXPECT_FALSE(KillTimer(window, 3));
    // A null text is accepted as well: it replaces the earlier failure text and does not close the
    // window.
    dialog.SendMessageW(WM_LOADING_FAILED, 0, 0);
    EXPECT_EQ(L"", Text());
    PumpMessages(50);
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(LoadingTest, AFailureTextFromAnotherProgramIsNotReadWhileTheLaunchersOwnShows)
{
    HWND window = Open(0, 0);
    // A number that points at nothing of this process.
    ASSERT_EQ(0, RunConsoleProbe(L"posttitle Tarvo远程服务端加载动画 2025 5000 0 0x12345678"));
    // Leaves time for the posted message to be handled; the waiting text has to survive it.
    PumpMessages(200);
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(L"正在连接中,请稍后...", Text());
    // A launch's failure text comes from the page-command thread.
    std::thread launcher([window] { SendLoadingOutcome(window, {WM_LOADING_FAILED, kGbkError}); });
    // The launcher's send is answered while this thread handles messages, so it pumps first and
    // joins afterwards. Joining first would hold both threads until the send timed out.
    UiLib::Testing::PumpUntil([this] { return Text() == L"远程码不存在"; }, 5000);
    launcher.join();
    EXPECT_EQ(L"远程码不存在", Text());
}

TEST_F(LoadingTest, CloseButtonAndEscapeCloseReturnIsSwallowed)
{
    struct Case {
        bool useButton;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        CLoadingDlg loading;
        loading.Configure(0, 0, owner.hwnd());
        HWND window = loading.Create(owner.hwnd(), L"", kDialogStyle, 0, 0, 0, 135, 135);
        // Return goes first and must leave the window open, so that the closing below is the work
        // of the button or of Escape.
        UiLib::Testing::PostKey(window, VK_RETURN);
        PumpMessages(30);
        ASSERT_TRUE(IsWindow(window));
        if (c.useButton) {
            UiLib::Testing::Click(window, L"btnClose");
        } else {
            UiLib::Testing::PostKey(window, VK_ESCAPE);
        }
        PumpMessages(50);
        EXPECT_FALSE(IsWindow(window));
    }
}

namespace {

// What a window that stopped answering read of a failure text, once it answered again.
std::string g_lateText = "<nothing>";

// VouchedPointer gives null for a pointer that was not lent. That case is recorded under a text of
// its own, which the test's last check does not accept.
LRESULT CALLBACK RecordLateFailure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LOADING_FAILED) {
        const char* text = VouchedPointer<char>(message, lParam);
        g_lateText = text ? text : "<not lent>";
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

TEST(LoadingOutcome, AHungWindowHoldsTheSenderNoLongerThanTheTimeOut)
{
    // Set by the other thread once its window exists; the loop below waits for it, so that the
    // send has a real target.
    std::atomic<HWND> hungWindow{nullptr};
    std::thread hung([&hungWindow] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = RecordLateFailure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"HungLoadingStandIn";
        RegisterClassW(&wc);
        HWND window = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
        hungWindow = window;
        Sleep(8000);  // handles no message meanwhile
        MSG msg;
        // PeekMessageW also delivers messages sent from other threads, so a failure text that is
        // still pending reaches RecordLateFailure here.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
        // A window can be destroyed only by the thread that created it, so this happens before the
        // thread ends.
        DestroyWindow(window);
    });
    while (!hungWindow) {
        Sleep(10);
    }
    const DWORD start = GetTickCount();
    SendLoadingOutcome(hungWindow, {WM_LOADING_FAILED, kGbkError});
    // The window sleeps for 8000 ms, so a return within 7500 means that the sender gave up, not
    // that it was answered. The unsigned difference stays right even if the tick count wraps to
    // zero in between.
    EXPECT_LT(GetTickCount() - start, 7500u);
    // The join also makes the other thread's write to g_lateText visible before it is read below.
    hung.join();
    // Whether a message that timed out still comes is the system's choice; if it comes, its text
    // is still there, lent, to read.
    EXPECT_TRUE(g_lateText == "<nothing>" || g_lateText == kGbkError) << g_lateText;
}
