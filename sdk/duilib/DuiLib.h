#pragma once
// The UI kit's names for the QR sign-in library: the window base, the paint manager, the resource
// manager and the WebBrowser control. The controls, the layout builder and painting are the
// window library's (sdk/uilib), under the kit's namespace.
#include "UIlib.h"

namespace DuiLib {
using UiLib::CButtonUI;
using UiLib::CContainerUI;
using UiLib::CControlUI;
using UiLib::CDialogBuilder;
using UiLib::CHorizontalLayoutUI;
using UiLib::CLabelUI;
using UiLib::CVerticalLayoutUI;
using UiLib::CWindowWnd;
using UiLib::IDialogBuilderCallback;
using UiLib::INotifyUI;
using UiLib::TNotifyUI;
}  // namespace DuiLib

#include "UIPaintManager.h"
#include "UIResourceManager.h"
#include "UIWebBrowser.h"
#include "WindowImplBase.h"
