// The texts of the gate handler: the chart script a fragment becomes, the command-14 request and
// the forwarded answer.
#include <gtest/gtest.h>

#include "GateHandlerText.h"

namespace {

const char kPrefix[] = "window.JsHandleCallback('";
const char kSuffix[] = "');";

// The single-quoted argument of the script, its escapes undone as a script engine would.
std::string ScriptArgument(const std::string& script)
{
    const std::string prefix = kPrefix;
    const std::string suffix = kSuffix;
    EXPECT_EQ(0u, script.find(prefix));
    EXPECT_EQ(script.size() - suffix.size(), script.rfind(suffix));
    const std::string body = script.substr(prefix.size(), script.size() - prefix.size() - suffix.size());
    std::string argument;
    for (size_t i = 0; i < body.size(); ++i) {
        EXPECT_NE('\'', body[i]) << "an unescaped quote ends the string early: " << body;
        EXPECT_NE('\n', body[i]);
        EXPECT_NE('\r', body[i]);
        if (body[i] != '\\') {
            argument += body[i];
            continue;
        }
        const char next = body[++i];
        if (next == 'u') {
            argument += body.compare(i + 1, 4, "2028") == 0 ? "\xE2\x80\xA8" : "\xE2\x80\xA9";
            i += 4;
        } else {
            argument += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        }
    }
    return argument;
}

}  // namespace

TEST(PerformanceScript, FragmentsBecomeThePagesJsonUnchangedInMeaning)
{
    struct Case {
        const char* fragment;
        const char* json;  // what JsHandleCallback receives
    };
    const Case cases[] = {
        {R"("C":"1|2|3","M":"4|5|6")", R"({"pars":{"C":"1|2|3","M":"4|5|6"},"fn":"clientRenderChart"})"},
        {R"("C":"it's","M":"a\\b")", R"({"pars":{"C":"it's","M":"a\\b"},"fn":"clientRenderChart"})"},
        {"\"C\":\"line\\nend\",\t \"M\":\"\xE2\x80\xA8|\xE2\x80\xA9\"",
         "{\"pars\":{\"C\":\"line\\nend\",\"M\":\"\xE2\x80\xA8|\xE2\x80\xA9\"},\"fn\":\"clientRenderChart\"}"},
        {R"("C":"');alert(1);//")", R"({"pars":{"C":"');alert(1);//"},"fn":"clientRenderChart"})"},
    };
    for (const Case& c : cases) {
        std::string script;
        ASSERT_TRUE(BuildPerformanceScript(c.fragment, script)) << c.fragment;
        EXPECT_EQ(c.json, ScriptArgument(script)) << c.fragment;
        EXPECT_EQ(std::string::npos, script.find("\xE2\x80\xA8")) << c.fragment;
        EXPECT_EQ(std::string::npos, script.find("\xE2\x80\xA9")) << c.fragment;
    }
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
        std::string script = "old";
        EXPECT_FALSE(BuildPerformanceScript(fragment, script)) << (fragment ? fragment : "null");
        EXPECT_TRUE(script.empty());
    }
}

TEST(PerformanceScript, TheNoDataFragmentBlanksBothCharts)
{
    const std::string values = "-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1";
    EXPECT_EQ("\"C\":\"" + values + "\",\t\t\t\t\t\t\t\t\t \"M\":\"" + values + "\"", NoPerformanceDataFragment());
    std::string script;
    ASSERT_TRUE(BuildPerformanceScript(NoPerformanceDataFragment().c_str(), script));
    EXPECT_EQ("{\"pars\":{\"C\":\"" + values + "\",\"M\":\"" + values + "\"},\"fn\":\"clientRenderChart\"}",
              ScriptArgument(script));
}

TEST(ClientRemoteRequest, WrittenAsJsonAndRefusedWhenTooLong)
{
    std::string json;
    ASSERT_TRUE(BuildClientRemoteRequest("192.168.1.20", 4, json));
    EXPECT_EQ(R"({"CommandCode":14,"ip":"192.168.1.20","type":4})", json);
    // A quote cannot end the address early: the writer escapes it.
    ASSERT_TRUE(BuildClientRemoteRequest("1.2.3.4\",\"type\":9", 2, json));
    EXPECT_EQ(R"({"CommandCode":14,"ip":"1.2.3.4\",\"type\":9","type":2})", json);

    const std::string fits(kMaxClientRemoteRequest - std::string(R"({"CommandCode":14,"ip":"","type":3})").size(), 'a');
    EXPECT_TRUE(BuildClientRemoteRequest(fits, 3, json));
    EXPECT_EQ(kMaxClientRemoteRequest, json.size());
    EXPECT_FALSE(BuildClientRemoteRequest(fits + "a", 3, json));
    EXPECT_TRUE(json.empty());
}

TEST(ForwardedMessage, ParsedByCommandAndType)
{
    struct Case {
        const char* json;
        ForwardedParse result;
        int type;
        const char* code;
    };
    const Case cases[] = {
        {R"({"CommandCode":17,"type":4,"AuthCode":"abc"})", ForwardedParse::Ok, 4, "abc"},
        {R"({"CommandCode":17})", ForwardedParse::Ok, -1, ""},
        {R"({"CommandCode":17,"type":"4","AuthCode":5})", ForwardedParse::Ok, -1, ""},
        {R"({"CommandCode":14,"type":4})", ForwardedParse::OtherCommand, -1, ""},
        {R"({"CommandCode":"17"})", ForwardedParse::BadCommand, -1, ""},
        {R"({"type":4})", ForwardedParse::BadCommand, -1, ""},
        {R"([17])", ForwardedParse::BadJson, -1, ""},
        {R"({"CommandCode":17)", ForwardedParse::BadJson, -1, ""},
    };
    for (const Case& c : cases) {
        ForwardedRemoteCode answer;
        EXPECT_EQ(c.result, ParseForwardedMessage(c.json, answer)) << c.json;
        EXPECT_EQ(c.type, answer.type) << c.json;
        EXPECT_EQ(c.code, answer.authCode) << c.json;
    }
}
