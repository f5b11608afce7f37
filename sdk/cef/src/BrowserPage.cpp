// What a browser does with the readable content of its pages: reading it from the document, and
// the clicks on its links and buttons.
#include <atomic>
#include "Browser.h"
#include "PageAddress.h"
#include "PageFetch.h"
#include "cef_task.h"

// A document whose fetch failed gives a page without blocks, which still carries its address and
// title.
std::shared_ptr<PageContent> BrowserCore::ReadPage(const PageDocument& document, const std::wstring& url,
                                                   const std::wstring& title)
{
    std::vector<PageBlock> blocks;
    if (document.errorCode == 0)
        blocks = ReadPageBlocks(document.body);
    // The repaint callback keeps the identifier instead of a reference, so a page that outlives
    // its browser does not hold it; the lookup then finds nothing and the repaint is dropped.
    int id = m_id;
    // A script changing the page many times asks for one repaint at a time.
    auto repaintAsked = std::make_shared<std::atomic<bool>>(false);
    return std::make_shared<PageContent>(std::move(blocks), url, title, [id, repaintAsked] {
        if (repaintAsked->exchange(true))
            return;
        CefPostTask(TID_UI, CefCreateClosureTask([id, repaintAsked] {
            // Cleared before the window is invalidated, so a change arriving from here on posts a
            // repaint of its own and is not lost.
            repaintAsked->store(false);
            CefRefPtr<BrowserCore> core = FindBrowser(id);
            if (HWND window = core ? core->Window() : nullptr)
                InvalidateRect(window, nullptr, FALSE);
        }));
    });
}

void BrowserCore::ActivateBlock(const std::shared_ptr<PageContent>& page, int index)
{
    PageBlock block;
    // The click may come after another page replaced the one it was aimed at, so the page is
    // compared by identity.
    if (!page || page != Page() || IsClosed() || !page->Block(index, block))
        return;
    std::wstring code;
    if (block.kind == PageBlockKind::Button) {
        RunInPage(page, block.action, "onclick");
    } else if (block.kind == PageBlockKind::Link) {
        if (JavascriptCode(block.action, code)) {
            RunInPage(page, code, "javascript: link");
            return;
        }
        // Relative links resolve against the address of the clicked page; an empty result leaves
        // the click without effect.
        std::wstring target = ResolveAddress(page->Address(), block.action);
        if (!target.empty())
            StartNavigation(target, true);
    }
}

void BrowserCore::RunInPage(const std::shared_ptr<PageContent>& page, const std::wstring& code,
                            const std::string& sourceName)
{
    if (code.empty())
        return;
    CefRefPtr<BrowserCore> self = this;
    // The checks run inside the task, because a navigation or close can happen between posting and
    // running.
    CefPostTask(TID_RENDERER, CefCreateClosureTask([self, page, code, sourceName] {
        CefRefPtr<V8ContextImpl> context = self->m_pageContext;
        if (context && !self->IsClosed() && context->Page() == page)
            context->RunPageScript(code, sourceName);
    }));
}
