#pragma once
// The window library: include this one header.
#include "UIDefine.h"
#include "UIWindow.h"
#include "UIManager.h"
#include "UIControl.h"
#include "UIContainer.h"
#include "UILabel.h"
#include "UIEdit.h"
#include "UIList.h"
#include "UIDlgBuilder.h"
