#include <gtest/gtest.h>

#include <windows.h>

#include "NetbarAgent.h"
#include "StartupContext.h"

// The test settings name a relay host that never resolves and a default relay address.
TEST(RelayHostTest, UnresolvableRelayGivesTheDefaultAfterFiveLookUps)
{
    EXPECT_EQ("", GetRemoteServerIp()) << "empty until the resolver has stored an address";
    DWORD start = GetTickCount();
    EXPECT_EQ("127.0.0.8", ResolveRelayHost());
    DWORD took = GetTickCount() - start;
    EXPECT_GE(took, 11900u) << "four pauses of 3000 ms";
    EXPECT_LT(took, 16000u);
    EXPECT_EQ("127.0.0.8", GetRemoteServerIp());
}
