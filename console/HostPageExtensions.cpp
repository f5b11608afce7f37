#include "HostPageExtensions.h"

#include "LogWriter.h"

namespace {

// The host library of this build starts no renderer, so nothing calls these yet; once its manager
// registers extensions (RegisterJsNativeFunc, RegisterAsyJsNativeFunc) these forward to it.
class CHostPageExtensions : public IPageExtensionRegistry {
public:
    void RegisterJsNativeFunc(std::string name, std::string) override { Unavailable(name); }
    void RegisterAsyJsNativeFunc(std::string name, std::string) override { Unavailable(name); }

private:
    static void Unavailable(const std::string& name)
    {
        WriteLog("[TesselMgr] page extension %s not registered: the browser host cannot register it", name.c_str());
    }
};

}  // namespace

IPageExtensionRegistry& HostPageExtensions()
{
    static CHostPageExtensions registry;
    return registry;
}
