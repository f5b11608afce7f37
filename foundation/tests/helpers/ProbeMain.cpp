// A small program the foundation tests start, find and end. It records its command line in
// "<its own path>.cmdline", then, by its first argument:
//   sleep [ms]        waits (60 s by default) and exits
//   writeversionini   writes ver.ini beside itself and exits
//   logatexit         makes an object that writes to the log when it is destroyed at exit
//   TesselMgrLauncher exits at once (the console as the upgrade launcher starts it)
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "FileUpdater.h"
#include "LogWriter.h"

namespace {

// Written beside the record and then renamed into place: a test that waits for the record to
// appear must never read it half written.
void RecordCommandLine()
{
    wchar_t path[MAX_PATH * 2] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    const std::wstring record = std::wstring(path) + L".cmdline";
    const std::wstring partial = record + L".partial";
    FILE* file = _wfopen(partial.c_str(), L"wb");
    if (!file)
        return;
    const wchar_t* line = GetCommandLineW();
    const bool written = fwrite(line, sizeof(wchar_t), wcslen(line), file) == wcslen(line);
    if (fclose(file) == 0 && written)
        MoveFileExW(partial.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING);
}

class CLogsAtExit {
public:
    ~CLogsAtExit() { WriteLog("probe object ended"); }
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    RecordCommandLine();
    std::wstring mode = argc > 1 ? argv[1] : L"sleep";
    if (mode == L"writeversionini") {
        WriteVersionIni();
        return 0;
    }
    if (mode == L"TesselMgrLauncher")
        return 0;
    if (mode == L"logatexit") {
        static CLogsAtExit object;
        return 0;
    }
    DWORD wait = (mode == L"sleep" && argc > 2) ? static_cast<DWORD>(_wtoi(argv[2])) : 60000;
    Sleep(wait);
    return 0;
}
