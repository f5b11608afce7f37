#include "UIResourceManager.h"

#include <pugixml.hpp>

#include "UIRender.h"
#include "UIResource.h"

namespace DuiLib {

CResourceManager* CResourceManager::GetInstance()
{
    static CResourceManager manager;
    return &manager;
}

bool CResourceManager::LoadResource(const wchar_t* xmlFile)
{
    m_layouts.clear();
    UiLib::CResourceZip* archive = UiLib::CResourceZip::GetHeldInMemory();
    std::string bytes;
    pugi::xml_document document;
    if (!xmlFile || !archive || !archive->ReadFile(xmlFile, bytes) ||
        !document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8)) {
        return false;
    }
    for (pugi::xml_node layout : document.document_element().children("Layout")) {
        m_layouts[UiLib::Utf8ToWideText(layout.attribute("id").as_string())] =
            UiLib::Utf8ToWideText(layout.attribute("file").as_string());
    }
    return true;
}

const wchar_t* CResourceManager::GetLayoutFile(const wchar_t* id) const
{
    auto found = id ? m_layouts.find(id) : m_layouts.end();
    return found == m_layouts.end() ? nullptr : found->second.c_str();
}

}  // namespace DuiLib
