// Text fields: native edit controls that follow their control and report every change.
#include <gtest/gtest.h>

#include "TestWindow.h"

using namespace UiLib;

TEST(Edit, TypedTextIsReadBackAndEachChangeNotifies)
{
    TestWindow window;
    window.CreateShown();
    auto* edit = window.Find<CEditUI>(L"edt");
    ASSERT_NE(nullptr, edit->GetNativeWindow());
    ASSERT_TRUE(UiLib::Testing::TypeText(window, L"edt", L"中文ab"));
    EXPECT_EQ(L"中文ab", edit->GetText());
    // Other test programs may hold the foreground: compare with the native focus, whatever it is.
    EXPECT_EQ(GetFocus() == edit->GetNativeWindow(), edit->IsFocused());
    size_t changes = 0;
    for (const SeenNotify& seen : window.notifies) {
        changes += seen.type == L"textchanged" && seen.sender == L"edt";
    }
    EXPECT_EQ(4u, changes);

    edit->SetSel(1, -1);
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit->GetNativeWindow(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(1u, start);
    EXPECT_EQ(4u, end);
    EXPECT_EQ(L"提示", edit->GetTipValue());
}

TEST(Edit, PasswordModeAndDisabledStateReachTheNativeWindow)
{
    TestWindow window;
    window.CreateShown();
    auto* password = window.Find<CEditUI>(L"edtPassword");
    EXPECT_NE(0, SendMessageW(password->GetNativeWindow(), EM_GETPASSWORDCHAR, 0, 0));
    password->SetText(L"secret");
    EXPECT_EQ(L"secret", password->GetText());
    password->SetEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(password->GetNativeWindow()));
}

TEST(Edit, NativeWindowFollowsThePlaceAndVisibilityOfItsControl)
{
    TestWindow window;
    window.CreateShown();
    auto& manager = window.GetPaintManager();
    manager.EnsureLayout();
    auto* edit = window.Find<CEditUI>(L"edt");
    HWND native = edit->GetNativeWindow();
    EXPECT_TRUE(IsWindowVisible(native));
    RECT rc;
    GetWindowRect(native, &rc);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(edit->GetPos().left, rc.left);
    EXPECT_GE(rc.top, edit->GetPos().top);
    EXPECT_LE(rc.bottom, edit->GetPos().bottom);

    edit->GetParent()->SetVisible(false);  // hiding the row hides the field
    manager.EnsureLayout();
    EXPECT_FALSE(IsWindowVisible(native));
    edit->GetParent()->SetVisible(true);
    manager.EnsureLayout();
    EXPECT_TRUE(IsWindowVisible(native));
}
