#include "Files.h"

#include <windows.h>
#include <shlwapi.h>

std::string GetExeDir()
{
    // First reached during static initialisation, before any thread starts.
    static std::string directory;
    if (directory.empty()) {
        char path[1024] = {};
        GetModuleFileNameA(nullptr, path, sizeof(path));
        PathRemoveFileSpecA(path);
        char canonical[1024] = {};
        PathCombineA(canonical, path, "");
        directory = canonical;
    }
    return directory;
}
