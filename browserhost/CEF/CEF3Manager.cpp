#include "CEF3Manager.h"

namespace {
CProcessHandler* s_processHandler = nullptr;
CJSCallbackHandler* s_jsCallbackHandler = nullptr;
}

void CCEF3Manager::SetProcessHandler(CProcessHandler* handler)
{
    if (handler)
        s_processHandler = handler;
}

void CCEF3Manager::SetJSCallBackHandler(CJSCallbackHandler* handler)
{
    s_jsCallbackHandler = handler;
}

int CCEF3Manager::CEFInit(HINSTANCE)
{
    return -1;
}

void CCEF3Manager::CEFShutDown()
{
}
