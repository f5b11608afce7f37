// The texts of page commands: the answers the page parses and the statistics records a page hands
// over.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include "PageCommandAnswers.h"
#include "PageStatisticsRecord.h"
#include "TextConvert.h"

namespace {

// The answer as the page gets it: ANSI to UTF-16 on the way, parsed there.
rapidjson::Document AsThePageParsesIt(const std::string& answer)
{
    // rapidjson reads UTF-8, so the UTF-16 text the page would hold is converted once more before
    // parsing.
    std::wstring wide;
    // EXPECT, not ASSERT: a fatal assertion returns without a value and does not compile in a
    // function that returns a document.
    EXPECT_TRUE(AnsiToWide(answer, wide));
    std::string utf8;
    WideToUtf8(wide, utf8);
    rapidjson::Document page;
    page.Parse(utf8.c_str());
    EXPECT_FALSE(page.HasParseError()) << answer;
    return page;
}

std::string Utf8(const std::string& ansi)
{
    std::string utf8;
    AnsiToUtf8(utf8, ansi);
    return utf8;
}

}  // namespace

// Whole texts are compared, so a reordered member fails too. The info member is two parts joined
// by one space even when one is empty: "I1" and "" give "I1 ", while "" and the failure text give
// a leading space.
TEST(PageCommandAnswers, MembersInTheOrderThePagesRead)
{
    EXPECT_EQ("{\"fn\":\"callRemoteSuccess\",\"pars\":{\"status\":\"success\",\"message\":\"操作成功\",\"data\":"
              "{\"gid\":\"1001\",\"logoData\":{\"gid\":\"1001\",\"netBarName\":\"一号\",\"info\":\"I1 \"}}}}",
              RemoteAnswer(true, "1001", "一号", "I1", ""));
    EXPECT_EQ("{\"fn\":\"callRemoteSuccess\",\"pars\":{\"status\":\"fail\",\"message\":\"操作失败\",\"data\":"
              "{\"gid\":\"\",\"logoData\":{\"gid\":\"\",\"netBarName\":\"\",\"info\":\" 操作失败\"}}}}",
              RemoteAnswer(false, "", "", "", "操作失败"));
    EXPECT_EQ("{\"pars\":{\"sys\":\"Windows 7\",\"mac\":\"00-11\",\"ver\":\"2.1.8.8\",\"pcname\":\"PC\"},"
              "\"taskId\":\"7\"}",
              SysInfoAnswer("Windows 7", "00-11", "2.1.8.8", "PC", "7"));
}

TEST(PageCommandAnswers, HostileValuesStayInsideTheirStrings)
{
    // Quotes, backslashes and control characters; a character whose second byte in the ANSI code
    // page is a backslash; a name far past the old 1023-character buffer.
    const std::string values[] = {"a\"b", "x\\", "\",\"status\":\"success", "c\r\n\t\x01", "禱網吧 淺",
                                  std::string(5000, 'N') + "end"};
    for (const std::string& value : values) {
        // One value fills every text slot at once, which is why info must read back as the value,
        // a space and the value again.
        rapidjson::Document remote = AsThePageParsesIt(RemoteAnswer(false, value, value, value, value));
        ASSERT_TRUE(remote.IsObject());
        const rapidjson::Value& pars = remote["pars"];
        // Unescaped, the third value would end its string early and bring a status member of its
        // own; the member counts below would show such an addition.
        EXPECT_STREQ("fail", pars["status"].GetString());
        EXPECT_EQ(Utf8(value), pars["data"]["gid"].GetString());
        EXPECT_EQ(Utf8(value), pars["data"]["logoData"]["netBarName"].GetString());
        EXPECT_EQ(Utf8(value + " " + value), pars["data"]["logoData"]["info"].GetString());
        EXPECT_EQ(2u, pars["data"].MemberCount());

        rapidjson::Document info = AsThePageParsesIt(SysInfoAnswer(value, value, "2.1.8.8", value, value));
        ASSERT_TRUE(info.IsObject());
        EXPECT_EQ(Utf8(value), info["taskId"].GetString());
        EXPECT_EQ(Utf8(value), info["pars"]["pcname"].GetString());
        EXPECT_EQ(4u, info["pars"].MemberCount());
    }
}

// The first "=" parts name from value, so in v=a=b the second one is encoded as %3D. Escapes that
// are already complete stay (%E7%BD%91), while a lone percent sign becomes %25. Names are not
// encoded: a space or a Chinese character in one refuses the whole record.
TEST(PageStatisticsRecords, PlainNamesAndEncodedValues)
{
    struct Case {
        std::string page;
        const char* record;  // null: refused
    };
    const Case cases[] = {
        {"mq=tarvo_page&data=page=Dashboard&time=12", "mq=tarvo_page&data=page=Dashboard&time=12"},
        {"mq=tarvo_page&data=name=a b&x=", "mq=tarvo_page&data=name=a%20b&x="},
        {"mq=q&data=v=已编码%E7%BD%91&w=50%", "mq=q&data=v=%E5%B7%B2%E7%BC%96%E7%A0%81%E7%BD%91&w=50%25"},
        {"mq=q&data=v=a=b#c?d/e", "mq=q&data=v=a%3Db%23c%3Fd%2Fe"},
        {"mq=q&data=v=\r\nHost: x", "mq=q&data=v=%0D%0AHost%3A%20x"},
        {"", nullptr},
        {"mq=&data=a=1", nullptr},
        {"mq=../q&data=a=1", nullptr},
        {"mq=q x&data=a=1", nullptr},
        {"opt=put&mq=q&data=a=1", nullptr},
        {"mq=q", nullptr},
        {"mq=q&data=", nullptr},
        {"mq=q&data=a=1&", nullptr},
        {"mq=q&data=a b=1", nullptr},
        {"mq=q&data=a=1&b", nullptr},
        {"mq=q&data=页面=1", nullptr},
        {"mq=q&data=a=" + std::string(kMaxPageRecordLength, 'x'), nullptr},
    };
    for (const Case& c : cases) {
        // Starts with text in it so that a refusal which leaves the output untouched is noticed: a
        // refused record must come back empty.
        std::string record = "stale";
        EXPECT_EQ(c.record != nullptr, PageStatisticsRecord(c.page, record)) << c.page;
        EXPECT_EQ(c.record ? c.record : "", record) << c.page;
    }
}
