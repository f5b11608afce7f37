#include "UIDlgBuilder.h"

#include <pugixml.hpp>

#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "UIContainer.h"
#include "UIEdit.h"
#include "UILabel.h"
#include "UIList.h"
#include "UIManager.h"
#include "UIRender.h"

namespace UiLib {

// A layout file as read and parsed once per archive.
struct ParsedLayout {
    pugi::xml_document document;
    // The root element's class and attributes as wide text.
    std::wstring rootClass;
    std::vector<std::pair<std::wstring, std::wstring>> rootAttributes;
};

namespace {

std::wstring Attribute(const pugi::xml_node& node, const char* name)
{
    return Utf8ToWideText(node.attribute(name).as_string());
}

bool IsResourceElement(const char* name)
{
    return strcmp(name, "Font") == 0;
}

// Parsed layouts by archive and file name. Documents stay for the life of the process, like the
// archive's images; a file that cannot be read or parsed is tried again next time.
std::shared_ptr<const ParsedLayout> CachedLayout(CPaintManagerUI* manager, const wchar_t* layoutFile)
{
    static std::mutex lock;
    static std::map<std::pair<const void*, std::wstring>, std::shared_ptr<const ParsedLayout>> layouts;
    const auto key = std::make_pair(static_cast<const void*>(manager->GetResource()), std::wstring(layoutFile));
    {
        std::lock_guard<std::mutex> hold(lock);
        auto found = layouts.find(key);
        if (found != layouts.end()) {
            return found->second;
        }
    }
    std::string bytes;
    auto layout = std::make_shared<ParsedLayout>();
    if (!manager->ReadLayoutFile(layoutFile, bytes) ||
        !layout->document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8)) {
        return nullptr;
    }
    const pugi::xml_node root = layout->document.document_element();
    layout->rootClass = Utf8ToWideText(root.name());
    for (pugi::xml_attribute attribute : root.attributes()) {
        layout->rootAttributes.emplace_back(Utf8ToWideText(attribute.name()), Utf8ToWideText(attribute.value()));
    }
    std::lock_guard<std::mutex> hold(lock);
    layouts[key] = layout;
    return layout;
}

}  // namespace

pugi::xml_node CDialogBuilder::LayoutRoot(const wchar_t* layoutFile)
{
    m_layout = m_manager && layoutFile ? CachedLayout(m_manager, layoutFile) : nullptr;
    return m_layout ? m_layout->document.document_element() : pugi::xml_node();
}

CControlUI* CDialogBuilder::CreateRoot(const wchar_t* layoutFile, IDialogBuilderCallback* callback,
                                       CPaintManagerUI* manager)
{
    m_callback = callback;
    m_manager = manager;
    pugi::xml_node root = LayoutRoot(layoutFile);
    if (!root || strcmp(root.name(), "Window") == 0) {
        return nullptr;
    }
    // Rows build their root by the thousand: from the names converted once.
    CControlUI* control = CreateByClass(m_layout->rootClass.c_str());
    if (!control) {
        return nullptr;
    }
    for (const auto& [name, value] : m_layout->rootAttributes) {
        control->SetAttribute(name.c_str(), value.c_str());
    }
    control->SetManager(m_manager, nullptr);
    return control;
}

bool CDialogBuilder::AddChildren(const wchar_t* layoutFile, CContainerUI* root, IDialogBuilderCallback* callback,
                                 CPaintManagerUI* manager)
{
    m_callback = callback;
    m_manager = manager;
    pugi::xml_node node = LayoutRoot(layoutFile);
    if (!node || !root) {
        return false;
    }
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_element) {
            BuildControl(child, root);
        }
    }
    return true;
}

CControlUI* CDialogBuilder::Create(const wchar_t* layoutFile, IDialogBuilderCallback* callback, CPaintManagerUI* manager)
{
    m_callback = callback;
    m_manager = manager;
    pugi::xml_node root = LayoutRoot(layoutFile);
    if (!root) {
        return nullptr;
    }
    if (strcmp(root.name(), "Window") != 0) {
        return BuildControl(root, nullptr);
    }
    LoadSharedResources();
    ApplyWindowAttributes(root);
    LoadFonts(root);
    for (pugi::xml_node child : root.children()) {
        if (child.type() == pugi::node_element && !IsResourceElement(child.name())) {
            return BuildControl(child, nullptr);
        }
    }
    return nullptr;
}

