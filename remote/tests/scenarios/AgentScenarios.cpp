// Run by tests/netbar_agent_test.py against the stand-in agents, which answer by gid and
// record every command they received.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <vector>

#include "NetbarAgent.h"

namespace {

const char* const kAgentIp = "127.0.0.1";

class HeldPort {
public:
    explicit HeldPort(int port) : m_socket(socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<u_short>(port));
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        EXPECT_EQ(0, bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof(local))) << port;
    }
    ~HeldPort() { closesocket(m_socket); }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;

private:
    SOCKET m_socket;
};

} // namespace

TEST(AgentCommand, AnswersDecideReachability)
{
    struct Case {
        int type;
        const char* gid;
        const char* serverCode;
        bool reachable;
    } cases[] = {
        {2, "reach-enc", "SRV-2", true},
        {3, "reach-enc", "", true},
        {3, "reach-plain", "", true},
        {2, "wrong-code", "SRV-2", false},
        {2, "result-0", "SRV-2", false},
        {2, "result-text", "SRV-2", false},
        {3, "not-json", "", false},
        {3, "bad-cipher", "", false},
        {2, "silent", "SRV-2", false},
        {2, "other-port", "SRV-2", false},
        {3, "q\"uote", "", true},             // the quote stays inside the gid
        {2, "\",\"Type\":9,\"x\":\"", "SRV\"2", true},
    };
    for (const Case& c : cases) {
        DWORD start = GetTickCount();
        EXPECT_EQ(c.reachable, SendNetbarServerCommand(kAgentIp, c.type, c.serverCode, c.gid)) << c.gid;
        DWORD took = GetTickCount() - start;
        EXPECT_GE(took, 195u) << c.gid;
        EXPECT_LT(took, 1000u) << c.gid;
    }
}

TEST(AgentCommand, LateAnswerIsNotSeen)
{
    EXPECT_FALSE(SendNetbarServerCommand(kAgentIp, 2, "SRV-2", "late"));
    Sleep(500); // the late answer reaches a closed port, not the next test's socket
}

TEST(AgentCommand, OtherTypesSendNothing)
{
    for (int type : {0, 1, 4, -1}) {
        DWORD start = GetTickCount();
        EXPECT_FALSE(SendNetbarServerCommand(kAgentIp, type, "SRV-2", "type-" + std::to_string(type)));
        EXPECT_LT(GetTickCount() - start, 100u) << type;
    }
}

TEST(AgentCommand, AnAddressThatIsNoPlainDottedIpv4SendsNothing)
{
    // The socket's address parser would read several of these as some address.
    for (const char* ip : {"127.0.0.1 -x", "127.0.0.1x", " 127.0.0.1", "127.000.0.1", "0127.0.0.1", "127.0.0.1.",
                           "127.0.0.1.9", "127.0.1", "127.0.0.256", "127..0.1", ""}) {
        DWORD start = GetTickCount();
        EXPECT_FALSE(SendNetbarServerCommand(ip, 3, "", "not-dotted")) << ip;
        EXPECT_LT(GetTickCount() - start, 100u) << ip;
    }
    EXPECT_TRUE(SendNetbarServerCommand("127.0.0.1", 3, "", "reach-dotted"));
}

TEST(AgentCommand, TakenLocalPortsMoveToTheNextOrFail)
{
    {
        HeldPort a(13007), b(13008);
        EXPECT_TRUE(SendNetbarServerCommand(kAgentIp, 2, "SRV-2", "from-13009"));
    }
    std::vector<std::unique_ptr<HeldPort>> all;
    for (int port = 13007; port <= 13011; ++port)
        all.push_back(std::make_unique<HeldPort>(port));
    EXPECT_FALSE(SendNetbarServerCommand(kAgentIp, 2, "SRV-2", "no-port"));
}
