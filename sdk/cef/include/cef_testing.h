#pragma once
// What tests can see of the layer: recorded events and violations, switches in order, and scripts
// run in a page. Not part of the engine's own interface.
#include <functional>
#include <string>
#include <vector>
#include "cef_app.h"
#include "cef_browser.h"
#include "cef_command_line.h"
#include "cef_jsdialog_handler.h"
#include "cef_task.h"

// Events: "host ID: CALL" (host calls that act on the browser: WasHidden, WasResized, SetFocus,
// NotifyMoveOrResizeStarted, CloseBrowser), "log: TEXT", "message to browser: NAME [ARGS]", "message to renderer: NAME [ARGS]",
// "extension: NAME", "console: TEXT", "script error: TEXT".
CEF_EXPORT std::vector<std::string> CefTestEvents();
// Violations: calls on the wrong thread, messages to closed browsers, shutdown with open browsers...
CEF_EXPORT std::vector<std::string> CefTestViolations();
CEF_EXPORT void CefTestClearRecords();
// Switches of a command line in order, "name" or "name=value", without leading dashes.
CEF_EXPORT std::vector<std::string> CefTestSwitches(CefRefPtr<CefCommandLine> commandLine);
// The code registered under an extension name in this renderer (empty when none).
CEF_EXPORT CefString CefTestExtensionCode(const CefString& extensionName);
// The renderer's own command line after OnBeforeCommandLineProcessing (null before it started).
CEF_EXPORT CefRefPtr<CefCommandLine> CefTestRendererCommandLine();
// Runs the closure on the thread and waits for it (false when the thread does not run or it timed out).
CEF_EXPORT bool CefTestRunOn(CefThreadId thread, const std::function<void()>& closure, int timeoutMs = 10000);
// Evaluates code in the current page of the browser and gives its value as JSON ("undefined" for
// undefined); false when the page has no context or the code threw (result holds the error text).
CEF_EXPORT bool CefTestEvalInPage(int browserId, const std::string& code, std::string& result,
                                  int timeoutMs = 10000);
// The renderer-side context of the browser's current page; call on TID_RENDERER.
CEF_EXPORT CefRefPtr<CefV8Context> CefTestPageContext(int browserId);
// Makes the next CefInitialize, or every CefBrowserHost::CreateBrowser while set, fail.
CEF_EXPORT void CefTestFailNextInitialize();
CEF_EXPORT void CefTestFailBrowserCreation(bool fail);
// Browsers requested from now on are created this much later on the UI thread.
CEF_EXPORT void CefTestSetCreationDelay(int delayMs);
// What the last CefInitialize and each CefBrowserHost::CreateBrowser were given, as given.
struct CefTestBrowserRequest {
    CefWindowInfo windowInfo;
    CefBrowserSettings settings;
    std::wstring url;
    bool hasRequestContext = false;
    CefRequestContextSettings contextSettings;
};
CEF_EXPORT CefSettings CefTestInitializeSettings();
CEF_EXPORT std::vector<CefTestBrowserRequest> CefTestBrowserRequests();
// The page of the browser asks for a new window, starts a download or gets a key press; each runs
// on the UI thread like the engine's own events.
CEF_EXPORT void CefTestRequestPopup(int browserId, const std::string& url);
CEF_EXPORT void CefTestStartDownload(int browserId, const std::string& url, const std::string& suggestedName);
CEF_EXPORT void CefTestPressKey(int browserId, int windowsKeyCode);
// The user asks for the page's context menu, a script of the page opens a dialog, or a link is
// dragged over the page; each runs on the UI thread. Recorded: "context menu shown: N items" or "no
// context menu"; "script dialog shown: alert|confirm|prompt MESSAGE" (the layer's own dialog),
// "script dialog suppressed", "script dialog answered: true|false INPUT" (the client's answer);
// "drag taken by the page: URL" or "drag refused: URL".
CEF_EXPORT void CefTestOpenContextMenu(int browserId, int x, int y);
CEF_EXPORT void CefTestShowScriptDialog(int browserId, cef_jsdialog_type_t type, const std::string& message,
                                        const std::string& defaultPrompt);
CEF_EXPORT void CefTestDragEnter(int browserId, const std::string& linkUrl);
// Page heaps and browsers still in memory (kept by a context, a value, a frame...); read them once
// the layer's threads are idle.
CEF_EXPORT int CefTestLivePageHeaps();
// The readable blocks of the page the browser shows, in order: kind "title", "heading", "paragraph",
// "item", "row" (cells apart by tabs), "link" or "button", and the text (UTF-8) as painted.
struct CefTestPageBlock {
    std::string kind;
    std::string text;
};
CEF_EXPORT std::vector<CefTestPageBlock> CefTestPageBlocks(int browserId);
// Clicks the block of the page shown now, as the window does: false when there is no such block.
CEF_EXPORT bool CefTestClickBlock(int browserId, int index);
// Where a windowed browser shows the block now, in its window's client coordinates.
CEF_EXPORT bool CefTestBlockArea(int browserId, int index, RECT& area);
CEF_EXPORT int CefTestLiveBrowsers();
