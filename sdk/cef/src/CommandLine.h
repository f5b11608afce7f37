#pragma once
#include "cef_command_line.h"

// The process's own command line as the layer reads it.
CefRefPtr<CefCommandLine> ProcessCommandLine();
void SetGlobalCommandLine(CefRefPtr<CefCommandLine> commandLine);
void SetRendererCommandLine(CefRefPtr<CefCommandLine> commandLine);
