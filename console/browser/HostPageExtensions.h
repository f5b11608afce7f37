#pragma once
// The browser host's registration of page extensions, as the console's renderer set-up uses it.
#include "LumoCEFProcessHandler.h"

IPageExtensionRegistry& HostPageExtensions();
