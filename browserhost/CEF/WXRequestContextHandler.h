#pragma once
// The handler of each browser's own request context over the profile folder.
#include <string>
#include "cef_request_context.h"

class WXRequestContextHandler : public CefRequestContextHandler {
public:
    explicit WXRequestContextHandler(const std::wstring& profilePath) : m_path(profilePath) {}
    const std::wstring& Path() const { return m_path; }

private:
    const std::wstring m_path;
    IMPLEMENT_REFCOUNTING(WXRequestContextHandler);
};

// The folder "tmp\<executable's base name>" beside the executable; not created here.
std::wstring ProfilePath();
