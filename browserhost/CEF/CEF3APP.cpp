#include "CEF3APP.h"
#include <windows.h>
#include "../JsBridgeValues.h"
#include "../VariantConversion.h"
#include "CEF3V8Handler.h"
#include "cef_browser.h"
#include "cef_logging.h"

namespace {

// The page object ZAVorEvu: SendCPPTask answers at once, PostCPPTask passes its callback first.
const char kBridgeExtensionName[] = "ZAVorEvu";
const char kBridgeScript[] =
    "var _dummyCallback = function () {};var ZAVorEvu;if(!ZAVorEvu)ZAVorEvu = {};(function(){"
    "\tZAVorEvu.SendCPPTask = function(szReq,szJson)\t{\t\tnative function SendCPPTask();"
    "\t\treturn SendCPPTask(szReq,szJson);\t};"
    "\tZAVorEvu.PostCPPTask = function(szReq,szJson,callback)\t{\t\tnative function PostCPPTask();"
    "\t\treturn PostCPPTask(callback||_dummyCallback,szReq,szJson);\t};})();";

class RegistryKey {
public:
    RegistryKey(HKEY root, const wchar_t* path, REGSAM access)
    {
        if (RegOpenKeyExW(root, path, 0, access, &m_key) != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~RegistryKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

DWORD WindowsMajorVersion()
{
    OSVERSIONINFOW version = {sizeof(version)};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExW(&version);
#pragma GCC diagnostic pop
    return version.dwMajorVersion;
}

// The GPU is left alone unless the velmo key exists; then "DisableGPU" non-zero, or a system before
// Windows Vista, turns it off. The key is read in the view a 32-bit program gets.
bool ShouldDisableGpu()
{
    RegistryKey key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tamsk Works\\velmo", KEY_READ | KEY_WOW64_32KEY);
    if (!key.Get())
        return false;
    DWORD disableGpu = 0;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegQueryValueExW(key.Get(), L"DisableGPU", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof(value))
        disableGpu = value;
    return disableGpu != 0 || WindowsMajorVersion() < 6;
}
}

CCEF3APP::CCEF3APP() : m_handlers(new CEF3HandlerSet())
{
    m_handlers->app = this;
}

CCEF3APP::~CCEF3APP()
{
    delete m_handlers;
}

void CCEF3APP::OnBeforeCommandLineProcessing(const CefString&, CefRefPtr<CefCommandLine> commandLine)
{
    commandLine->AppendSwitch("--no-proxy-server");
    if (ShouldDisableGpu()) {
        commandLine->AppendSwitch("disable-gpu");
        commandLine->AppendSwitch("disable-gpu-compositing");
        OutputDebugStringA("Disable GPU　Accelerate.");
    }
    commandLine->AppendSwitch("--expose-gc");
    commandLine->AppendSwitch("--disable-extensions");
    commandLine->AppendSwitchWithValue("ppapi-flash-path", "PepperFlash\\pepflashplayer.dll");
    commandLine->AppendSwitchWithValue("ppapi-flash-version", "20.0.0.306");
}

CefRefPtr<CefBrowserProcessHandler> CCEF3APP::GetBrowserProcessHandler()
{
    return this;
}

CefRefPtr<CefRenderProcessHandler> CCEF3APP::GetRenderProcessHandler()
{
    return this;
}

void CCEF3APP::OnContextInitialized()
{
    LOG(INFO) << "BrowserProcess Create Success ,CEF contexthas been initialized.";
    if (m_handlers->processHandler)
        m_handlers->processHandler->OnContextInitialized();
}

void CCEF3APP::OnWebKitInitialized()
{
    LOG(INFO) << "RenderProcess Create Success ,CEF Webkit initialized.";
    AttachJsCallBackHandler(m_handlers);
    RegisterExtension({kBridgeExtensionName, kBridgeScript});
    RegisterExtension(m_syncExtension);
    RegisterExtension(m_asyncExtension);
}

void CCEF3APP::RegisterExtension(const Extension& extension)
{
    if (extension.name.empty() || extension.code.empty())
        return;
    CefRegisterExtension(CefString(extension.name), CefString(extension.code), new CCEF3V8Handler(this));
}

void CCEF3APP::SetJsNativeFunc(std::string name, std::string code)
{
    m_syncExtension = {name, code};
}

void CCEF3APP::SetAsyJsNativeFunc(std::string name, std::string code)
{
    m_asyncExtension = {name, code};
}

CEF3HandlerSet* CCEF3APP::GetHandlerSet()
{
    return m_handlers;
}

void CCEF3APP::AttachJsCallBackHandler(CEF3HandlerSet* handlers)
{
    if (handlers->processHandler)
        handlers->processHandler->OnWebKitInitialized();
    CJSCallbackHandler* host = handlers->jsHandler;
    if (!host)
        return;
    typedef CCEF3JSDelegate<CJSCallbackHandler, CJSCallbackHandler> HostDelegate;
    AddJsDelegate(m_jsDelegates.sync, HostDelegate(host, &CJSCallbackHandler::OnSyncJsCall));
    AddJsDelegate(m_jsDelegates.beforeInvoke, HostDelegate(host, &CJSCallbackHandler::OnBeforeJsInvoke));
    AddJsDelegate(m_jsDelegates.afterInvoke, HostDelegate(host, &CJSCallbackHandler::OnAfterJsInvoke));
}

JsCallType CCEF3APP::GetJsCallType(CefRefPtr<CefV8Value> receiver, const std::string& function)
{
    if (function == "PostCPPTask")
        return JsCallAsync;
    if (function == "SendCPPTask")
        return JsCallSync;
    auto declares = [&](const std::string& extensionName) {
        if (extensionName.empty() || !receiver || !receiver->HasValue(CefString(extensionName)))
            return false;
        CefRefPtr<CefV8Value> object = receiver->GetValue(CefString(extensionName));
        return object && object->HasValue(CefString(function));
    };
    if (declares(m_syncExtension.name))
        return JsCallSync;
    if (declares(m_asyncExtension.name))
        return JsCallAsync;
    return JsCallNone;
}

bool CCEF3APP::HasRoomForJsCallBack() const
{
    return m_pendingCallBacks.size() < kMaxPendingJsCallBacks;
}

int CCEF3APP::TakeJsCallBackId()
{
    return m_nextCallBackId++;
}

void CCEF3APP::AddPendingJsCallBack(int callbackId, CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> function)
{
    m_pendingCallBacks[callbackId] = {context, function};
}

bool CCEF3APP::HandleSyncJsCall(int browserId, const std::string& function, CefRefPtr<CefV8Value> receiver,
                                const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval)
{
    return DispatchSyncJsCall(m_jsDelegates.sync, browserId, function, receiver, arguments, retval);
}

bool CCEF3APP::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId,
                                        CefRefPtr<CefProcessMessage> message)
{
    int browserId = browser->GetIdentifier();
    CefRefPtr<CefListValue> arguments = message->GetArgumentList();
    int callbackId = arguments->GetInt(0);
    std::string name = message->GetName().ToString();
    if (callbackId >= 0)
        RunReply(browserId, callbackId, name, arguments);
    else if (callbackId == -1)
        RunCommand(browser, name, arguments);
    return true;
}

// A waiting callback keeps its context, the context the page's heap, the heap the handlers of its
// native functions and they this object: a reply that never comes must not keep them all.
void CCEF3APP::OnContextReleased(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context> context)
{
    for (auto it = m_pendingCallBacks.begin(); it != m_pendingCallBacks.end();) {
        if (it->second.context && it->second.context->IsSame(context))
            it = m_pendingCallBacks.erase(it);
        else
            ++it;
    }
}

void CCEF3APP::RunReply(int browserId, int callbackId, const std::string& messageName,
                        CefRefPtr<CefListValue> arguments)
{
    auto it = m_pendingCallBacks.find(callbackId);
    if (it == m_pendingCallBacks.end() || !it->second.context || !it->second.function)
        return;
    // The entry leaves the map whatever happens: a reply runs its callback at most once.
    PendingJsCallBack pending = it->second;
    m_pendingCallBacks.erase(it);
    if (!pending.context->Enter())
        return;
    if (pending.context->GetBrowser())
        InvokePageFunction(browserId, messageName, pending.function, nullptr, arguments);
    pending.context->Exit();
}

void CCEF3APP::RunCommand(CefRefPtr<CefBrowser> browser, const std::string& messageName,
                          CefRefPtr<CefListValue> arguments)
{
    CefRefPtr<CefFrame> frame = browser->GetMainFrame();
    CefRefPtr<CefV8Context> context = frame ? frame->GetV8Context() : nullptr;
    if (!context || !context->Enter())
        return;
    CefRefPtr<CefV8Value> global = context->GetGlobal();
    CefRefPtr<CefV8Value> function = global ? global->GetValue(CefString(messageName)) : nullptr;
    if (function && function->IsFunction())
        InvokePageFunction(browser->GetIdentifier(), messageName, function, global, arguments);
    context->Exit();
}

void CCEF3APP::InvokePageFunction(int browserId, const std::string& messageName, CefRefPtr<CefV8Value> function,
                                  CefRefPtr<CefV8Value> receiver, CefRefPtr<CefListValue> arguments)
{
    CefV8ValueList values;
    for (int i = 1; i < (int)arguments->GetSize(); ++i)
        values.push_back(ListValueToV8Value(arguments, i));
    std::string functionName = function->GetFunctionName().ToString();
    DispatchBeforeJsInvoke(m_jsDelegates.beforeInvoke, browserId, messageName, functionName, values);
    CefRefPtr<CefV8Value> result = function->ExecuteFunction(receiver, values);
    DispatchAfterJsInvoke(m_jsDelegates.afterInvoke, browserId, messageName, functionName, result);
}
