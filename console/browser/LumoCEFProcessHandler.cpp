/*
 * Gives page script its two ways of calling the console. Each script creates a global object
 * unless one already exists, then adds a function that passes its two arguments to a native
 * function of the same name.
 */
#include "LumoCEFProcessHandler.h"

const char kSyncExtensionName[] = "RUZidivuVed";
const char kSyncExtensionCode[] =
    "var RUZidivuVed;if(!RUZidivuVed)RUZidivuVed = {};(function(){\tRUZidivuVed.MatrixCommunicateSync = "
    "function(szReq,szJson)\t{\t\tnative function MatrixCommunicateSync();\t\treturn "
    "MatrixCommunicateSync(szReq, szJson);\t};})();";
const char kAsyncExtensionName[] = "DADariduDiro";
const char kAsyncExtensionCode[] =
    "var DADariduDiro;if(!DADariduDiro)DADariduDiro = {};(function(){\tDADariduDiro.MatrixCommunicateAsyn = "
    "function(szReq,szJson)\t{\t\tnative function MatrixCommunicateAsyn();\t\treturn "
    "MatrixCommunicateAsyn(szReq, szJson);\t};})();";

void CLumoCEFProcessHandler::OnWebKitInitialized()
{
    // The synchronous and asynchronous scripts go through different registry calls.
    m_registry.RegisterJsNativeFunc(kSyncExtensionName, kSyncExtensionCode);
    m_registry.RegisterAsyJsNativeFunc(kAsyncExtensionName, kAsyncExtensionCode);
}
