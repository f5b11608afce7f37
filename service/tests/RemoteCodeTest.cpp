#include <gtest/gtest.h>

#include "RemoteCode.h"

namespace {

// Made by the stand-in's own cipher under the test key: "XtId01#XtPw#01" and "TvId02#TvPw02".
const std::string kSealedXt = "LncCzDCsL91iEqL9rOXUJQ==";
const std::string kSealedTv = "Ro2wwDIEdMyxLVm+lv6tRQ==";

struct ParseCase {
    std::string remote;
    int kind;
    const char* id;
    const char* password;
    const char* relay;
};

} // namespace

TEST(RemoteCodeTest, ParseRemoteCodeReadsTheSelectedMember)
{
    const std::string both = R"({"TightVnc":"Mach01#pa#ss","RemoteServerIP":"relay.test","1":")" + kSealedXt +
                             R"(","2":")" + kSealedTv + R"("})";
    const ParseCase cases[] = {
        {both, RemoteCodeTightVnc, "Mach01", "pa#ss", "relay.test"},
        {both, RemoteCodeXt800, "XtId01", "XtPw#01", "relay.test"},
        {both, RemoteCodeTeamViewer, "TvId02", "TvPw02", "relay.test"},
        {both, 7, "", "", "relay.test"},
        {R"({"TightVnc":"Mach01#pw","RemoteServerIP":"relay.test"})", RemoteCodeXt800, "", "", "relay.test"},
        {R"({"TightVnc":"NoHashHere"})", RemoteCodeTightVnc, "", "", ""},
        {R"({"TightVnc":"#onlypw"})", RemoteCodeTightVnc, "", "onlypw", ""},
        {R"({"TightVnc":"onlyid#"})", RemoteCodeTightVnc, "onlyid", "", ""},
        {R"({"TightVnc":42,"RemoteServerIP":7})", RemoteCodeTightVnc, "", "", ""},
        // A code that is not enciphered, or enciphered under another key, gives nothing.
        {R"({"1":"XtId01#XtPw01"})", RemoteCodeXt800, "", "", ""},
        {R"({"2":"hkPKwfEGkWrl6bcMrqxirg=="})", RemoteCodeTeamViewer, "", "", ""},
        {R"(["TightVnc"])", RemoteCodeTightVnc, "", "", ""},
        {"null", RemoteCodeTightVnc, "", "", ""},
        {"not json", RemoteCodeTightVnc, "", "", ""},
        {"", RemoteCodeTightVnc, "", "", ""},
    };
    for (const ParseCase& c : cases) {
        std::string id = "old id", password = "old password", relay = "old relay";
        ParseRemoteCode(c.remote, id, c.kind, password, relay);
        EXPECT_EQ(c.id, id) << c.remote << " kind " << c.kind;
        EXPECT_EQ(c.password, password) << c.remote << " kind " << c.kind;
        EXPECT_EQ(c.relay, relay) << c.remote << " kind " << c.kind;
    }
}
