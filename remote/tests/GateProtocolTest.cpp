#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "GateAddress.h"
#include "GateCipher.h"
#include "GateProtocol.h"
#include "HostLookup.h"

namespace {

uint32_t FieldAt(const std::vector<unsigned char>& payload, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, payload.data() + offset, sizeof(value));
    return value;
}

std::string BytesAt(const std::vector<unsigned char>& payload, size_t offset, size_t count)
{
    return std::string(reinterpret_cast<const char*>(payload.data()) + offset, count);
}

} // namespace

TEST(GateCipherTest, RoundTripKeepsEveryLengthUpTo999)
{
    for (int length = 0; length <= kGateLargestPayload; ++length) {
        std::string key = MakeGateKey();
        std::vector<unsigned char> plain(length);
        for (int i = 0; i < length; ++i)
            plain[i] = static_cast<unsigned char>((i * 7 + length) & 0xFF);
        std::vector<unsigned char> data = plain;
        ApplyGateCipher(data.data(), length, key.c_str());
        if (length >= 8) {
            EXPECT_NE(plain, data) << length;
        }
        ApplyGateCipher(data.data(), length, key.c_str());
        ASSERT_EQ(plain, data) << length;
    }
}

TEST(GateCipherTest, KeysAreEightDigitsAndChangeTheCipherText)
{
    std::set<std::string> keys;
    for (int i = 0; i < 50; ++i) {
        std::string key = MakeGateKey();
        ASSERT_EQ(8u, key.size());
        EXPECT_EQ(std::string::npos, key.find_first_not_of("123456789")) << key;
        keys.insert(key);
    }
    EXPECT_GT(keys.size(), 45u) << "a fresh key for every datagram";

    std::vector<unsigned char> a(64, 'p'), b(64, 'p');
    ApplyGateCipher(a.data(), 64, "11111111");
    ApplyGateCipher(b.data(), 64, "11111112");
    EXPECT_NE(a, b);
}

TEST(GateProtocolTest, ViewRequestIs59BytesWithTheServerCodeAtOffset8)
{
    struct Case {
        std::string code;
        std::string field;
    } cases[] = {
        {"", std::string(17, '\0')},
        {"S1", "S1" + std::string(15, '\0')},
        {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ"},
        {"ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQ"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> request = MakeViewRequest(c.code);
        ASSERT_EQ(59u, request.size());
        EXPECT_EQ(59u, FieldAt(request, 0));
        EXPECT_EQ(259u, FieldAt(request, 4));
        EXPECT_EQ(c.field, BytesAt(request, 8, 17)) << c.code;
        EXPECT_EQ(std::string(34, '\0'), BytesAt(request, 25, 34)) << c.code;
    }
}

TEST(GateProtocolTest, ForwardCommandCarriesTheJsonAfterByte35)
{
    const std::string json = "{\"CommandCode\":14,\"ip\":\"10.0.0.5\",\"type\":2}";
    std::vector<unsigned char> packet = MakeForwardCommand("SERVER-1", json);
    ASSERT_EQ(json.size() + 36, packet.size());
    EXPECT_EQ(36u, FieldAt(packet, 0)) << "the gate expects 36 whatever the JSON's length";
    EXPECT_EQ(260u, FieldAt(packet, 4));
    EXPECT_EQ("SERVER-1" + std::string(9, '\0'), BytesAt(packet, 8, 17));
    EXPECT_EQ(0, packet[25]);
    EXPECT_EQ(1u, FieldAt(packet, 26));
    EXPECT_EQ(std::string(5, '\0'), BytesAt(packet, 30, 5));
    EXPECT_EQ(json, BytesAt(packet, 35, json.size()));
    EXPECT_EQ(0, packet.back());
}

TEST(GateAddressTest, MaskHidesTheDefaultGateAndTheFirstPart)
{
    struct Case {
        const char* address;
        const char* masked;
    } cases[] = {
        {"127.0.0.9", "*.*.*.*"}, // the default gate address of the test settings
        {"10.20.30.40", "*.20.30.40"},
        {"1.2", "*.2"},
        {"gate", "gate"},
        {"", ""},
        {".5", "*.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.masked, MaskGateAddress(c.address)) << c.address;
}

TEST(GateAddressTest, LookUpGivesTheAddressOrTheFallback)
{
    struct Case {
        const char* host;
        const char* address;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"localhost", "127.0.0.1"},
        {"", "127.0.0.9"},               // no name configured
        {"gate..invalid", "127.0.0.9"},  // refused by the resolver without a query
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.address, ResolveHostOr(c.host, "127.0.0.9", 10)) << c.host;
    EXPECT_EQ("127.0.0.1", ResolveGateAddress());
}

TEST(GateAddressTest, LookUpsStopPausingWhenTold)
{
    HANDLE stop = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    DWORD start = GetTickCount();
    EXPECT_EQ("127.0.0.9", ResolveHostOr("gate..invalid", "127.0.0.9", 3000, stop));
    EXPECT_LT(GetTickCount() - start, 1000u) << "four pauses of 3000 ms";
    CloseHandle(stop);
}
