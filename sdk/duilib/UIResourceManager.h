#pragma once
// The layout ids of "res.xml" (<Res><Layout id="..." file="..."/></Res>), read from the archive
// handed over with CPaintManagerUI::SetResourceZip.
#include <map>
#include <string>

namespace DuiLib {

class CResourceManager {
public:
    static CResourceManager* GetInstance();

    // Replaces the map with the ids of that file of the archive; false when it is missing or not XML.
    bool LoadResource(const wchar_t* xmlFile);
    // The layout file of an id, or null.
    const wchar_t* GetLayoutFile(const wchar_t* id) const;
    void ResetResource() { m_layouts.clear(); }

private:
    std::map<std::wstring, std::wstring> m_layouts;
};

}  // namespace DuiLib
