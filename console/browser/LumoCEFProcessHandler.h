#pragma once
// The console's renderer set-up: the two page objects every page of the console can call.
#include <string>

#include "CEF3Interface.h"

// The page objects' names and their exact extension code.
extern const char kSyncExtensionName[];
extern const char kSyncExtensionCode[];
extern const char kAsyncExtensionName[];
extern const char kAsyncExtensionCode[];

// Where the extensions are registered: the browser host's manager in the product.
class IPageExtensionRegistry {
public:
    virtual void RegisterJsNativeFunc(std::string name, std::string code) = 0;
    virtual void RegisterAsyJsNativeFunc(std::string name, std::string code) = 0;

protected:
    ~IPageExtensionRegistry() = default;
};

class CLumoCEFProcessHandler : public CProcessHandler {
public:
    explicit CLumoCEFProcessHandler(IPageExtensionRegistry& registry) : m_registry(registry) {}
    void OnWebKitInitialized() override;
    void OnContextInitialized() override {}

private:
    IPageExtensionRegistry& m_registry;
};
