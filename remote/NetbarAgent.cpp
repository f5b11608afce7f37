#include "NetbarAgent.h"

#include <winsock2.h>
#include <windows.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "GateProtocol.h"
#include "HostLookup.h"
#include "JsonAccess.h"
#include "ProcessWide.h"
#include "Settings.h"
#include "UdpSocket.h"

namespace {

const int kCommandCopies = 3;
const DWORD kAnswerWaitMs = 200;
const int kAnswerReceiveTimeoutMs = 10;
const int kReachableResult = 1;

int AgentPortFor(int type)
{
    switch (type) {
    case 2:
        return kServerAgentPort;
    case 3:
        return kClientAgentPort;
    default:
        return 0;
    }
}

bool SaysReachable(const std::string& answer)
{
    rapidjson::Document document;
    document.Parse(answer.c_str());
    return !document.HasParseError() && GetJsonInt(document, "CommandCode") == CmdProbeDirect &&
           GetJsonInt(document, "result") == kReachableResult;
}

// {"CommandCode":3,"NetBarGid":...,"ServerCode":...,"Type":...}, escaped by the writer.
std::string MakeAgentCommand(int type, const std::string& serverCode, const std::string& gid)
{
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    writer.StartObject();
    writer.Key("CommandCode");
    writer.Int(CmdProbeDirect);
    writer.Key("NetBarGid");
    writer.String(gid.data(), static_cast<rapidjson::SizeType>(gid.size()));
    writer.Key("ServerCode");
    writer.String(serverCode.data(), static_cast<rapidjson::SizeType>(serverCode.size()));
    writer.Key("Type");
    writer.Int(type);
    writer.EndObject();
    return text.GetString();
}

} // namespace

bool IsDottedIpv4(const std::string& text)
{
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && (at >= text.size() || text[at++] != '.'))
            return false;
        const size_t start = at;
        int value = 0;
        while (at < text.size() && at - start < 3 && text[at] >= '0' && text[at] <= '9')
            value = value * 10 + (text[at++] - '0');
        // A leading zero reads as octal to some parsers and as decimal to others.
        const size_t digits = at - start;
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0'))
            return false;
    }
    return at == text.size();
}

bool SendNetbarServerCommand(const std::string& ip, int type, std::string serverCode, std::string gid)
{
    int agentPort = AgentPortFor(type);
    // The socket's address parser would stop at the first character it cannot take.
    if (agentPort == 0 || !IsDottedIpv4(ip))
        return false;
    CUdpSocket socket;
    socket.Open(kAgentCommandLocalPort, kAnswerReceiveTimeoutMs);
    std::string command = MakeAgentCommand(type, serverCode, gid);
    for (int i = 0; i < kCommandCopies; ++i)
        socket.SendEncrypted(ip, agentPort, command);
    Sleep(kAnswerWaitMs);
    UdpPacket answer = socket.ReceiveEncrypted();
    if (answer.length <= 0 || answer.senderAddress != ip || answer.senderPort != agentPort)
        return false;
    return SaysReachable(answer.text);
}

std::string ResolveRelayHost()
{
    std::string relay = ResolveHostOr(GetSettings().relayHost, GetSettings().relayIp);
    g_startupContext.SetRemoteServerIp(relay);
    return relay;
}
