// The WebBrowser stand-in inside a kit window built from a layout zip in memory.
#include <gtest/gtest.h>

#include <windows.h>
#include <imm.h>
#include <ole2.h>

#include <string>
#include <vector>

#include "BrowserWindowSupport.h"
#include "KitViolations.h"
#include "UITestApi.h"

namespace {

class WebBrowserTest : public testing::Test {
protected:
    static void SetUpTestSuite() { LoadBrowserSkin(); }
    static void TearDownTestSuite() { DuiLib::CPaintManagerUI::Term(); }

    void SetUp() override
    {
        ImmDisableIME(0);  // else Wine's input methods keep the thread in an apartment
        DuiLib::ClearViolations();
    }
};

TEST_F(WebBrowserTest, EventsArriveThroughTheMessageLoopNeverInsideNavigate2)
{
    OleInitialize(nullptr);
    {
        BrowserWindow window;
        OpenBrowserWindow(window);
        ASSERT_NE(nullptr, window.browser->GetHostWindow());
        window.browser->Navigate2(L"about:blank");
        EXPECT_TRUE(window.events.empty());
        ASSERT_TRUE(WaitForBrowserEvents(window, 2));
        EXPECT_EQ((std::vector<std::wstring>{L"complete about:blank", L"document about:blank"}), window.events);
        EXPECT_EQ(L"about:blank", window.browser->GetLocationURL());
    }
    OleUninitialize();
    EXPECT_TRUE(DuiLib::Violations().empty());
}

TEST_F(WebBrowserTest, ALaterNavigationCancelsTheOneUnderWay)
{
    OleInitialize(nullptr);
    {
        BrowserWindow window;
        OpenBrowserWindow(window);
        window.browser->Navigate2(L"https://127.0.0.1:9/never");
        window.browser->Navigate2(L"about:blank");
        ASSERT_TRUE(WaitForBrowserEvents(window, 2));
        UiLib::Testing::PumpMessages(300);
        EXPECT_EQ((std::vector<std::wstring>{L"complete about:blank", L"document about:blank"}), window.events);
    }
    OleUninitialize();
}

TEST_F(WebBrowserTest, AnAddressThatCannotBeFetchedGivesAnErrorAndNoArrival)
{
    OleInitialize(nullptr);
    {
        BrowserWindow window;
        OpenBrowserWindow(window);
        window.browser->Navigate2(L"ftp://127.0.0.1/file");
        EXPECT_TRUE(window.events.empty());
        ASSERT_TRUE(WaitForBrowserEvents(window, 1));
        UiLib::Testing::PumpMessages(200);
        EXPECT_EQ((std::vector<std::wstring>{L"error ftp://127.0.0.1/file"}), window.events);
        EXPECT_EQ(L"无法显示此页", window.browser->GetTitle());
    }
    OleUninitialize();
}

TEST_F(WebBrowserTest, TheControlLivesOnlyInsideOle)
{
    {
        BrowserWindow window;
        OpenBrowserWindow(window);
        EXPECT_EQ(nullptr, window.browser->GetHostWindow());
        window.browser->Navigate2(L"about:blank");
        UiLib::Testing::PumpMessages(200);
        EXPECT_TRUE(window.events.empty());
    }
    EXPECT_EQ(1u, DuiLib::Violations().size());

    DuiLib::ClearViolations();
    OleInitialize(nullptr);
    BrowserWindow* window = new BrowserWindow;
    OpenBrowserWindow(*window);
    OleUninitialize();
    delete window;
    EXPECT_EQ(1u, DuiLib::Violations().size());
}

}  // namespace
