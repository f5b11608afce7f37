#include "FileFileAll.h"

bool CFileFileAll::OnFindFile(const std::string& path, DWORD)
{
    m_files.push_back(path);
    return false;
}
