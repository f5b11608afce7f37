#include "PageSupport.h"
#include <algorithm>
#include "cef_testing.h"

std::vector<std::string> BlockLines(int browserId)
{
    std::vector<std::string> lines;
    for (const CefTestPageBlock& block : CefTestPageBlocks(browserId))
        lines.push_back(block.kind + ": " + block.text);
    return lines;
}

bool WaitForEvent(const std::string& event)
{
    return PumpUntil([&] {
        std::vector<std::string> events = CefTestEvents();
        return std::find(events.begin(), events.end(), event) != events.end();
    });
}

bool PumpUntil(const std::function<bool()>& condition)
{
    DWORD deadline = GetTickCount() + 10000;
    while (!condition()) {
        if (GetTickCount() > deadline)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
    return true;
}

HWND CreateParentWindow()
{
    WNDCLASSEXW wc = {sizeof(wc)};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LayerTestParent";
    RegisterClassExW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"parent", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

std::string DataPage(const std::string& html)
{
    return "data:text/html," + html;
}

bool BrowseRecordingClient::OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest> request,
                                           bool)
{
    std::string url = request->GetURL().ToString();
    std::lock_guard<std::mutex> guard(m_askedLock);
    m_asked.push_back(url);
    return !m_cancelPrefix.empty() && url.compare(0, m_cancelPrefix.size(), m_cancelPrefix) == 0;
}

void BrowseRecordingClient::CancelFrom(const std::string& cancelPrefix)
{
    std::lock_guard<std::mutex> guard(m_askedLock);
    m_cancelPrefix = cancelPrefix;
}

std::vector<std::string> BrowseRecordingClient::Asked()
{
    std::lock_guard<std::mutex> guard(m_askedLock);
    return m_asked;
}

bool BrowseRecordingClient::WaitForAsked(size_t count)
{
    return PumpUntil([&] { return Asked().size() >= count; });
}
