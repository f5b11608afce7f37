#pragma once
// The kit's process-wide set-up: the window library's, plus where layouts come from and the
// clean-up that lets a library using the kit be unloaded.
#include "UIlib.h"

namespace DuiLib {

enum UILIB_RESOURCETYPE {
    UILIB_ZIPRESOURCE = 4,  // a zip held in a resource, handed over in memory with SetResourceZip
};

class CPaintManagerUI : public UiLib::CPaintManagerUI {
public:
    static void SetResourceType(int type) { s_resourceType = type; }
    static int GetResourceType() { return s_resourceType; }
    // Copies the archive; no password: enciphered archives are not supported.
    static void SetResourceZip(const void* data, unsigned int size) { UiLib::CPaintManagerUI::SetResourceZip(data, size); }
    // Once every window of the kit is gone: drops the archive and the resource map and
    // unregisters the kit's own window classes, so nothing points into an unloaded module (the
    // class of a window derived from WindowImplBase is its owner's to unregister).
    static void Term();

private:
    static int s_resourceType;
};

}  // namespace DuiLib
