// The WebBrowser stand-in inside a kit window built from a layout zip in memory.
#include <gtest/gtest.h>

#include <windows.h>
#include <imm.h>
#include <ole2.h>

#include <string>
#include <vector>

#include "DuiLib.h"
#include "KitViolations.h"
#include "UITestApi.h"

namespace {

class BrowserWindow : public DuiLib::WindowImplBase, public DuiLib::CWebBrowserEventHandler {
public:
    const wchar_t* GetWindowClassName() const override { return L"DuiLibTestBrowser"; }
    const wchar_t* GetSkinFile() const override { return L"XML_browser_window"; }
    void OnFinalMessage(HWND) override {}
    void PrepareWindow() override
    {
        browser = dynamic_cast<DuiLib::CWebBrowserUI*>(m_pm.FindControl(L"webBrowser"));
        if (browser)
            browser->SetWebBrowserEventHandler(this);
    }
    void OnNavigateComplete(IDispatch*, VARIANT* url) override { events.push_back(L"complete " + std::wstring(url->bstrVal)); }
    void OnDocumentComplete(IDispatch*, VARIANT* url) override { events.push_back(L"document " + std::wstring(url->bstrVal)); }
    void OnNavigateError(IDispatch*, VARIANT* url, int) override { events.push_back(L"error " + std::wstring(url->bstrVal)); }

    DuiLib::CWebBrowserUI* browser = nullptr;
    std::vector<std::wstring> events;
};

class WebBrowserTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        HRSRC info = FindResourceW(nullptr, L"IDR_ZIPRES1", L"ZIPRES");
        ASSERT_NE(nullptr, info);
        DuiLib::CPaintManagerUI::SetResourceType(DuiLib::UILIB_ZIPRESOURCE);
        DuiLib::CPaintManagerUI::SetResourceZip(LockResource(LoadResource(nullptr, info)), SizeofResource(nullptr, info));
        ASSERT_TRUE(DuiLib::CResourceManager::GetInstance()->LoadResource(L"res.xml"));
    }
    static void TearDownTestSuite() { DuiLib::CPaintManagerUI::Term(); }

    void SetUp() override
    {
        ImmDisableIME(0);  // else Wine's input methods keep the thread in an apartment
        DuiLib::ClearViolations();
    }

    void Open(BrowserWindow& window)
    {
        ASSERT_NE(nullptr, window.Create(nullptr, L"browser", WS_POPUP, 0, 0, 0, 0, 0));
        ASSERT_NE(nullptr, window.browser);
    }

    static bool WaitForEvents(BrowserWindow& window, size_t count)
    {
        std::pair<BrowserWindow*, size_t> wanted(&window, count);
        return UiLib::Testing::PumpUntil(
            [](void* context) {
                auto* pair = static_cast<std::pair<BrowserWindow*, size_t>*>(context);
                return pair->first->events.size() >= pair->second;
            },
            &wanted, 10000);
    }
};

TEST_F(WebBrowserTest, EventsArriveThroughTheMessageLoopNeverInsideNavigate2)
{
    OleInitialize(nullptr);
    {
        BrowserWindow window;
        Open(window);
        ASSERT_NE(nullptr, window.browser->GetHostWindow());
        window.browser->Navigate2(L"about:blank");
        EXPECT_TRUE(window.events.empty());
        ASSERT_TRUE(WaitForEvents(window, 2));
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
        Open(window);
        window.browser->Navigate2(L"https://127.0.0.1:9/never");
        window.browser->Navigate2(L"about:blank");
        ASSERT_TRUE(WaitForEvents(window, 2));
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
        Open(window);
        window.browser->Navigate2(L"ftp://127.0.0.1/file");
        EXPECT_TRUE(window.events.empty());
        ASSERT_TRUE(WaitForEvents(window, 1));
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
        Open(window);
        EXPECT_EQ(nullptr, window.browser->GetHostWindow());
        window.browser->Navigate2(L"about:blank");
        UiLib::Testing::PumpMessages(200);
        EXPECT_TRUE(window.events.empty());
    }
    EXPECT_EQ(1u, DuiLib::Violations().size());

    DuiLib::ClearViolations();
    OleInitialize(nullptr);
    BrowserWindow* window = new BrowserWindow;
    Open(*window);
    OleUninitialize();
    delete window;
    EXPECT_EQ(1u, DuiLib::Violations().size());
}

}  // namespace
