#pragma once
// What the test calls raise in an open browser.
#include <functional>
#include "Browser.h"

// Runs an event of an open browser's client on the UI thread; for a closed one records a violation.
void RaiseOnUiThread(int browserId, const char* what, std::function<void(CefRefPtr<BrowserCore>)> event);
