#pragma once
// The two interfaces the host implements and hands over before the browser engine starts. The host
// owns both objects for the life of the process; the library keeps raw pointers.
#include <windows.h>
#include <oaidl.h>
#include <string>
#include <vector>

class CProcessHandler {
public:
    // Every renderer, once, on its main thread, before the library registers its extensions.
    virtual void OnWebKitInitialized() = 0;
    // The browser process, once, on the engine's UI thread.
    virtual void OnContextInitialized() = 0;

protected:
    ~CProcessHandler() {}
};

// Strings are UTF-8. A false result stops the walk of the delegate list it is called from.
class CJSCallbackHandler {
public:
    // Renderer main thread, during the page's call; the argument VARIANTs become the host's.
    virtual bool OnSyncJsCall(int browserId, const std::string& function, std::vector<VARIANT>& args,
                              VARIANT* result) = 0;
    // Engine UI thread; args[0] is the callback id (VT_I4, -1 when the page does not wait).
    virtual bool OnAsyncJsCall(int browserId, const std::string& function, std::vector<VARIANT>& args) = 0;
    // Renderer main thread, before a page function runs for a message of the browser process; VARIANTs
    // appended to extraArgs are passed to the function after the message's values.
    virtual bool OnBeforeJsInvoke(int browserId, const std::string& messageName, const std::string& functionName,
                                  std::vector<VARIANT>& extraArgs) = 0;
    // Renderer main thread, after that function returned; result is only read.
    virtual void OnAfterJsInvoke(int browserId, const std::string& messageName, const std::string& functionName,
                                 VARIANT* result) = 0;

protected:
    ~CJSCallbackHandler() {}
};
