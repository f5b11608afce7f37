// The export's whole run inside this test program (the layout zip is linked in as its resource),
// with an account service that cannot be reached: the QR page fails, and the operator closes.
#include <gtest/gtest.h>

#include <windows.h>
#include <imm.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "KitViolations.h"
#include "ScansignWindow.h"
#include "UITestApi.h"
#include "UIWebBrowser.h"

namespace {

const int kCapacity = 16;

std::string ExeFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\'));
}

std::wstring WindowText(HWND window)
{
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// Waits for the QR window, notes what it shows, and clicks its close button once the browser shows
// the error page of the QR page.
struct Operator {
    std::atomic<bool> closed{false};
    RECT windowRect = {};
    bool ownerDisabled = false;
    std::wstring title;

    void Run(HWND owner)
    {
        for (int i = 0; i < 400 && !closed; ++i, Sleep(50)) {
            HWND window = UiLib::Testing::FindProcessWindow(L"third_login_window");
            HWND view = window ? FindWindowExW(window, nullptr, DuiLib::CWebBrowserUI::kViewClass, nullptr) : nullptr;
            if (!view || WindowText(view) != L"无法显示此页")
                continue;
            GetWindowRect(window, &windowRect);
            ownerDisabled = !IsWindowEnabled(owner);
            title = WindowText(window);
            RECT client = {};
            GetClientRect(window, &client);
            // btnClose: 29 x 29, 5 below the top and 6 from the right edge of the header.
            LPARAM where = MAKELPARAM(client.right - 6 - 14, 5 + 14);
            PostMessageW(window, WM_MOUSEMOVE, 0, where);
            PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
            PostMessageW(window, WM_LBUTTONUP, 0, where);
            closed = true;
        }
    }
};

class ScansignWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ImmDisableIME(0);  // else Wine's input methods keep the thread in an apartment of their own
        FILE* ini = fopen((ExeFolder() + "\\settings.ini").c_str(), "w");
        ASSERT_NE(nullptr, ini);
        fputs("[Tarvo]\nAccountUrl=https://127.0.0.1:9/account\nPortalUrl=https://127.0.0.1:9/portal\n", ini);
        fclose(ini);
        m_owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                  nullptr, nullptr);
        DuiLib::ClearViolations();
    }
    void TearDown() override { DestroyWindow(m_owner); }

    HWND m_owner = nullptr;
};

TEST_F(ScansignWindowTest, ClosedByTheOperatorLeavesBothBuffersAndNothingBehind)
{
    wchar_t token[kCapacity];
    wchar_t extra[kCapacity];
    wmemset(token, L'#', kCapacity);
    wmemset(extra, L'#', kCapacity);
    Operator person;
    std::thread watcher(&Operator::Run, &person, m_owner);
    RunQrSignIn(GetModuleHandleW(nullptr), m_owner, token, kCapacity, extra, kCapacity);
    person.closed = true;
    watcher.join();

    EXPECT_EQ(std::wstring(kCapacity, L'#'), std::wstring(token, kCapacity));
    EXPECT_EQ(std::wstring(kCapacity, L'#'), std::wstring(extra, kCapacity));
    EXPECT_EQ(L"微信登录", person.title);
    EXPECT_TRUE(person.ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(m_owner));
    // 750 x 640 in the middle of the screen.
    EXPECT_EQ(750, person.windowRect.right - person.windowRect.left);
    EXPECT_EQ(640, person.windowRect.bottom - person.windowRect.top);
    EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - 750) / 2, person.windowRect.left);
    EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - 640) / 2, person.windowRect.top);
    // The WebBrowser went while OLE was still initialised, and no window class is left behind
    // for a caller that frees the library right away.
    EXPECT_TRUE(DuiLib::Violations().empty());
    WNDCLASSEXW info = {sizeof(info)};
    EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), L"third_login_window", &info));
    EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), DuiLib::CWebBrowserUI::kViewClass, &info));
    EXPECT_EQ(nullptr, UiLib::Testing::FindProcessWindow(L"third_login_window"));
}

TEST_F(ScansignWindowTest, WithoutItsLayoutZipNoWindowIsShownAndNothingIsCopied)
{
    wchar_t token[kCapacity];
    wmemset(token, L'#', kCapacity);
    // A module without the resource "IDR_ZIPRES1": an empty window could not even be closed.
    RunQrSignIn(GetModuleHandleW(L"kernel32.dll"), m_owner, token, kCapacity, nullptr, 0);
    EXPECT_EQ(std::wstring(kCapacity, L'#'), std::wstring(token, kCapacity));
    EXPECT_TRUE(IsWindowEnabled(m_owner));
    EXPECT_EQ(nullptr, UiLib::Testing::FindProcessWindow(L"third_login_window"));
}

}  // namespace
