#pragma once
// Packet types, command codes and payload layouts of the gate protocol.
#include <cstdint>
#include <string>
#include <vector>

enum GatePacketType : uint32_t {
    GatePacketIgnored = 256,
    GatePacketHolePunch = 258,
    GatePacketPerformance = 259,
    GatePacketForward = 260,
};

// "CommandCode" of the JSON commands.
enum GateCommandCode {
    CmdProbeDirect = 3,
    CmdRequestClientRemote = 14,
    CmdRemoteCodeReply = 17,
    CmdSessionToken = 31,
};

#pragma pack(push, 1)
// Start of every payload, little-endian.
struct GatePacketHeader {
    uint32_t length;
    uint32_t type;
    char serverCode[17]; // zero-padded, not always zero-terminated
    char reserved;
};
#pragma pack(pop)
static_assert(sizeof(GatePacketHeader) == 26, "the gate reads a 26-byte header");

const int kGateHeaderSize = sizeof(GatePacketHeader);
// A packet carries this many bytes of a server code; longer codes are cut.
const size_t kGateServerCodeSize = sizeof(GatePacketHeader::serverCode);
const int kGateStatusOffset = 26;       // 259 data and 258: 1 = success
const int kGateFragmentOffset = 27;     // 259 data: chart fragment
const int kGateHolePunchAddressOffset = 27;
const int kGateForwardFlagOffset = 30;  // 260 from the gate: non-zero when valid
const int kGateForwardJsonOffset = 35;
const int kGateViewRequestSize = 59;
const int kGateLargestPayload = 999;

// The 59-byte performance view request.
std::vector<unsigned char> MakeViewRequest(const std::string& serverCode);
// A 260 command carrying json: length field 36, JSON from byte 35, one zero byte after it.
std::vector<unsigned char> MakeForwardCommand(const std::string& serverCode, const std::string& json);
