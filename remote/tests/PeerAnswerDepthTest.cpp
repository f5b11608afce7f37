// Every parse of what a peer sends is bounded: an answer that would be taken as it is, but nests
// far deeper than any answer does, is refused, and the thread that read it lives on.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <functional>
#include <string>
#include <thread>

#include "JsonAccess.h"
#include "NetbarAgent.h"
#include "RemoteCode.h"
#include "RemoteDesktopSupport.h"
#include "WebApiAnswer.h"

namespace {

// One datagram holds at most 8191 bytes: an agent's answer cannot nest deeper than this.
const unsigned kDatagramDepth = 4000;
const unsigned kDeep = 30000;

std::string Nested(unsigned depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

bool WebAnswerTaken(const std::string& json)
{
    return WebApiAnswer(SealedForPage(json)).IsObject();
}

bool RemoteCodeTaken(const std::string& json)
{
    std::string id, password, relay;
    ParseRemoteCode(json, id, RemoteCodeTightVnc, password, relay);
    return !id.empty();
}

bool RemoteDesktopTargetTaken(const std::string& json)
{
    RemoteDesktopTarget target;
    return ReadSealedTarget(json, target);
}

// A stand-in server agent on 127.0.0.1 that answers the first command it gets with json.
bool AgentAnswerTaken(const std::string& json)
{
    SOCKET agent = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(kServerAgentPort);
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, bind(agent, reinterpret_cast<sockaddr*>(&local), sizeof(local)));
    const DWORD waitMs = 3000;
    setsockopt(agent, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&waitMs), sizeof(waitMs));
    std::thread answering([agent, json] {
        char command[8192];
        sockaddr_in from = {};
        int fromLength = sizeof(from);
        if (recvfrom(agent, command, sizeof(command), 0, reinterpret_cast<sockaddr*>(&from), &fromLength) > 0) {
            const std::string answer = "###" + json;
            sendto(agent, answer.data(), static_cast<int>(answer.size()), 0, reinterpret_cast<sockaddr*>(&from),
                   fromLength);
        }
    });
    const bool reachable = SendNetbarServerCommand("127.0.0.1", kServerAgentType, "SRV-1", "1001");
    answering.join();
    closesocket(agent);
    return reachable;
}

}  // namespace

TEST(PeerAnswerDepth, EveryEntryPointRefusesADeepAnswerAndTakesAShallowOne)
{
    struct Case {
        const char* entryPoint;
        std::function<bool(const std::string&)> taken;
        std::string before;  // the answer, up to the nested member's value
        unsigned deep;
    };
    const Case cases[] = {
        {"web-service answer", WebAnswerTaken, R"({"status":200,"data":{},"x":)", kDeep},
        {"remote code", RemoteCodeTaken, R"({"TightVnc":"M1#pw","x":)", kDeep},
        {"Remote Desktop target", RemoteDesktopTargetTaken,
         R"({"3389":{"domain":"10.1.2.3","username":"admin","port":"3389"},"x":)", kDeep},
        {"netbar-agent answer", AgentAnswerTaken, R"({"CommandCode":3,"result":1,"x":)", kDatagramDepth},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.taken(c.before + Nested(kMaxJsonDepth - 1) + "}")) << c.entryPoint;
        EXPECT_FALSE(c.taken(c.before + Nested(kMaxJsonDepth) + "}")) << c.entryPoint;
        EXPECT_FALSE(c.taken(c.before + Nested(c.deep) + "}")) << c.entryPoint;
    }
}
