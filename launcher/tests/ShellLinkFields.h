#pragma once
// What a saved shortcut holds, read back through the shell-link object (COM must be initialised).
#include <string>

struct LinkFields {
    std::wstring path;
    std::wstring arguments;
    std::wstring description;
    std::wstring icon;
    int iconIndex = -1;
    std::wstring workingDir;
    int showCmd = 0;
};

// Empty fields when the link cannot be loaded.
LinkFields LoadLink(const std::wstring& file);
