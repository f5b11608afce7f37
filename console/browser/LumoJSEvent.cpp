#include "LumoJSEvent.h"

#include "JsAsyncCall.h"
#include "OwnedMessage.h"
#include "RefusalLog.h"
#include "TextConvert.h"
#include "WindowMessages.h"

const char kSyncCallAnswer[] = "{\"message\":\"cef3test\"}\n";

namespace {

constexpr HandedOutBound kWaitingPageCalls = {kMaxWaitingPageCalls, kMaxWaitingPageCallBytes};

void ClearAll(std::vector<VARIANT>& values)
{
    for (VARIANT& value : values) {
        VariantClear(&value);
    }
}

// Past the bound, or the window gone.
CRefusalLog& HandOverRefusals()
{
    static CRefusalLog log("[JSCommand]page call not handed to the main window (waiting calls at their bound)",
                           WriteRefusalLine);
    return log;
}

}  // namespace

bool CLumoJSEvent::OnSyncJsCall(int, const std::string&, std::vector<VARIANT>& args, VARIANT* result)
{
    // The arguments are ours and unused: their strings would leak otherwise.
    ClearAll(args);
    if (result && result->vt == VT_EMPTY) {
        const std::wstring answer = AnsiToWideString(kSyncCallAnswer);
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocStringLen(answer.data(), static_cast<UINT>(answer.size()));
    }
    return true;
}

bool CLumoJSEvent::OnAsyncJsCall(int browserId, const std::string&, std::vector<VARIANT>& args)
{
    // The copy takes the VARIANTs as they are; the main window owns it once the post succeeds.
    // A null window would post to this thread's own queue, where nobody frees the copy.
    const HWND window = m_mainWindow;
    if (!window) {
        ClearAll(args);
        return true;
    }
    const size_t bytes = VariantListBytes(args);
    if (!PostBoundedCopy(window, WM_MAIN_JS_CALL, static_cast<WPARAM>(browserId), args, bytes, kWaitingPageCalls)) {
        HandOverRefusals().Refused();
        ClearAll(args);
    }
    return true;
}

bool CLumoJSEvent::OnBeforeJsInvoke(int, const std::string&, const std::string&, std::vector<VARIANT>&)
{
    return true;
}

void CLumoJSEvent::OnAfterJsInvoke(int, const std::string&, const std::string&, VARIANT*) {}
