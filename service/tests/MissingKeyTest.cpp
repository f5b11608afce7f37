#include "Settings.h"
#include "StandInService.h"
#include "WebApiClient.h"

// Run by the driver from an installation whose settings.ini has no SharedKey.
TEST(MissingKeyTest, NothingIsPostedWithoutTheSharedKey)
{
    ASSERT_EQ("", GetSharedKey());
    ResetStandIn();
    int num = -1;
    EXPECT_FALSE(GetWebApiClient().GetLogNum(num));
    std::string errorText;
    EXPECT_EQ(WebApiNoAnswer, GetWebApiClient().SingleLogin("13800000000", "NoKeyPassword1", errorText));
    EXPECT_EQ("登录失败,请检查网络是否通畅", errorText);
    EXPECT_TRUE(RecordedRequests("clientapi/log/num").empty());
    EXPECT_TRUE(RecordedRequests("clientapi/singlelogin").empty());
}
