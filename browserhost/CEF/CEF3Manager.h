#pragma once
// The browser host library's static facade, as the console's entry point uses it.
// This build runs no browser engine yet: every process is the browser process.
#include <windows.h>
#include "../KQCEF2Export.h"

class CProcessHandler;
class CJSCallbackHandler;

class KQCEF2_API CCEF3Manager {
public:
    // A null pointer is ignored and the stored handler stays.
    static void SetProcessHandler(CProcessHandler* handler);
    // A null pointer clears the stored handler.
    static void SetJSCallBackHandler(CJSCallbackHandler* handler);
    // 0 or more: this process was a finished sub-process; -1: the browser process.
    static int CEFInit(HINSTANCE instance);
    // Safe to call more than once.
    static void CEFShutDown();
};
