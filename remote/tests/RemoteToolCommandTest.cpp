// The one check of every value that goes onto a remote tool's command line, and the viewer's
// argument texts built from checked values.
#include <gtest/gtest.h>

#include <string>

#include "RemoteToolCommand.h"
#include "TestLogSupport.h"

TEST(RemoteValueCheck, OnlyPrintableAsciiWithoutSpacesOrQuotesPasses)
{
    struct Case {
        std::string value;
        bool allowEmpty;
        bool passes;
    } cases[] = {
        {"SrvMachine01", false, true},
        {"p@ss#w0rd!$%&'()*+,-./:;<=>?[\\]^_`{|}~", false, true},
        {std::string(255, 'x'), false, true},
        {std::string(256, 'x'), false, false},
        {"", false, false},
        {"", true, true},
        {"two words", false, false},
        {"tab\tbed", false, false},
        {"quo\"te", false, false},
        {"line\rbreak", false, false},
        {"line\nfeed", false, false},
        {std::string("nul\0x", 5), false, false},
        {"bell\x07", false, false},
        {"del\x7f", false, false},
        {"\xd6\xd0\xce\xc4", false, false},  // GBK text
        {" -viewonly=no", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.passes, CheckRemoteValue("value", c.value, c.allowEmpty)) << c.value;
}

TEST(RemoteValueCheck, ARefusedValueIsLoggedByItsNameNeverItsText)
{
    const std::string secret = "Secret Pass42";
    int before = CountLogLines("[KQvnc]远程参数不合法[password]");
    EXPECT_FALSE(CheckRemoteValue("password", secret));
    EXPECT_EQ(before + 1, CountLogLines("[KQvnc]远程参数不合法[password]"));
    EXPECT_EQ(0, CountLogLines("Secret Pass42"));
}

TEST(ViewerArguments, DirectAndRelayTextsFromCheckedValues)
{
    std::string arguments;
    ASSERT_TRUE(DirectViewerArguments("192.168.1.2", "pa#ss", arguments));
    EXPECT_EQ("-host=192.168.1.2 -password=pa#ss -scale=auto -showwallpaper=yes -user8bit=no", arguments);
    ASSERT_TRUE(RelayViewerArguments("10.0.0.8", "pa#ss", "MC01", true, arguments));
    EXPECT_EQ("-host=10.0.0.8:12590 -password=pa#ss -machinecode=MC01 -scale=auto", arguments);
    ASSERT_TRUE(RelayViewerArguments("10.0.0.8", "pa#ss", "MC01", false, arguments));
    EXPECT_EQ("-host=10.0.0.8:12590 -password=pa#ss -machinecode=MC01", arguments);
}

TEST(ViewerArguments, AnyRefusedValueBuildsNothing)
{
    const std::string longPassword(256, 'p');
    struct Case {
        const char* host;
        const char* password;
        const char* machineCode;  // the direct text has none
    } cases[] = {
        {"", "pass1", "MC01"},  // a relay not resolved yet
        {"10.0.0.8 -x", "pass1", "MC01"},
        {"10.0.0.8", "pa ss", "MC01"},
        {"10.0.0.8", "pa\"ss", "MC01"},
        {"10.0.0.8", "", "MC01"},
        {"10.0.0.8", longPassword.c_str(), "MC01"},
    };
    for (const Case& c : cases) {
        std::string arguments = "old";
        EXPECT_FALSE(RelayViewerArguments(c.host, c.password, c.machineCode, true, arguments)) << c.host;
        EXPECT_EQ("", arguments);
        arguments = "old";
        EXPECT_FALSE(DirectViewerArguments(c.host, c.password, arguments)) << c.host;
        EXPECT_EQ("", arguments);
    }
    std::string arguments;
    for (const char* machineCode : {"", "MC\x01", "M C"})
        EXPECT_FALSE(RelayViewerArguments("10.0.0.8", "pass1", machineCode, true, arguments)) << machineCode;
}
