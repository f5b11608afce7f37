#pragma once
// Collects the full path of every file below a folder, in the order of the walk.
#include <string>
#include <vector>

#include "FindFile.h"

class CFileFileAll : public CFindFileBase {
public:
    bool OnFindFile(const std::string& path, DWORD sizeLow) override;

    std::vector<std::string> m_files;
};
