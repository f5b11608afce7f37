#pragma once
// Builds a control tree from a layout file of the manager's archive (pugixml). A layout whose root
// is <Window> also sets the window's size, caption, size box, round corners and fonts; "res.xml",
// when the archive has one, gives fonts shared by every window.
#include <string>

#include "UIDefine.h"

namespace pugi {
class xml_node;
}

namespace UiLib {

class CControlUI;
class CPaintManagerUI;

class CDialogBuilder {
public:
    // The root control, or null when the file is missing, not XML or holds no control.
    CControlUI* Create(const wchar_t* layoutFile, IDialogBuilderCallback* callback, CPaintManagerUI* manager);

private:
    CControlUI* BuildControl(const pugi::xml_node& node, CControlUI* parent);
    CControlUI* CreateByClass(const wchar_t* className);
    void ApplyWindowAttributes(const pugi::xml_node& window);
    void LoadFonts(const pugi::xml_node& holder);
    void LoadSharedResources();

    IDialogBuilderCallback* m_callback = nullptr;
    CPaintManagerUI* m_manager = nullptr;
};

}  // namespace UiLib
