#pragma once
// A process command line. Switches keep the order in which they were appended; a switch may be given
// with or without its leading "--".
#include <vector>
#include "cef_base.h"

class CefCommandLine : public CefBase {
public:
    CEF_EXPORT static CefRefPtr<CefCommandLine> CreateCommandLine();
    // The browser process's command line after OnBeforeCommandLineProcessing; null before CefInitialize.
    CEF_EXPORT static CefRefPtr<CefCommandLine> GetGlobalCommandLine();

    virtual bool IsValid() = 0;
    virtual CefRefPtr<CefCommandLine> Copy() = 0;
    virtual void InitFromString(const CefString& commandLine) = 0;
    virtual CefString GetCommandLineString() = 0;
    virtual CefString GetProgram() = 0;
    virtual bool HasSwitches() = 0;
    virtual bool HasSwitch(const CefString& name) = 0;
    virtual CefString GetSwitchValue(const CefString& name) = 0;
    virtual void AppendSwitch(const CefString& name) = 0;
    virtual void AppendSwitchWithValue(const CefString& name, const CefString& value) = 0;
    virtual bool HasArguments() = 0;
    virtual void GetArguments(std::vector<CefString>& arguments) = 0;
    virtual void AppendArgument(const CefString& argument) = 0;
};