void CDialogBuilder::LoadSharedResources()
{
    std::string bytes;
    pugi::xml_document document;
    if (m_manager->ReadLayoutFile(L"res.xml", bytes) &&
        document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8)) {
        LoadFonts(document.document_element());
    }
}

void CDialogBuilder::ApplyWindowAttributes(const pugi::xml_node& window)
{
    for (pugi::xml_attribute attribute : window.attributes()) {
        std::wstring value = Utf8ToWideText(attribute.value());
        const char* name = attribute.name();
        if (strcmp(name, "size") == 0) {
            m_manager->SetInitSize(ParseSize(value.c_str()));
        } else if (strcmp(name, "mininfo") == 0) {
            m_manager->SetMinInfo(ParseSize(value.c_str()));
        } else if (strcmp(name, "caption") == 0) {
            m_manager->SetCaptionRect(ParseRect(value.c_str()));
        } else if (strcmp(name, "sizebox") == 0) {
            m_manager->SetSizeBox(ParseRect(value.c_str()));
        } else if (strcmp(name, "roundcorner") == 0) {
            m_manager->SetRoundCorner(ParseSize(value.c_str()));
        } else if (strcmp(name, "shadow") == 0) {
            m_manager->SetShadow(ParseBool(value.c_str()));
        }
    }
}

void CDialogBuilder::LoadFonts(const pugi::xml_node& holder)
{
    for (pugi::xml_node font : holder.children("Font")) {
        m_manager->AddFont(font.attribute("id").as_int(-1), Attribute(font, "name"), font.attribute("size").as_int(12),
                           font.attribute("bold").as_bool(), font.attribute("underline").as_bool(),
                           font.attribute("italic").as_bool(), font.attribute("default").as_bool());
    }
}

CControlUI* CDialogBuilder::CreateByClass(const wchar_t* className)
{
    struct Maker {
        const wchar_t* name;
        CControlUI* (*make)();
    };
    static const Maker makers[] = {
        {L"Control", [] { return new CControlUI; }},
        {L"Container", []() -> CControlUI* { return new CContainerUI; }},
        {L"VerticalLayout", []() -> CControlUI* { return new CVerticalLayoutUI; }},
        {L"HorizontalLayout", []() -> CControlUI* { return new CHorizontalLayoutUI; }},
        {L"TabLayout", []() -> CControlUI* { return new CTabLayoutUI; }},
        {L"Label", []() -> CControlUI* { return new CLabelUI; }},
        {L"Text", []() -> CControlUI* { return new CLabelUI; }},
        {L"Button", []() -> CControlUI* { return new CButtonUI; }},
        {L"Option", []() -> CControlUI* { return new COptionUI; }},
        {L"CheckBox", []() -> CControlUI* { return new COptionUI; }},
        {L"Edit", []() -> CControlUI* { return new CEditUI; }},
        {L"List", []() -> CControlUI* { return new CListUI; }},
        {L"ListContainerElement", []() -> CControlUI* { return new CListContainerElementUI; }},
    };
    for (const Maker& maker : makers) {
        if (wcscmp(maker.name, className) == 0) {
            return maker.make();
        }
    }
    return m_callback ? m_callback->CreateControl(className) : nullptr;
}

CControlUI* CDialogBuilder::BuildControl(const pugi::xml_node& node, CControlUI* parent)
{
    CControlUI* control = CreateByClass(Utf8ToWideText(node.name()).c_str());
    if (!control) {
        return nullptr;  // an unknown element is left out with its children
    }
    for (pugi::xml_attribute attribute : node.attributes()) {
        control->SetAttribute(Utf8ToWideText(attribute.name()).c_str(), Utf8ToWideText(attribute.value()).c_str());
    }
    auto* container = dynamic_cast<CContainerUI*>(control);
    if (container) {
        for (pugi::xml_node child : node.children()) {
            if (child.type() == pugi::node_element) {
                BuildControl(child, container);
            }
        }
    }
    if (parent) {
        static_cast<CContainerUI*>(parent)->Add(control);
    } else {
        control->SetManager(m_manager, nullptr);
    }
    return control;
}

}  // namespace UiLib
