// Every object here is a static of this one file, because the order of static initialisation across
// files is not defined: each object is built in the order written and registers its end at that moment.
#include <winsock2.h>

#include "ProcessWide.h"

#include "CurlGlobal.h"
#include "LogWriter.h"

namespace {

class CWinsockRegistration {
public:
    CWinsockRegistration()
    {
        WSADATA data = {};
        m_available = WSAStartup(MAKEWORD(1, 1), &data) == 0 && IsWinsockVersion11(data.wVersion);
        if (!m_available)
            WSACleanup();
    }
    ~CWinsockRegistration() { WSACleanup(); }
    bool Available() const { return m_available; }

private:
    bool m_available = false;
};

// The log writer comes first: LogWriter.h, included above, takes it for this file.
CSystemInfo s_systemInfo;

} // namespace

void EnsureCurlGlobalInit()
{
    // First reached during static initialisation, before any thread exists.
    static CCurlGlobal curl;
}

bool IsWinsockVersion11(WORD version)
{
    return LOBYTE(version) == 1 && HIBYTE(version) == 1;
}

CSystemInfo* g_systemInfo = &s_systemInfo;
// Enumerates the adapters through the system information built just above.
CStartupContext g_startupContext(s_systemInfo);

namespace {

[[maybe_unused]] const bool s_curlReady = (EnsureCurlGlobalInit(), true);
CWinsockRegistration s_winsock;

} // namespace

bool WinsockAvailable()
{
    return s_winsock.Available();
}
