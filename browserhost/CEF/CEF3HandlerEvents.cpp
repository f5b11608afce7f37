// What each browser event raises: delegate calls, the system's browser for pop-ups and downloads,
// and the keys the client answers itself.
#include "CEF3Handler.h"
#include "SystemBrowser.h"
#include "WXRequestContextHandler.h"

namespace {
// Compared exactly, case included, with the suggested name; a match ends the download before any
// delegate or the system's browser hears of it.
const wchar_t kIgnoredDownloadName[] = L"OskanBrowser.exe";

// Converts in two calls: the first only measures, the second fills. The size is passed explicitly,
// so no terminating null is counted or stored. Empty input measures 0 and gives an empty string.
std::string Utf16ToAnsi(const std::wstring& text)
{
    int length = WideCharToMultiByte(CP_ACP, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string out(length > 0 ? length : 0, '\0');
    if (length > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), (int)text.size(), &out[0], length, nullptr, nullptr);
    return out;
}
}

void CCEF3Handler::NotifyBrowserEvent(int eventType, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                      int value)
{
    // A late delegate hears of the creation before anything else. Both lists are taken under one
    // lock: one added between the two would hear this event first.
    BrowserDelegateList late, listed;
    {
        std::lock_guard<std::mutex> guard(m_delegateLock);
        // The swap empties the waiting list, so a later event does not announce the creation to
        // the same delegates again.
        late.swap(m_awaitingCreation);
        listed = m_delegates[EventList];
    }
    // Delegates run on the copies with the lock released: one that registers another from its
    // callback would otherwise wait on a mutex its own thread holds.
    AnnounceCreation(late);
    NotifyBrowserDelegates(listed, [&](CCEF3BrowserDelegateBase& delegate) {
        return delegate.OnBrowserEvent(eventType, browser, frame, value);
    });
}

void CCEF3Handler::OnLoadingStateChange(CefRefPtr<CefBrowser>, bool isLoading, bool canGoBack, bool canGoForward)
{
    NotifyBrowserDelegates(DelegatesOf(LoadStateList), [&](CCEF3BrowserDelegateBase& delegate) {
        return delegate.OnStateLoadChange(isLoading, canGoBack, canGoForward);
    });
}

void CCEF3Handler::OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame)
{
    NotifyBrowserEvent(LoadStart, browser, frame, 0);
}

// Runs at the end of each frame's load, subframes included, with the HTTP status as the event's
// value, e.g. 404. The cookie store is flushed after the delegates have run; without a context
// handler that step is skipped.
void CCEF3Handler::OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode)
{
    NotifyBrowserEvent(LoadEnd, browser, frame, httpStatusCode);
    if (CefRefPtr<WXRequestContextHandler> handler = ContextHandlerOf(browser))
        handler->FlushCookieStore();
}

// One failure is raised twice: first as a LoadError event with the code as its value, then to the
// detail delegates with the failed address and the text. A delegate registered in just one of the
// lists gets just that form.
void CCEF3Handler::OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, cef_errorcode_t errorCode,
                               const CefString& errorText, const CefString& failedUrl)
{
    NotifyBrowserEvent(LoadError, browser, frame, errorCode);
    BrowserEventDetailArgs details;
    details.code = LoadError;
    details.errorCode = errorCode;
    details.failedUrl = failedUrl.ToWString();
    details.errorText = errorText.ToWString();
    NotifyBrowserDelegates(DelegatesOf(EventDetailList), [&](CCEF3BrowserDelegateBase& delegate) {
        return delegate.OnBrowserEventDetail(details);
    });
}

void CCEF3Handler::OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& url)
{
    // ToString gives UTF-8, unlike the title below, which goes out in the ANSI code page through
    // the same callback; the kind argument tells them apart.
    std::string address = url.ToString();
    NotifyBrowserDelegates(DelegatesOf(DisplayList), [&](CCEF3BrowserDelegateBase& delegate) {
        return delegate.OnBrowserDisplay(address, Address);
    });
}

void CCEF3Handler::OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title)
{
    std::string text = Utf16ToAnsi(title.ToWString());
    NotifyBrowserDelegates(DelegatesOf(DisplayList), [&](CCEF3BrowserDelegateBase& delegate) {
        return delegate.OnBrowserDisplay(text, Title);
    });
}

