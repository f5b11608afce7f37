#pragma once
// Remote control of a netbar server with the TightVNC viewer: the server's code comes from the
// web service; the viewer connects straight to the server when its agent answers, else through
// the relay. In copy mode the code goes to the clipboard and nothing starts.
#include "KQVncAssemblyBase.h"

class CKQVncAssemblyTightVnc : public CKQVncAssemblyBase {
public:
    ~CKQVncAssemblyTightVnc() override = default;
    bool Launch(const rapidjson::Document& request, bool copyMode, ILaunchFailureView& failureView) override;
};
