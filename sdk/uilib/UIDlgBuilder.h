#pragma once
// Builds a control tree from a layout file of the manager's archive (pugixml). A layout whose root
// is <Window> also sets the window's size, caption, size box, round corners and fonts; "res.xml",
// when the archive has one, gives fonts shared by every window.
#include <memory>
#include <string>

#include "UIDefine.h"

namespace pugi {
class xml_node;
}

namespace UiLib {

class CContainerUI;
class CControlUI;
class CPaintManagerUI;

struct ParsedLayout;

// Layout files are read and parsed once per archive; later builds reuse the parsed document.
class CDialogBuilder {
public:
    // The root control, or null when the file is missing, not XML or holds no control.
    CControlUI* Create(const wchar_t* layoutFile, IDialogBuilderCallback* callback, CPaintManagerUI* manager);
    // Rows built in two steps: the root control with its attributes but no children, and later
    // (once the row is shown) the root's children added to it. Plain layouts only (no <Window>).
    CControlUI* CreateRoot(const wchar_t* layoutFile, IDialogBuilderCallback* callback, CPaintManagerUI* manager);
    bool AddChildren(const wchar_t* layoutFile, CContainerUI* root, IDialogBuilderCallback* callback,
                     CPaintManagerUI* manager);

private:
    // The root element of the layout, or an empty node.
    pugi::xml_node LayoutRoot(const wchar_t* layoutFile);
    CControlUI* BuildControl(const pugi::xml_node& node, CControlUI* parent);
    CControlUI* CreateByClass(const wchar_t* className);
    void ApplyWindowAttributes(const pugi::xml_node& window);
    void LoadFonts(const pugi::xml_node& holder);
    void LoadSharedResources();

    IDialogBuilderCallback* m_callback = nullptr;
    CPaintManagerUI* m_manager = nullptr;
    std::shared_ptr<const ParsedLayout> m_layout;  // keeps the parsed layout while building
};

}  // namespace UiLib
