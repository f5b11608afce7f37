#pragma once
// Page contexts on the Duktape engine: one heap per page, fresh for every navigation.
#include <memory>
#include <string>
#include "PageContent.h"
#include "ScriptBudget.h"
#include "cef_browser.h"
#include "cef_v8.h"

struct JsHeap;
class V8ContextImpl;

class V8ContextImpl : public CefV8Context {
public:
    V8ContextImpl(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, std::shared_ptr<PageScripts> scripts);
    ~V8ContextImpl() override;

    bool IsValid() override;
    CefRefPtr<CefBrowser> GetBrowser() override;
    CefRefPtr<CefFrame> GetFrame() override;
    CefRefPtr<CefV8Value> GetGlobal() override;
    bool Enter() override;
    bool Exit() override;
    bool IsSame(CefRefPtr<CefV8Context> that) override;
    bool Eval(const CefString& code, CefRefPtr<CefV8Value>& retval, CefRefPtr<CefV8Exception>& exception) override;

    // The page has gone (navigation or close): the context no longer belongs to a browser.
    void Detach();
    // Whether its page may still run code (see PageScripts).
    const std::shared_ptr<PageScripts>& Scripts() const;
    // Sets up window, document (showing page) and console, then runs every registered extension.
    void InitializePage(const std::wstring& url, std::shared_ptr<PageContent> page);
    // Runs one of the page's scripts; an uncaught error goes to the page's console and is recorded.
    // False when the engine ended it (its budget ran out, or the scripts were stopped) or the page
    // may no longer run code.
    bool RunPageScript(const std::wstring& code, const std::string& sourceName);
    // The value of code as JSON; false with the error text when it threw or was refused.
    bool EvalToJson(const std::wstring& code, std::string& result);

    const std::shared_ptr<JsHeap>& Heap() const { return m_heap; }
    // The content the page's document shows (null before InitializePage).
    std::shared_ptr<PageContent> Page() const;

private:
    std::shared_ptr<JsHeap> m_heap;
    CefRefPtr<CefBrowser> m_browser;
    CefRefPtr<CefFrame> m_frame;
    bool m_attached = true;
    IMPLEMENT_REFCOUNTING(V8ContextImpl);
};

// Drops the registered extensions (the renderer ends).
void ClearExtensions();
