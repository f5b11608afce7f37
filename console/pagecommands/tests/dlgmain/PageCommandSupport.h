#pragma once
// Page calls as the browser host delivers them to the main window, the command thread's step run
// beside the window's own loop, and the answers read back as the page parses them.
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "MainWindowSupport.h"

constexpr int kBrowserId = 7;

VARIANT Text(const std::wstring& text);
VARIANT Int(int number);
// As CLumoJSEvent posts it: a heap list the window takes over.
void PostCall(HWND window, std::vector<VARIANT> args, int browserId = kBrowserId);
void PostFrameCommand(HWND window, const std::wstring& json, int browserId = kBrowserId);

rapidjson::Document Parsed(const std::wstring& answer);
// The text member, "<none>" when it is missing or no text.
std::string Member(const rapidjson::Value& object, const char* name);
std::string Utf8(const std::string& ansi);

// Runs the next queued call on a thread of its own, as the JS command thread does, while this
// thread runs the window. Loading windows that open are closed once they have stood closeAfterMs;
// returns how many had to be closed that way.
int RunCommand(MainWindowUnderTest& main, DWORD closeAfterMs = 200);
// The command asked for the loading window (and waited the 500 ms for it).
bool LoadingRequested(const FakeEnvironment& environment);
