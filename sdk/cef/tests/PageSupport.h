#pragma once
// Reading what a page shows and what its scripts recorded, and a client that watches navigations.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>
#include "LayerSupport.h"

// The blocks of the page the browser shows, as "kind: text".
std::vector<std::string> BlockLines(int browserId);
// Waits, pumping messages, until the event is recorded (console output, script errors...).
bool WaitForEvent(const std::string& event);
// Pumps this thread's messages (a parent window lives here) until the condition holds.
bool PumpUntil(const std::function<bool()>& condition);
// A top-level window on this thread for browsers to be children of.
HWND CreateParentWindow();
// A data: address of the page.
std::string DataPage(const std::string& html);

// Records the address of every navigation OnBeforeBrowse is asked about, and cancels those whose
// address starts with the cancel prefix (none when it is empty).
class BrowseRecordingClient : public RecordingClient, public CefRequestHandler {
public:
    explicit BrowseRecordingClient(const std::string& cancelPrefix) : m_cancelPrefix(cancelPrefix) {}
    void CancelFrom(const std::string& cancelPrefix);
    CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
    bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                        bool isRedirect) override;
    std::vector<std::string> Asked();
    bool WaitForAsked(size_t count);

private:
    std::mutex m_askedLock;
    std::string m_cancelPrefix;
    std::vector<std::string> m_asked;
    IMPLEMENT_REFCOUNTING(BrowseRecordingClient);
};
