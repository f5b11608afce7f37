// Every test program of the remote library starts Winsock 1.1 as the console does.
#include <winsock2.h>

#include <gtest/gtest.h>

namespace {

class WinsockEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(1, 1), &data));
    }
    void TearDown() override { WSACleanup(); }
};

const auto* const s_winsock = ::testing::AddGlobalTestEnvironment(new WinsockEnvironment);

} // namespace
