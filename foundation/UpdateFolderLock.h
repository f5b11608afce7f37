#pragma once
// The console's self-update and the upgrade launcher both work in the installation's "update"
// folder, and the launcher empties it before each download: they take turns through one named
// mutex, so neither removes or replaces a file under the other's transfer.
#include <windows.h>

extern const wchar_t kUpdateFolderLockName[];
// How long either program waits for the other: a holder's transfers together end within the
// download time limit, and what it does besides (emptying, extracting, installing) within a margin.
DWORD UpdateFolderWaitMs();

class CUpdateFolderLock {
public:
    // Waits up to timeoutMs for the folder; a holder that ended without releasing counts as gone.
    explicit CUpdateFolderLock(DWORD timeoutMs);
    ~CUpdateFolderLock();
    CUpdateFolderLock(const CUpdateFolderLock&) = delete;
    CUpdateFolderLock& operator=(const CUpdateFolderLock&) = delete;

    bool Held() const { return m_held; }

private:
    HANDLE m_mutex;
    bool m_held = false;
};
