/*
 * Scans the HTML of a loaded page for iframe tags that name a source and takes these through the
 * client's handlers as child frames. LoadSubFrames resolves the addresses and gives new frame
 * objects to LoadSubFrame, which asks the request handler, reports address and load start, and
 * posts the fetch to the IO thread. The document then travels back to the UI thread, where
 * FinishSubFrame reports it. A frame carries the number of the navigation it came from, and both
 * UI steps check it first, so a frame whose page was left falls silent.
 */
#include "SubFrames.h"
#include <atomic>
#include <mutex>
#include "PageFetch.h"
#include "Text.h"
#include "WebFetch.h"
#include "cef_task.h"

namespace {
// Main frames carry their browser's identifier; sub-frames count from here.
std::atomic<int64_t> g_nextSubFrameId{1LL << 32};

// A sub-frame is valid while its browser still shows the page it belongs to.
class SubFrameImpl : public CefFrame {
public:
    SubFrameImpl(CefRefPtr<BrowserCore> core, int navigationId, const FetchCancel& fetches, const std::wstring& name)
        : m_core(core), m_navigationId(navigationId), m_fetches(fetches), m_name(name), m_id(g_nextSubFrameId++)
    {
    }

    bool IsValid() override { return m_core->IsCurrent(m_navigationId); }
    bool IsMain() override { return false; }
    bool IsFocused() override { return false; }
    CefString GetName() override { return m_name; }
    int64_t GetIdentifier() override { return m_id; }
    CefString GetURL() override
    {
        // LoadSubFrame writes the address on the UI thread while a handler may ask for it from
        // another, so both sides take the lock. The returned string is built before the guard
        // goes.
        std::lock_guard<std::mutex> guard(m_lock);
        return m_url;
    }
    CefRefPtr<CefBrowser> GetBrowser() override { return m_core->BrowserSide(); }
    void LoadURL(const CefString& url) override;
    void ExecuteJavaScript(const CefString&, const CefString&, int) override {}
    CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }

    CefRefPtr<BrowserCore> Core() const { return m_core; }
    const FetchCancel& Fetches() const { return m_fetches; }
    void SetUrl(const std::wstring& url)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_url = url;
    }

private:
    CefRefPtr<BrowserCore> m_core;
    const int m_navigationId;
    const FetchCancel m_fetches;
    const std::wstring m_name;
    const int64_t m_id;
    std::mutex m_lock;
    std::wstring m_url;
    IMPLEMENT_REFCOUNTING(SubFrameImpl);
};

void PostTo(CefThreadId thread, std::function<void()> closure)
{
    CefPostTask(thread, CefCreateClosureTask(std::move(closure)));
}

void FinishSubFrame(CefRefPtr<SubFrameImpl> frame, const PageDocument& document)
{
    CefRefPtr<BrowserCore> core = frame->Core();
    CefRefPtr<CefLoadHandler> load = core->Client()->GetLoadHandler();
    // The page may have been left while the fetch ran; the client then hears neither an end nor an
    // error for this frame.
    if (!frame->IsValid() || !load)
        return;
    if (document.errorCode == 0)
        load->OnLoadEnd(core->BrowserSide(), frame.get(), document.httpStatus);
    else
        load->OnLoadError(core->BrowserSide(), frame.get(), (cef_errorcode_t)document.errorCode, document.errorText,
                          frame->GetURL());
}

