// The sign-in dialog on its own, without the web service (its scenarios run from
// console_login_test.py).
#include <gtest/gtest.h>

#include <windows.h>

#include "LoginDlg.h"
#include "WindowTestSupport.h"

namespace {

class LoginDlgWithoutLayout : public CLoginDlg {
public:
    const wchar_t* GetLayoutFile() const override { return L"missing.xml"; }
};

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
