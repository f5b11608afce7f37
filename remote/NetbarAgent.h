#pragma once
// The direct question to a netbar machine's agent, and the relay host the launchers fall back to.
#include <string>

// "Type" of the command: which agent is asked.
const int kServerAgentType = 2;
const int kClientAgentType = 3;
const int kServerAgentPort = 13001;
const int kClientAgentPort = 13101;
const int kAgentCommandLocalPort = 13007;

// True when text is a plain dotted IPv4 address: four decimal numbers up to 255 without leading
// zeros, nothing else.
bool IsDottedIpv4(const std::string& text);

// True when the agent at ip (type 2: a netbar server, type 3: a client machine) answered that
// it can be reached directly. Any other type, or an ip that is no plain dotted IPv4 address,
// sends nothing.
bool SendNetbarServerCommand(const std::string& ip, int type, std::string serverCode, std::string gid);

// Looks up the relay host (or takes the configured default), stores it for GetRemoteServerIp
// and returns it.
std::string ResolveRelayHost();
