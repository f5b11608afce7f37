/*
 * Lets test code drive open browsers and look into them. Calls that wait for an answer go through
 * CefTestRunOn, which posts a closure to a named thread and waits for it up to a timeout. Calls
 * that raise a client event go through RaiseOnUiThread, which returns at once, so their outcome
 * shows only in what the handlers do and in the recorded events. Both kinds look the browser up by
 * its number inside the task, as it may close before the task runs.
 */
#include <memory>
#include "Browser.h"
#include "Records.h"
#include "TestEvents.h"
#include "Text.h"
#include "cef_testing.h"

bool CefTestRunOn(CefThreadId thread, const std::function<void()>& closure, int timeoutMs)
{
    // Waiting here for a posted task would block the thread that has to run it, so the closure
    // runs directly and the timeout plays no part.
    if (CefCurrentlyOn(thread)) {
        closure();
        return true;
    }
    // The event outlives a timed-out wait: the task may still run later.
    std::shared_ptr<void> done(CreateEventW(nullptr, TRUE, FALSE, nullptr), CloseHandle);
    // The parameter is a reference that may be gone when a late task runs, so the task holds a
    // copy. For the same reason closures should hold what they write to by shared pointer, not by
    // reference to the caller's locals.
    std::function<void()> work = closure;
    if (!CefPostTask(thread, CefCreateClosureTask([done, work] {
            work();
            SetEvent(done.get());
        })))
        return false;
    // A timeout of -1 becomes INFINITE in this cast and waits without end.
    return WaitForSingleObject(done.get(), (DWORD)timeoutMs) == WAIT_OBJECT_0;
}

CefRefPtr<CefV8Context> CefTestPageContext(int browserId)
{
    CefRefPtr<BrowserCore> core = FindBrowser(browserId);
    return core ? core->PageContext().get() : nullptr;
}

bool CefTestEvalInPage(int browserId, const std::string& code, std::string& result, int timeoutMs)
{
    // Shared with the task, which may still run after a timed-out wait.
    struct Outcome {
        bool ok = false;
        // Stays as the answer when the browser or its page context is gone.
        std::string value = "no page";
    };
    auto outcome = std::make_shared<Outcome>();
    std::wstring text = Utf8ToUtf16(code);
    bool ran = CefTestRunOn(TID_RENDERER, [outcome, browserId, text] {
        CefRefPtr<BrowserCore> core = FindBrowser(browserId);
        CefRefPtr<V8ContextImpl> context = core ? core->PageContext() : nullptr;
        if (context)
            outcome->ok = context->EvalToJson(text, outcome->value);
    }, timeoutMs);
    // Without a finished run the outcome is left unread, since the task may still be writing it. A
    // task that could not be posted gives the same text.
    result = ran ? outcome->value : "timed out";
    return ran && outcome->ok;
}

namespace {
class DownloadItemImpl : public CefDownloadItem {
public:
    DownloadItemImpl(const std::wstring& url, const std::wstring& name) : m_url(url), m_name(name) {}
    CefString GetURL() override { return m_url; }
    CefString GetSuggestedFileName() override { return m_name; }

private:
    std::wstring m_url;
    std::wstring m_name;
    IMPLEMENT_REFCOUNTING(DownloadItemImpl);
};

// The layer keeps no downloaded file: a download continued here is only recorded.
class DownloadCallbackImpl : public CefBeforeDownloadCallback {
public:
    void Continue(const CefString& downloadPath, bool) override
    {
        RecordEvent("download continued: " + downloadPath.ToString());
    }
    IMPLEMENT_REFCOUNTING(DownloadCallbackImpl);
};
}

void RaiseOnUiThread(int browserId, const char* what, std::function<void(CefRefPtr<BrowserCore>)> event)
{
    // The task keeps what as a bare pointer, so the text must outlive the call, as the literals
    // passed in this file do.
    CefPostTask(TID_UI, CefCreateClosureTask([browserId, what, event] {
        CefRefPtr<BrowserCore> core = FindBrowser(browserId);
        if (!core || core->IsClosed()) {
            RecordViolation(std::string(what) + " for closed browser " + std::to_string(browserId));
            return;
        }
        event(core);
    }));
}

