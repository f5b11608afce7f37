#include "UpdateFolderLock.h"

#include "Settings.h"

namespace {

const DWORD kFolderWorkBesidesTransfersMs = 2 * 60 * 1000;

} // namespace

const wchar_t kUpdateFolderLockName[] = L"Global\\[KQVNCM(5C2F8A1E-93D4-4B6A-A7E0-6D1B24F9C385)]";

DWORD UpdateFolderWaitMs()
{
    return GetDownloadLimits().timeLimitMs + kFolderWorkBesidesTransfersMs;
}

CUpdateFolderLock::CUpdateFolderLock(DWORD timeoutMs) : m_mutex(CreateMutexW(nullptr, FALSE, kUpdateFolderLockName))
{
    if (!m_mutex)
        return;
    DWORD result = WaitForSingleObject(m_mutex, timeoutMs);
    m_held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

CUpdateFolderLock::~CUpdateFolderLock()
{
    if (m_held)
        ReleaseMutex(m_mutex);
    if (m_mutex)
        CloseHandle(m_mutex);
}
