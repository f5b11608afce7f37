// Run by web_browser_test.py from an installation folder whose settings.ini names the stand-in
// HTTP peer's test CA, with the peer's addresses in TARVO_PEER_* variables.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../BrowserWindowSupport.h"
#include "UIRender.h"
#include "UITestApi.h"

namespace {

std::wstring Base(const char* kind)
{
    const char* value = std::getenv(kind);
    return value ? UiLib::Utf8ToWideText(value) : std::wstring();
}

class WebBrowserServedTest : public testing::Test {
protected:
    static void SetUpTestSuite() { LoadBrowserSkin(); }
    static void TearDownTestSuite() { DuiLib::CPaintManagerUI::Term(); }
    void SetUp() override
    {
        OleInitialize(nullptr);
        OpenBrowserWindow(m_window);
    }
    void TearDown() override
    {
        DestroyWindow(m_window.GetHWND());
        OleUninitialize();
    }

    // The events of one navigation, once no more arrive.
    std::vector<std::wstring> Visit(const std::wstring& url, size_t count)
    {
        m_window.browser->Navigate2(url.c_str());
        EXPECT_TRUE(WaitForBrowserEvents(m_window, count));
        UiLib::Testing::PumpMessages(500);
        return m_window.events;
    }

    BrowserWindow m_window;
};

TEST_F(WebBrowserServedTest, ARedirectChainArrivesOnceAtItsEnd)
{
    const std::wstring https = Base("TARVO_PEER_HTTPS");
    EXPECT_EQ((std::vector<std::wstring>{L"complete " + https + L"/redirect/0/chain",
                                         L"document " + https + L"/redirect/0/chain"}),
              Visit(https + L"/redirect/2/chain", 2));
    EXPECT_EQ(https + L"/redirect/0/chain", m_window.browser->GetLocationURL());
}

TEST_F(WebBrowserServedTest, AMetaRefreshStartsTheNextNavigation)
{
    const std::wstring http = Base("TARVO_PEER_HTTP");
    EXPECT_EQ((std::vector<std::wstring>{L"complete " + http + L"/files/refresh.html",
                                         L"document " + http + L"/files/refresh.html",
                                         L"complete " + http + L"/redirect/0/refreshed",
                                         L"document " + http + L"/redirect/0/refreshed"}),
              Visit(http + L"/files/refresh.html", 4));
}

TEST_F(WebBrowserServedTest, CertificatesAreVerifiedAgainstTheInstallationsBundle)
{
    const std::wstring wrongHost = Base("TARVO_PEER_WRONG_HOST") + L"/echo/x";
    const std::wstring unknownCa = Base("TARVO_PEER_UNKNOWN_CA") + L"/echo/y";
    EXPECT_EQ((std::vector<std::wstring>{L"error " + wrongHost}), Visit(wrongHost, 1));
    m_window.events.clear();
    EXPECT_EQ((std::vector<std::wstring>{L"error " + unknownCa}), Visit(unknownCa, 1));
    EXPECT_EQ(L"无法显示此页", m_window.browser->GetTitle());
}

}  // namespace
