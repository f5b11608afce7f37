// The host, port and user name a page passes for Remote Desktop: the file carries any printable
// character of the code page (936 here), no control character, and nothing can add a line.
#include <gtest/gtest.h>

#include <string>

#include "RemoteDesktopSupport.h"
#include "TestLogSupport.h"

namespace {

std::string Target(const std::string& domain, const std::string& username, const std::string& port = "3389")
{
    return R"({"3389":{"domain":")" + domain + R"(","username":")" + username + R"(","port":")" + port + R"("}})";
}

std::string Repeated(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

} // namespace

TEST(RemoteDesktopTarget, ValuesTheFileCarriesComeInTheCodePage)
{
    struct Case {
        std::string json;      // UTF-8, as the service seals it
        std::string username;  // as the file holds it: GBK
    };
    const Case cases[] = {
        {Target("10.1.2.3", "admin"), "admin"},
        {Target("10.1.2.3", u8"管理员"), "管理员"},
        {Target("10.1.2.3", u8"Jean Dupont-Lée"), "Jean Dupont-Lée"},
        {Target("10.1.2.3", R"(ad\"min's)"), "ad\"min's"},
        {Target("10.1.2.3", ""), ""},
        {Target("10.1.2.3", Repeated(u8"管", 255)), Repeated("管", 255)},
    };
    for (const Case& c : cases) {
        RemoteDesktopTarget target;
        ASSERT_TRUE(ReadSealedTarget(c.json, target)) << c.json;
        EXPECT_EQ("10.1.2.3", target.domain);
        EXPECT_EQ("3389", target.port);
        EXPECT_EQ(c.username, target.username) << c.json;
    }
}

TEST(RemoteDesktopTarget, ValuesThatWouldBreakALineOrLoseACharacterAreRefused)
{
    const std::string refused[] = {
        Target("", "admin"),
        Target("10.1.2.3", "admin", ""),
        Target("10.1.2.3", R"(admin\r\npassword 51:b:1)"),
        Target("10.1.2.3\\n", "admin"),
        Target("10.1.2.3", "admin", "33\\t89"),
        Target("10.1.2.3", "ad\\u0007min"),
        Target("10.1.2.3", "ad\\u007Fmin"),
        Target("10.1.2.3", "ad\\u0085min"),  // NEL, a C1 control character
        Target("10.1.2.3", "ad\\u2028min"),  // line separator
        Target("10.1.2.3", u8"\u0E2A\u0E21\u0E0A\u0E32\u0E22"),  // Thai: no form in code page 936
        Target("10.1.2.3", "ad\xFFmin"),  // no UTF-8
        Target("10.1.2.3", Repeated(u8"管", 256)),
        R"({"3389":null})",
        R"({"other":{}})",
        "not json",
    };
    for (const std::string& json : refused) {
        RemoteDesktopTarget target;
        EXPECT_FALSE(ReadSealedTarget(json, target)) << json;
    }
}

TEST(RemoteDesktopTarget, ARefusedValueIsLoggedByItsName)
{
    const int before = CountLogLines("[KQvnc]远程参数不合法[username]");
    RemoteDesktopTarget target;
    EXPECT_FALSE(ReadSealedTarget(Target("10.1.2.3", "Secret\\tName"), target));
    EXPECT_EQ(before + 1, CountLogLines("[KQvnc]远程参数不合法[username]"));
    EXPECT_EQ(0, CountLogLines("Secret"));
}
