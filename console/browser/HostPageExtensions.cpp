#include "HostPageExtensions.h"

#include "CEF/CEF3Manager.h"

namespace {

// The browser host's manager, which hands the extensions to the renderer's script engine.
class CHostPageExtensions : public IPageExtensionRegistry {
public:
    void RegisterJsNativeFunc(std::string name, std::string code) override
    {
        CCEF3Manager::RegisterJsNativeFunc(std::move(name), std::move(code));
    }
    void RegisterAsyJsNativeFunc(std::string name, std::string code) override
    {
        CCEF3Manager::RegisterAsyJsNativeFunc(std::move(name), std::move(code));
    }
};

}  // namespace

IPageExtensionRegistry& HostPageExtensions()
{
    static CHostPageExtensions registry;
    return registry;
}
