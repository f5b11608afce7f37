#pragma once
// The host's two callback objects as the application object keeps them (raw, not owned).
class CJSCallbackHandler;
class CProcessHandler;
class CCEF3APP;

struct CEF3HandlerSet {
    CJSCallbackHandler* jsHandler = nullptr;
    CProcessHandler* processHandler = nullptr;
    CCEF3APP* app = nullptr;
};