bool CCEF3Handler::OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                                  bool)
{
    BrowserDelegateList delegates = DelegatesOf(NewLinkList);
    // With nobody listening, the navigation goes on and no strings are built.
    if (!request || delegates.empty())
        return false;
    std::wstring frameUrl = frame->GetURL().ToWString();
    std::wstring frameName = frame->IsMain() ? frame->GetName().ToWString() : L"SubFrame";
    std::wstring url = request->GetURL().ToWString();
    std::wstring referrer = request->GetReferrerURL().ToWString();
    // The delegates called share this flag, so a later one can overwrite an earlier answer. Left
    // untouched it stays false and the navigation proceeds; true cancels it.
    bool cancel = false;
    NotifyBrowserDelegates(delegates, [&](CCEF3BrowserDelegateBase& delegate) {
        return delegate.OnNewBrowserLink(url, referrer, frameUrl, frameName, BeforeBrowse, &cancel);
    });
    return cancel;
}

bool CCEF3Handler::OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& targetUrl,
                                 const CefString&)
{
    std::wstring url = targetUrl.ToWString();
    // A pop-up uses the navigation callback with empty referrer and frame; here the flag means
    // handled, not cancel.
    bool handled = false;
    NotifyBrowserDelegates(DelegatesOf(NewLinkList), [&](CCEF3BrowserDelegateBase& delegate) {
        return delegate.OnNewBrowserLink(url, L"", L"", L"", Popup, &handled);
    });
    if (!handled)
        OpenPopupInSystemBrowser(url);
    // True cancels the engine's own pop-up in either case, whether a delegate took the address or
    // the system's browser got it.
    return true;
}

// The download is never continued: the engine drops it.
void CCEF3Handler::OnBeforeDownload(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem> downloadItem,
                                    const CefString& suggestedName, CefRefPtr<CefBeforeDownloadCallback>)
{
    std::wstring fileName = suggestedName.ToWString();
    if (fileName == kIgnoredDownloadName)
        return;
    std::wstring address = downloadItem->GetURL().ToWString();
    // Delegates get ANSI copies, while the system's browser below gets the original UTF-16
    // address, which loses no characters.
    std::string ansiAddress = Utf16ToAnsi(address), ansiName = Utf16ToAnsi(fileName);
    bool handled = false;
    NotifyBrowserDelegates(DelegatesOf(DownloadList), [&](CCEF3BrowserDelegateBase& delegate) {
        return delegate.OnDownloadTask(ansiAddress, ansiName, &handled);
    });
    if (!handled)
        OpenDownloadInSystemBrowser(address);
}

// F5 reloads; F12 is swallowed (no developer tools).
bool CCEF3Handler::OnKeyEvent(CefRefPtr<CefBrowser>, const CefKeyEvent& event, MSG* osEvent)
{
    // Only key-down messages count, so releasing F5 does not reload a second time.
    if (!osEvent || osEvent->message != WM_KEYDOWN)
        return false;
    if (event.windows_key_code == VK_F5) {
        Reload();
        return true;
    }
    return event.windows_key_code == VK_F12;
}

// No context menu is shown.
void CCEF3Handler::OnBeforeContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefContextMenuParams>,
                                       CefRefPtr<CefMenuModel> model)
{
    model->Clear();
}

// The engine shows its own alert, confirm and prompt dialogs.
bool CCEF3Handler::OnJSDialog(CefRefPtr<CefBrowser>, const CefString&, const CefString&, cef_jsdialog_type_t,
                              const CefString&, const CefString&, CefRefPtr<CefJSDialogCallback>, bool&)
{
    // False hands the dialog to the engine; the callback is there for a client that returns true
    // and answers itself.
    return false;
}

// Dragging into the page keeps the engine's behaviour.
bool CCEF3Handler::OnDragEnter(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData>, cef_drag_operations_mask_t)
{
    return false;
}

void CCEF3Handler::UpdateDragCursor(CefRefPtr<CefBrowser>, cef_drag_operations_mask_t)
{
}
