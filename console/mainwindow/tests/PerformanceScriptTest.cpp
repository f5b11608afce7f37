// The chart script a performance fragment becomes, run as the page runs it: handed to the main
// window's page browser over the browser host and the engine, into a page whose JsHandleCallback
// keeps what it gets. The fragments are ANSI text of the test's code page (936).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "CEF/CEF3Manager.h"
#include "CEF3BrowserDelegate.h"
#include "GateHandlerText.h"
#include "MainWindowEnvironment.h"
#include "TextConvert.h"
#include "UITestApi.h"
#include "cef_testing.h"

using UiLib::Testing::PumpUntil;

namespace {

const char kChartPage[] =
    "data:text/html,<script>var calls = []; var pwned = 0;"
    " function JsHandleCallback(text) { calls.push(text); }</script>";

class PageEvents {
public:
    bool OnBrowserEvent(int eventType, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>, int)
    {
        if (browser) {
            browserId = browser->GetIdentifier();
        }
        if (eventType == LoadEnd) {
            loaded = true;
        }
        return true;
    }
    std::atomic<int> browserId{0};
    std::atomic<bool> loaded{false};
};

std::string Eval(int browserId, const std::string& code)
{
    std::string result;
    EXPECT_TRUE(CefTestEvalInPage(browserId, code, result)) << code << ": " << result;
    return result;
}

std::vector<std::string> ScriptErrors()
{
    std::vector<std::string> errors;
    for (const std::string& event : CefTestEvents()) {
        if (event.rfind("script error: ", 0) == 0) {
            errors.push_back(event);
        }
    }
    return errors;
}

// The page browser of the console over the browser host, on the chart page; one for the program.
class ChartPage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_LT(CCEF3Manager::CEFInit(GetModuleHandleW(nullptr)), 0) << "the browser process";
        HWND parent = CreateWindowExW(0, L"STATIC", L"chart page", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                                      nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, parent);
        const RECT area = {0, 0, 800, 600};
        CCEF3BrowserDelegate<PageEvents> delegate(&s_events, &PageEvents::OnBrowserEvent);
        s_browser = new std::shared_ptr<IPageBrowser>(
            SystemMainWindowEnvironment().CreatePageBrowser(parent, area, kChartPage, delegate));
        ASSERT_TRUE(*s_browser);
        ASSERT_TRUE(PumpUntil([] { return s_events.loaded && s_events.browserId != 0; }, 20000));
    }

    // Runs the script in the page; the texts JsHandleCallback got from it, in UTF-8.
    std::vector<std::string> RunInPage(const std::wstring& script)
    {
        CefTestClearRecords();
        (*s_browser)->RunScript(script);
        // The script and this read run in turn on the page's thread.
        const std::string calls = Eval(s_events.browserId, "calls.splice(0, calls.length)");
        EXPECT_EQ(std::vector<std::string>{}, ScriptErrors());
        EXPECT_EQ("0", Eval(s_events.browserId, "pwned"));
        std::vector<std::string> texts;
        rapidjson::Document parsed;
        parsed.Parse(calls.c_str());
        if (!parsed.IsArray()) {
            ADD_FAILURE() << calls;
            return texts;
        }
        for (const rapidjson::Value& text : parsed.GetArray()) {
            texts.push_back(text.IsString() ? text.GetString() : "<not text>");
        }
        return texts;
    }

    static PageEvents s_events;
    // Kept to the end of the process, as the console keeps its own.
    static std::shared_ptr<IPageBrowser>* s_browser;
};

PageEvents ChartPage::s_events;
std::shared_ptr<IPageBrowser>* ChartPage::s_browser = nullptr;

std::string Utf8(const std::wstring& text)
{
    std::string utf8;
    WideToUtf8(text, utf8);
    return utf8;
}

}  // namespace