void CefTestRequestPopup(int browserId, const std::string& url)
{
    std::wstring target = Utf8ToUtf16(url);
    RaiseOnUiThread(browserId, "pop-up", [target](CefRefPtr<BrowserCore> core) {
        CefRefPtr<CefLifeSpanHandler> lifeSpan = core->Client()->GetLifeSpanHandler();
        // A true answer from OnBeforePopup blocks the pop-up, so it is recorded as opened only
        // without a handler or when the handler lets it pass.
        if (!lifeSpan || !lifeSpan->OnBeforePopup(core->BrowserSide(), core->MainFrame(false), target, CefString()))
            RecordEvent("pop-up window opened: " + Utf16ToUtf8(target));
    });
}

void CefTestStartDownload(int browserId, const std::string& url, const std::string& suggestedName)
{
    std::wstring address = Utf8ToUtf16(url), name = Utf8ToUtf16(suggestedName);
    RaiseOnUiThread(browserId, "download", [address, name](CefRefPtr<BrowserCore> core) {
        if (CefRefPtr<CefDownloadHandler> downloads = core->Client()->GetDownloadHandler())
            downloads->OnBeforeDownload(core->BrowserSide(), new DownloadItemImpl(address, name), name,
                                        new DownloadCallbackImpl());
    });
}

void CefTestPressKey(int browserId, int windowsKeyCode)
{
    RaiseOnUiThread(browserId, "key", [windowsKeyCode](CefRefPtr<BrowserCore> core) {
        CefRefPtr<CefKeyboardHandler> keys = core->Client()->GetKeyboardHandler();
        // Press and release are offered separately; with no handler for key code 13, "key reached
        // the page: 13" is recorded twice.
        for (UINT message : {WM_KEYDOWN, WM_KEYUP}) {
            CefKeyEvent event;
            event.type = message == WM_KEYDOWN ? KEYEVENT_RAWKEYDOWN : KEYEVENT_KEYUP;
            event.windows_key_code = windowsKeyCode;
            MSG native = {core->Window(), message, (WPARAM)windowsKeyCode, 0};
            if (!keys || !keys->OnKeyEvent(core->BrowserSide(), event, &native))
                RecordEvent("key reached the page: " + std::to_string(windowsKeyCode));
        }
    });
}

std::vector<CefTestPageBlock> CefTestPageBlocks(int browserId)
{
    std::vector<CefTestPageBlock> blocks;
    CefRefPtr<BrowserCore> core = FindBrowser(browserId);
    // The shared pointer keeps this content alive while it is read, even if the browser moves to
    // another page meanwhile.
    std::shared_ptr<PageContent> page = core ? core->Page() : nullptr;
    if (page) {
        for (const PageBlock& block : page->Read().blocks)
            blocks.push_back(CefTestPageBlock{PageBlockKindName(block.kind), Utf16ToUtf8(block.text)});
    }
    return blocks;
}

bool CefTestClickBlock(int browserId, int index)
{
    CefRefPtr<BrowserCore> core = FindBrowser(browserId);
    std::shared_ptr<PageContent> page = core ? core->Page() : nullptr;
    PageBlock block;
    // The block itself is not used; reading it tells whether the index exists.
    if (!page || !page->Block(index, block))
        return false;
    // The task carries the page the index was checked against, not whichever page is shown by
    // then. True means that the click was posted, not that it had an effect.
    return CefPostTask(TID_UI, CefCreateClosureTask([core, page, index] { core->ActivateBlock(page, index); }));
}

bool CefTestBlockArea(int browserId, int index, RECT& area)
{
    // Shared with the task, which may still run after a timed-out wait.
    struct Outcome {
        bool found = false;
        RECT area = {};
    };
    auto outcome = std::make_shared<Outcome>();
    bool ran = CefTestRunOn(TID_UI, [outcome, browserId, index] {
        CefRefPtr<BrowserCore> core = FindBrowser(browserId);
        HWND window = core ? core->Window() : nullptr;
        // Without a window there is no area to measure, so the view is not asked.
        outcome->found = window && core->View()->BlockArea(window, index, outcome->area);
    });
    area = outcome->area;
    return ran && outcome->found;
}
