#include "GateProtocol.h"

#include <algorithm>
#include <cstring>

namespace {

const uint32_t kForwardLengthField = 36;
const uint32_t kForwardMarker = 1;
const int kForwardMarkerOffset = 26;

void WriteHeader(std::vector<unsigned char>& payload, uint32_t length, GatePacketType type,
                 const std::string& serverCode)
{
    GatePacketHeader header = {};
    header.length = length;
    header.type = type;
    std::memcpy(header.serverCode, serverCode.data(), std::min(serverCode.size(), sizeof(header.serverCode)));
    std::memcpy(payload.data(), &header, sizeof(header));
}

} // namespace

std::vector<unsigned char> MakeViewRequest(const std::string& serverCode)
{
    std::vector<unsigned char> payload(kGateViewRequestSize, 0);
    WriteHeader(payload, kGateViewRequestSize, GatePacketPerformance, serverCode);
    return payload;
}

std::vector<unsigned char> MakeForwardCommand(const std::string& serverCode, const std::string& json)
{
    std::vector<unsigned char> payload(kGateForwardJsonOffset + json.size() + 1, 0);
    WriteHeader(payload, kForwardLengthField, GatePacketForward, serverCode);
    std::memcpy(payload.data() + kForwardMarkerOffset, &kForwardMarker, sizeof(kForwardMarker));
    std::memcpy(payload.data() + kGateForwardJsonOffset, json.data(), json.size());
    return payload;
}
