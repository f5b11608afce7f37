// The sign-in dialog on its own, without the web service (its scenarios run from
// console_login_test.py).
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <system_error>
#include <thread>

#include "DlgHint.h"
#include "LoginDlg.h"
#include "WindowMessages.h"
#include "WindowTestSupport.h"
#include "WorkerThreads.h"

namespace {

class LoginDlgWithoutLayout : public CLoginDlg {
public:
    const wchar_t* GetLayoutFile() const override { return L"missing.xml"; }
};

// A process that can start no more threads.
class CNoThreads : public IWorkerThreads {
public:
    void StartDetached(std::function<void()>) override
    {
        ++attempts;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    int attempts = 0;
};

HWND OpenDialog(CLoginDlg& dialog)
{
    dialog.m_noAutoLogin = 1;
    return dialog.Create(nullptr, L"", 0x96C80000, WS_EX_WINDOWEDGE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT);
}

}  // namespace

TEST(LoginDlg, LayoutThatFailsToLoadEndsTheWindowBeforeInitWithoutHarm)
{
    LoginDlgWithoutLayout dialog;
    EXPECT_EQ(nullptr, dialog.Create(nullptr, L"", 0x96C80000, WS_EX_WINDOWEDGE, CW_USEDEFAULT, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT));
    EXPECT_EQ(nullptr, dialog.GetHWND());
    // Windows ends such a window with WM_DESTROY (Wine skips it): the dialog gets it without Init.
    bool handled = false;
    dialog.MessageHandler(WM_DESTROY, 0, 0, handled);
    UiLib::Testing::PumpMessages(50);
}

// Each road's worker fails to start twice: each time the attempt ends as a failed one, with the
// text of a request that got no answer, and the dialog stays ready for the next.
TEST(LoginDlg, WorkerThatCannotStartEndsTheAttemptAsAFailure)
{
    struct Road {
        const wchar_t* button;
        bool codeMode;
        const wchar_t* message;
    };
    const Road roads[] = {
        {L"btnLogin", false, L"登录失败,请检查网络是否通畅"},
        {L"getVerificationCode", true, L"获取验证码失败,请检查网络是否通畅"},
    };
    CNoThreads threads;
    CLoginDlg dialog(threads);
    HWND window = OpenDialog(dialog);
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(UiLib::Testing::TypeText(window, L"edtAccount", L"13800000001"));
    ASSERT_TRUE(UiLib::Testing::TypeText(window, L"edtPassword", L"SecretPass01"));
    int attempts = 0;
    for (const Road& road : roads) {
        if (road.codeMode) {
            SendMessageW(window, WM_LOGIN_RESULT, 405, 0);
            UiLib::Testing::PumpMessages(50);
        }
        for (int retry = 0; retry < 2; ++retry) {
            ASSERT_TRUE(UiLib::Testing::Click(window, road.button)) << road.button;
            EXPECT_EQ(++attempts, threads.attempts) << road.button;
            EXPECT_EQ(road.message, ControlText(window, L"btn_icon_logTitile")) << road.button;
            EXPECT_TRUE(UiLib::Testing::FindControl(window, L"btnLogin")->IsEnabled()) << road.button;
        }
    }
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(0, dialog.m_signedIn);
    DestroyWindow(window);
}

// The QR library is missing beside the tests, so the scansign button shows the failure hint. A
// sign-in that ends meanwhile (auto-login's, say) closes the dialog, and the hint goes with it:
// nobody has to answer it before the dialog's modal loop, and so the console's start, goes on.
TEST(LoginDlg, DialogThatClosesUnderItsHintTakesTheHintAlong)
{
    CLoginDlg dialog;
    HWND window = OpenDialog(dialog);
    ASSERT_NE(nullptr, window);
    HWND hintOwner = nullptr;
    RunWhenWindowAppears(L"DlgHint", [&hintOwner, window](HWND hint) {
        hintOwner = GetWindow(hint, GW_OWNER);
        PostMessageW(window, WM_LOGIN_RESULT, 1, 0);
    });
    ASSERT_TRUE(UiLib::Testing::PostClick(window, L"scansign"));

    // Should the hint outlive the dialog, it is answered late, so that the case fails, not hangs.
    HANDLE loopEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> hintAnswered{false};
    std::thread watchdog([loopEnded, &hintAnswered] {
        if (WaitForSingleObject(loopEnded, 10000) == WAIT_OBJECT_0)
            return;
        if (HWND hint = FindWindowW(L"DlgHint", nullptr)) {
            hintAnswered = true;
            PostMessageW(hint, WM_CLOSE, kHintButton, 0);
        }
    });
    dialog.ShowModal();
    SetEvent(loopEnded);
    watchdog.join();
    CloseHandle(loopEnded);

    EXPECT_EQ(window, hintOwner);
    EXPECT_FALSE(hintAnswered);
    EXPECT_EQ(nullptr, FindWindowW(L"DlgHint", nullptr));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(1, dialog.m_signedIn);
}
