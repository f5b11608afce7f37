// Gate datagrams received and dispatched per second: the gate client's receiver thread handing
// performance packets to a counting owner, against a bare recvfrom loop on its own socket. The
// stand-in gate bench/gate_sender.py, a process of its own on the gate's address 127.0.0.1:12334
// (settings.ini beside this program names it), blasts both in turn faster than either takes.
// Nobody answers the registration probes, so the client takes the wildcard address at the end
// of its registration, as it does where the gate does not echo.
//   GateBench [rounds]
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "TXLRequestGataServer.h"

namespace {

const int kDefaultRounds = 5;
const int kBlastMs = 2000;
const DWORD kRegistrationWaitMs = 60000;
// The receivers are done once nothing arrived for this long.
const DWORD kQuietMs = 300;
const double kTargetRatio = 0.5;

int64_t Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double Seconds(int64_t ticks)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
}

// Arrivals of one round: how many, and when the first and the last came.
class ArrivalCount {
public:
    void Reset()
    {
        m_count = 0;
        m_first = 0;
        m_last = 0;
    }
    void Arrived()
    {
        const int64_t now = Now();
        if (m_count.fetch_add(1) == 0)
            m_first = now;
        m_last = now;
    }
    int Count() const { return m_count; }
    // Datagrams per second between the first arrival and the last.
    double Rate() const
    {
        const int count = m_count;
        const int64_t span = m_last - m_first;
        return count > 1 && span > 0 ? (count - 1) / Seconds(span) : 0.0;
    }
    // Waits until nothing arrived for kQuietMs.
    void WaitUntilQuiet() const
    {
        int seen = -1;
        while (seen != m_count) {
            seen = m_count;
            Sleep(kQuietMs);
        }
    }

private:
    std::atomic<int> m_count{0};
    std::atomic<int64_t> m_first{0};
    std::atomic<int64_t> m_last{0};
};

class CountingOwner : public CHandleGateServerBase {
public:
    explicit CountingOwner(ArrivalCount& arrivals) : m_arrivals(arrivals) {}
    bool OnTick() override { return false; }
    bool OnPerformanceData(const char*) override { return false; }
    bool OnHolePunch(const unsigned char*) override { return false; }
    bool OnPerformancePacket(const UdpPacket*) override
    {
        m_arrivals.Arrived();
        return true;
    }
    bool OnIgnoredPacket(const UdpPacket*) override { return false; }
    bool OnForwardedMessage(const UdpPacket*) override { return false; }
    void OnGateAddress(const std::string&) override {}

private:
    ArrivalCount& m_arrivals;
};

sockaddr_in Loopback(int port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Tells the stand-in gate (bench/gate_sender.py) on 127.0.0.1:12334 to blast performance data.
class GateCommander {
public:
    GateCommander() : m_socket(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP))
    {
        DWORD timeoutMs = kAnswerWaitMs;
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof(timeoutMs));
    }
    ~GateCommander() { closesocket(m_socket); }
    GateCommander(const GateCommander&) = delete;
    GateCommander& operator=(const GateCommander&) = delete;

    // Datagrams sent to 127.0.0.1:port over ms milliseconds; -1 when the gate did not answer.
    int Blast(int port, int ms)
    {
        const std::string command = "blast " + std::to_string(port) + " " + std::to_string(ms);
        const sockaddr_in gate = Loopback(CUdpSocket::kGatePort);
        sendto(m_socket, command.data(), static_cast<int>(command.size()), 0,
               reinterpret_cast<const sockaddr*>(&gate), sizeof(gate));
        char answer[64] = {};
        const int length = recv(m_socket, answer, sizeof(answer) - 1, 0);
        int sent = -1;
        if (length <= 0 || std::sscanf(answer, "done %d", &sent) != 1)
            return -1;
        return sent;
    }

private:
    static const DWORD kAnswerWaitMs = 15000;
    SOCKET m_socket;
};

// The floor: a blocking recvfrom loop on its own socket, counting what comes.
class BareReceiver {
public:
    explicit BareReceiver(ArrivalCount& arrivals)
        : m_arrivals(arrivals), m_socket(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP))
    {
        sockaddr_in address = Loopback(0);
        int length = sizeof(address);
        DWORD timeoutMs = 1000;
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof(timeoutMs));
        if (bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Loop(); });
    }
    ~BareReceiver()
    {
        m_stop = true;
        m_thread.join();
        closesocket(m_socket);
    }
    BareReceiver(const BareReceiver&) = delete;
    BareReceiver& operator=(const BareReceiver&) = delete;

    int Port() const { return m_port; }

private:
    void Loop()
    {
        char buffer[UdpPacket::kCapacity];
        while (!m_stop) {
            sockaddr_in from = {};
            int fromLength = sizeof(from);
            if (recvfrom(m_socket, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &fromLength) > 0)
                m_arrivals.Arrived();
        }
    }

    ArrivalCount& m_arrivals;
    SOCKET m_socket;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The port the gate client's receiver ended its registration on, found by a short blast at
// each of its ports until the owner counts a packet; 0 when it never did.
int FindClientPort(GateCommander& gate, ArrivalCount& arrivals)
{
    const ULONGLONG end = GetTickCount64() + kRegistrationWaitMs;
    while (GetTickCount64() < end) {
        for (int i = 0; i < CUdpSocket::kPortTries; ++i) {
            const int port = CUdpSocket::kFirstGateLocalPort + i;
            if (gate.Blast(port, 1) < 0)
                return 0;
            Sleep(100);
            if (arrivals.Count() > 0)
                return port;
        }
        Sleep(500);
    }
    return 0;
}

// Datagrams per second the receiver took while the gate blasted; sent counts what went out.
double RunRound(GateCommander& gate, ArrivalCount& arrivals, int port, int blastMs, int& sent)
{
    arrivals.Reset();
    sent = gate.Blast(port, blastMs);
    arrivals.WaitUntilQuiet();
    return sent > 0 ? arrivals.Rate() : 0.0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    GateCommander gate;
    ArrivalCount clientArrivals;
    CountingOwner owner(clientArrivals);
    CTXLRequestGataServer client;
    client.SetHandler(&owner);
    client.StartReceiveThread();
    const int clientPort = FindClientPort(gate, clientArrivals);
    if (!clientPort) {
        std::printf("the gate client never received a packet from the stand-in gate\n");
        return 1;
    }
    ArrivalCount bareArrivals;
    BareReceiver bare(bareArrivals);

    std::vector<double> clientRates;
    std::vector<double> bareRates;
    int sent = 0;
    for (int round = 0; round < rounds; ++round) {
        clientRates.push_back(RunRound(gate, clientArrivals, clientPort, kBlastMs, sent));
        bareRates.push_back(RunRound(gate, bareArrivals, bare.Port(), kBlastMs, sent));
    }
    client.EndReceiver();

    const double clientRate = Median(clientRates);
    const double bareRate = Median(bareRates);
    const double ratio = bareRate > 0 ? clientRate / bareRate : 0.0;
    std::printf("gate datagrams received and dispatched  %9.0f /s   floor (bare recvfrom loop) %9.0f /s"
                "   ratio %.2f   target >= %.1f  %s\n",
                clientRate, bareRate, ratio, kTargetRatio, ratio >= kTargetRatio ? "ok" : "MISSED");
    std::printf("   %d blasts of %d ms at each in turn (the last one sent %d datagrams); medians\n", rounds,
                kBlastMs, sent);
    return 0;
}
