// What the library repaints: nothing when a value is set again unchanged, only the changed
// control's area otherwise; and the window shadow a layout asks for.
#include <gtest/gtest.h>

#include "TestWindow.h"

using namespace UiLib;
using UiLib::Testing::PumpMessages;

namespace {

class RepaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, window.CreateShown());
        PumpMessages(50);
        label = window.Find<CLabelUI>(L"title");
        ASSERT_NE(nullptr, label);
        ValidateRect(window, nullptr);
    }

    // The area waiting to be painted, empty when none.
    RECT Pending()
    {
        RECT rc = {};
        GetUpdateRect(window, &rc, FALSE);
        return rc;
    }

    TestWindow window;
    CLabelUI* label = nullptr;
};

}  // namespace

TEST_F(RepaintTest, SettingAValueAgainPaintsNothing)
{
    struct Case {
        const char* what;
        std::function<void()> set;
    };
    const std::wstring text = label->GetText();
    const DWORD bk = label->GetBkColor();
    const DWORD fore = label->GetTextColor();
    const std::wstring image = label->GetBkImage();
    const Case cases[] = {
        {"text", [&] { label->SetText(text); }},
        {"background colour", [&] { label->SetBkColor(bk); }},
        {"text colour", [&] { label->SetTextColor(fore); }},
        {"background image", [&] { label->SetBkImage(image); }},
        {"visibility", [&] { label->SetVisible(true); }},
        {"enabled", [&] { label->SetEnabled(true); }},
        {"fixed height", [&] { label->SetFixedHeight(label->GetFixedHeight()); }},
        {"a whole layout", [&] { window.GetPaintManager().NeedUpdate(); }},
    };
    const int paints = window.GetPaintManager().GetPaintCount();
    for (const Case& c : cases) {
        c.set();
        PumpMessages(30);
        RECT pending = Pending();
        EXPECT_TRUE(IsRectEmpty(&pending)) << c.what;
    }
    EXPECT_EQ(paints, window.GetPaintManager().GetPaintCount());
}

TEST_F(RepaintTest, AChangedValueRepaintsOnlyItsControl)
{
    label->SetBkColor(0xFF123456);
    RECT pending = Pending();
    EXPECT_TRUE(EqualRect(&pending, &label->GetPos()));
    ValidateRect(window, nullptr);

    // A change of size moves what follows: the label and its neighbour are repainted, not the
    // rows below the caption bar.
    CControlUI* close = window.Find<CControlUI>(L"btnClose");
    close->SetFixedWidth(30);
    PumpMessages(30);
    EXPECT_EQ(30, close->GetPos().right - close->GetPos().left);
    CControlUI* bar = window.Find<CControlUI>(L"captionBar");
    ValidateRect(window, nullptr);
    close->SetFixedWidth(20);
    window.GetPaintManager().EnsureLayout();
    pending = Pending();
    RECT inBar;
    EXPECT_TRUE(IntersectRect(&inBar, &pending, &bar->GetPos()) && EqualRect(&inBar, &pending));
}

TEST(WindowShadow, GivenWhereTheLayoutAsksForIt)
{
    TestWindow plain;
    ASSERT_NE(nullptr, plain.CreateShown());
    EXPECT_EQ(0u, GetClassLongPtrW(plain, GCL_STYLE) & CS_DROPSHADOW);

    class ShadowWindow : public TestWindow {
    public:
        ShadowWindow() : TestWindow(L"shadow.xml") {}
        const wchar_t* GetWindowClassName() const override { return L"UiLibShadowWindow"; }
    } shadowed;
    ASSERT_NE(nullptr, shadowed.CreateShown());
    EXPECT_NE(0u, GetClassLongPtrW(shadowed, GCL_STYLE) & CS_DROPSHADOW);
}