TEST_F(ChartPage, FragmentsReachThePageAsTheirJsonUnchangedInMeaning)
{
    struct Case {
        const char* fragment;
        const char* json;  // what JsHandleCallback receives, UTF-8
    };
    const Case cases[] = {
        {R"("C":"1|2|3","M":"4|5|6")", R"({"pars":{"C":"1|2|3","M":"4|5|6"},"fn":"clientRenderChart"})"},
        {R"("C":"it's","M":"a\\b")", R"({"pars":{"C":"it's","M":"a\\b"},"fn":"clientRenderChart"})"},
        {"\"C\":\"line\\nend\",\t \"M\":\"\\u2028|\\u2029\"",
         "{\"pars\":{\"C\":\"line\\nend\",\"M\":\"\xE2\x80\xA8|\xE2\x80\xA9\"},\"fn\":\"clientRenderChart\"}"},
        {R"("C":"');pwned=1;//")", R"({"pars":{"C":"');pwned=1;//"},"fn":"clientRenderChart"})"},
        {R"("C":"</script><script>pwned=1</script>")",
         R"({"pars":{"C":"</script><script>pwned=1</script>"},"fn":"clientRenderChart"})"},
        {"\"C\":\"\xD6\xD0\xCE\xC4\"", "{\"pars\":{\"C\":\"\xE4\xB8\xAD\xE6\x96\x87\"},\"fn\":\"clientRenderChart\"}"},
    };
    for (const Case& c : cases) {
        std::wstring script;
        ASSERT_TRUE(BuildPerformanceScript(c.fragment, script)) << c.fragment;
        EXPECT_EQ(std::vector<std::string>{c.json}, RunInPage(script)) << c.fragment;
    }
}

// A lead byte of the code page in front of a quote or a backslash: whatever the conversion makes
// of the pair, the rest of the text stays inside the page's string.
TEST_F(ChartPage, LeadBytesCannotEndTheScriptsString)
{
    for (const char lead : {'\x81', '\xBF', '\xFE'}) {
        const std::string beforeQuote = std::string(1, lead) + "');pwned=1;//";
        const std::string beforeBackslash = std::string(1, lead) + "\\\\');pwned=1;//";
        for (const std::string& value : {beforeQuote, beforeBackslash}) {
            std::wstring script;
            if (!BuildPerformanceScript(("\"C\":\"" + value + "\"").c_str(), script)) {
                // The pair took the backslash of a JSON escape: the fragment is no JSON.
                EXPECT_EQ(beforeBackslash, value);
                continue;
            }
            const std::vector<std::string> calls = RunInPage(script);
            ASSERT_EQ(1u, calls.size()) << value;
            rapidjson::Document json;
            json.Parse(calls[0].c_str());
            ASSERT_TRUE(json.IsObject()) << calls[0];
            ASSERT_TRUE(json["pars"]["C"].IsString()) << calls[0];
            EXPECT_EQ(Utf8(AnsiToWideString(value)), json["pars"]["C"].GetString());
            EXPECT_STREQ("clientRenderChart", json["fn"].GetString());
        }
    }
}

TEST_F(ChartPage, TheNoDataFragmentBlanksBothCharts)
{
    const std::string values = "-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1";
    EXPECT_EQ("\"C\":\"" + values + "\",\t\t\t\t\t\t\t\t\t \"M\":\"" + values + "\"", NoPerformanceDataFragment());
    std::wstring script;
    ASSERT_TRUE(BuildPerformanceScript(NoPerformanceDataFragment().c_str(), script));
    EXPECT_EQ(std::vector<std::string>{"{\"pars\":{\"C\":\"" + values + "\",\"M\":\"" + values +
                                       "\"},\"fn\":\"clientRenderChart\"}"},
              RunInPage(script));
}

TEST(PerformanceScript, AFragmentThatIsNoListOfMembersIsRefused)
{
    const std::string deep = "\"C\":" + std::string(100000, '[');
    const char* refused[] = {
        R"("C":"1"},"fn":"stealToken","x":{"y":1)",  // would close "pars" and replace "fn"
        R"("C":)",
        R"(1,2)",
        deep.c_str(),
        nullptr,
    };
    for (const char* fragment : refused) {
        std::wstring script = L"old";
        EXPECT_FALSE(BuildPerformanceScript(fragment, script)) << (fragment ? fragment : "null");
        EXPECT_TRUE(script.empty());
    }
}
