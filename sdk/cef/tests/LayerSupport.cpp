#include "LayerSupport.h"
#include <gtest/gtest.h>
#include <chrono>
#include "cef_testing.h"

namespace {
const auto kWait = std::chrono::seconds(10);
}

bool RecordingRenderer::OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefProcessId,
                                                 CefRefPtr<CefProcessMessage> message)
{
    if (onMessage)
        onMessage(message);
    return true;
}

void RecordingClient::OnAfterCreated(CefRefPtr<CefBrowser> browser)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_browser = browser;
}

void RecordingClient::OnBeforeClose(CefRefPtr<CefBrowser>)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_closed = true;
    m_changed.notify_all();
}

void RecordingClient::OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int httpStatusCode)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_loads.push_back("end " + std::to_string(httpStatusCode));
    m_changed.notify_all();
}

void RecordingClient::OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, cef_errorcode_t errorCode,
                                  const CefString&, const CefString&)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_loads.push_back("error " + std::to_string(errorCode));
    m_changed.notify_all();
}

std::vector<std::string> RecordingClient::Loads()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_loads;
}

bool RecordingClient::WaitForLoads(size_t count)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, kWait, [&] { return m_loads.size() >= count; });
}

bool RecordingClient::WaitForClosed()
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, kWait, [&] { return m_closed; });
}

CefRefPtr<CefBrowser> RecordingClient::Browser()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_browser;
}

void RecordingClient::ForgetBrowser()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_browser = nullptr;
}

LayerSession::LayerSession() : app(new RecordingRenderer()), client(new RecordingClient())
{
    CefTestClearRecords();
    CefSettings settings;
    settings.multi_threaded_message_loop = 1;
    EXPECT_TRUE(CefInitialize(CefMainArgs(GetModuleHandleW(nullptr)), settings, app.get(), nullptr));
}

LayerSession::~LayerSession()
{
    if (CefRefPtr<CefBrowser> browser = client->Browser()) {
        browser->GetHost()->CloseBrowser(true);
        EXPECT_TRUE(client->WaitForClosed());
    }
    CefShutdown();
    EXPECT_EQ(expectedViolations, CefTestViolations());
}

bool LayerSession::Open(const std::string& url)
{
    EXPECT_TRUE(CefBrowserHost::CreateBrowser(CefWindowInfo(), client.get(), url, CefBrowserSettings(), nullptr));
    return client->WaitForLoads(1);
}

bool LayerSession::Navigate(const std::string& url)
{
    size_t loads = client->Loads().size();
    client->Browser()->GetMainFrame()->LoadURL(url);
    return client->WaitForLoads(loads + 1);
}

int LayerSession::BrowserId()
{
    return client->Browser() ? client->Browser()->GetIdentifier() : 0;
}