// TID_UI.
void LoadSubFrame(CefRefPtr<SubFrameImpl> frame, const std::wstring& url, const std::wstring& referrer)
{
    CefRefPtr<BrowserCore> core = frame->Core();
    CefRefPtr<CefClient> client = core->Client();
    CefRefPtr<CefBrowser> browser = core->BrowserSide();
    if (!frame->IsValid())
        return;
    CefRefPtr<CefRequestHandler> requests = client->GetRequestHandler();
    // A true answer cancels the load: the frame keeps its earlier address and no load start is
    // reported.
    if (requests && requests->OnBeforeBrowse(browser, frame.get(), CreateRequest(url, referrer), false))
        return;
    // Set before the handlers are told, so that one asking the frame for its URL gets the new
    // address.
    frame->SetUrl(url);
    if (CefRefPtr<CefDisplayHandler> display = client->GetDisplayHandler())
        display->OnAddressChange(browser, frame.get(), url);
    if (CefRefPtr<CefLoadHandler> load = client->GetLoadHandler())
        load->OnLoadStart(browser, frame.get());
    // FetchDocument hands back the whole document, so it is called on the IO thread and the UI
    // thread goes on meanwhile. The captured references keep frame and browser core alive across
    // both hops.
    PostTo(TID_IO, [frame, core, url] {
        auto document = std::make_shared<PageDocument>(
            FetchDocument(url, CookieManagerFor(core->RequestContext()), frame->Fetches()));
        PostTo(TID_UI, [frame, document] { FinishSubFrame(frame, *document); });
    });
}

void SubFrameImpl::LoadURL(const CefString& url)
{
    CefRefPtr<SubFrameImpl> self = this;
    std::wstring address = url.ToWString();
    // The address still held when the task runs serves as referrer; it is read before LoadSubFrame
    // replaces it.
    PostTo(TID_UI, [self, address] { LoadSubFrame(self, address, self->GetURL()); });
}

// The value of a quoted or bare attribute of a tag (lowerTag: the same tag in lower case).
bool AttributeValue(const std::string& tag, const std::string& lowerTag, const std::string& name, std::string& value)
{
    // The name must follow white space, so in <iframe data-src="a" src="b"> the first hit for src
    // is passed over and the value is b. Offsets found in lowerTag are used in tag, so the two
    // must be equally long.
    for (size_t at = lowerTag.find(name + "="); at != std::string::npos; at = lowerTag.find(name + "=", at + 1)) {
        if (at == 0 || !isspace((unsigned char)lowerTag[at - 1]))
            continue;
        size_t start = at + name.size() + 1;
        char quote = start < tag.size() ? tag[start] : 0;
        // A quoted value starts past its quote, hence ++start, and runs to the same quote; a bare
        // one ends at white space. Without an end the rest of the tag is taken, which is empty
        // when nothing follows the equals sign.
        size_t end = quote == '"' || quote == '\'' ? tag.find(quote, ++start) : tag.find_first_of(" \t\r\n>", start);
        value = DecodeHtmlEntities(tag.substr(start, end == std::string::npos ? std::string::npos : end - start));
        return true;
    }
    return false;
}
}

std::vector<SubFrameSource> SubFrameSources(const std::string& body)
{
    std::vector<SubFrameSource> sources;
    std::string lower = LowerAscii(body);
    for (size_t open = lower.find("<iframe"); open != std::string::npos && sources.size() < kMaxSubFrames;
         open = lower.find("<iframe", open + 1)) {
        size_t end = lower.find('>', open);
        if (end == std::string::npos)
            break;
        std::string tag = body.substr(open, end - open), lowerTag = lower.substr(open, end - open);
        SubFrameSource source;
        // A tag without a source, or with an empty one, yields no frame and does not count towards
        // kMaxSubFrames.
        if (AttributeValue(tag, lowerTag, "src", source.src) && !source.src.empty()) {
            AttributeValue(tag, lowerTag, "name", source.name);
            sources.push_back(source);
        }
    }
    return sources;
}

void LoadSubFrames(CefRefPtr<BrowserCore> core, int navigationId, const FetchCancel& fetches,
                   const std::wstring& pageUrl, const std::string& body)
{
    for (const SubFrameSource& source : SubFrameSources(body)) {
        std::wstring url = Utf8ToUtf16(ResolveAddress(Utf16ToUtf8(pageUrl), source.src));
        // A handler called for one frame may navigate the browser away; the frames after it then
        // fail the check at the start of LoadSubFrame.
        LoadSubFrame(new SubFrameImpl(core, navigationId, fetches, Utf8ToUtf16(source.name)), url, pageUrl);
    }
}
