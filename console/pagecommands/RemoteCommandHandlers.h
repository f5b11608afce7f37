#pragma once
// The page commands that take remote control: "callkqvnc" of a netbar server through its
// launchers, "callclientkqvnc" of a netbar client machine through the main window.
#include <memory>
#include <vector>

#include "KQJ2CHandleBase.h"
#include "KQVncAssemblyBase.h"

class CKQJ2CHandleVnc : public CKQJ2CHandleBase {
public:
    CKQJ2CHandleVnc();
    ~CKQJ2CHandleVnc() override;
    std::string Handle(const rapidjson::Document& request, DlgMain* dlg) override;

private:
    CKQVncAssemblyBase* FindLauncher(const std::string& remoteType) const;

    std::vector<std::unique_ptr<CKQVncAssemblyBase>> m_launchers;
};

class CKQJ2CHandleClientRemote : public CKQJ2CHandleBase {
public:
    ~CKQJ2CHandleClientRemote() override = default;
    std::string Handle(const rapidjson::Document& request, DlgMain* dlg) override;
};
