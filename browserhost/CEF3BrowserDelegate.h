#pragma once
// The host's receiver of one browser's events. The library keeps a clone per registration, calls the
// clones' On* operations on the engine's UI thread, reads their identities, and deletes the clones
// through the virtual destructor; host and library share this header and one heap.
#include <string>
#include "DelegateIdentity.h"
#include "cef_browser.h"

enum BrowserEventType {
    BrowserCreated = 1,
    LoadStart = 2,
    LoadEnd = 3,   // value: the HTTP status
    LoadError = 4, // value: the engine's error code
};

enum BrowserLinkKind {
    BeforeBrowse = 1,
    Popup = 2,
};

enum BrowserDisplayKind {
    Title = 1,   // the page title, ANSI code page
    Address = 2, // the new address, UTF-8
};

struct BrowserEventDetailArgs {
    int code = 0;
    int errorCode = 0;
    std::wstring failedUrl;
    std::wstring errorText;
};

class CCEF3BrowserDelegateBase {
public:
    enum Kind { EventKind, EventDetailKind, LoadStateKind, DisplayKind, NewLinkKind, DownloadKind, KindCount };

    virtual ~CCEF3BrowserDelegateBase() {}

    virtual bool DownloadTask(std::string url, std::string fileName, bool* handled)
    {
        return OnDownloadTask(url, fileName, handled);
    }
    virtual bool NewBrowserLink(std::wstring url, std::wstring referrer, std::wstring frameUrl, std::wstring frameName,
                                int linkKind, bool* cancel)
    {
        return OnNewBrowserLink(url, referrer, frameUrl, frameName, linkKind, cancel);
    }
    virtual bool BrowserDisplay(std::string text, int displayKind) { return OnBrowserDisplay(text, displayKind); }
    virtual bool StateLoadChange(bool isLoading, bool canGoBack, bool canGoForward)
    {
        return OnStateLoadChange(isLoading, canGoBack, canGoForward);
    }
    virtual bool BrowserEventDetail(BrowserEventDetailArgs args) { return OnBrowserEventDetail(args); }
    virtual bool BrowserEvent(int eventType, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int value)
    {
        return OnBrowserEvent(eventType, browser, frame, value);
    }

    virtual bool OnDownloadTask(std::string, std::string, bool*) { return false; }
    virtual bool OnNewBrowserLink(std::wstring, std::wstring, std::wstring, std::wstring, int, bool*) { return false; }
    virtual bool OnBrowserDisplay(std::string, int) { return false; }
    virtual bool OnStateLoadChange(bool, bool, bool) { return false; }
    virtual bool OnBrowserEventDetail(BrowserEventDetailArgs) { return false; }
    virtual bool OnBrowserEvent(int, CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int) { return false; }
    virtual CCEF3BrowserDelegateBase* Clone() const { return nullptr; }

    // Same bound object and the same member function (or none) for each of the six kinds.
    bool IsSameDelegate(const CCEF3BrowserDelegateBase& other) const
    {
        for (int i = 0; i < KindCount; ++i) {
            if (m_identity[i] != other.m_identity[i])
                return false;
        }
        return m_object == other.m_object;
    }

protected:
    void* m_object = nullptr;
    DelegateIdentity m_identity[KindCount];
};

template <class T>
class CCEF3BrowserDelegate : public CCEF3BrowserDelegateBase {
public:
    typedef bool (T::*EventMember)(int, CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int);
    typedef bool (T::*EventDetailMember)(BrowserEventDetailArgs);
    typedef void (T::*LoadStateMember)(bool, bool, bool);
    typedef void (T::*DisplayMember)(std::string, int);
    typedef void (T::*NewLinkMember)(std::wstring, std::wstring, std::wstring, std::wstring, int, bool*);
    typedef void (T::*DownloadMember)(std::string, std::string, bool*);

    CCEF3BrowserDelegate(T* object, EventMember member) : m_target(object), m_event(member) { Bind(EventKind, member); }
    CCEF3BrowserDelegate(T* object, EventDetailMember member) : m_target(object), m_eventDetail(member)
    {
        Bind(EventDetailKind, member);
    }
    CCEF3BrowserDelegate(T* object, LoadStateMember member) : m_target(object), m_loadState(member)
    {
        Bind(LoadStateKind, member);
    }
    CCEF3BrowserDelegate(T* object, DisplayMember member) : m_target(object), m_display(member)
    {
        Bind(DisplayKind, member);
    }
    CCEF3BrowserDelegate(T* object, NewLinkMember member) : m_target(object), m_newLink(member)
    {
        Bind(NewLinkKind, member);
    }
    CCEF3BrowserDelegate(T* object, DownloadMember member) : m_target(object), m_download(member)
    {
        Bind(DownloadKind, member);
    }

    bool OnBrowserEvent(int eventType, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int value) override
    {
        return m_target && m_event && (m_target->*m_event)(eventType, browser, frame, value);
    }
    bool OnBrowserEventDetail(BrowserEventDetailArgs args) override
    {
        return m_target && m_eventDetail && (m_target->*m_eventDetail)(args);
    }
    // The four notification kinds never stop a walk.
    bool OnStateLoadChange(bool isLoading, bool canGoBack, bool canGoForward) override
    {
        if (m_target && m_loadState)
            (m_target->*m_loadState)(isLoading, canGoBack, canGoForward);
        return true;
    }
    bool OnBrowserDisplay(std::string text, int displayKind) override
    {
        if (m_target && m_display)
            (m_target->*m_display)(text, displayKind);
        return true;
    }
    bool OnNewBrowserLink(std::wstring url, std::wstring referrer, std::wstring frameUrl, std::wstring frameName,
                          int linkKind, bool* cancel) override
    {
        if (m_target && m_newLink)
            (m_target->*m_newLink)(url, referrer, frameUrl, frameName, linkKind, cancel);
        return true;
    }
    bool OnDownloadTask(std::string url, std::string fileName, bool* handled) override
    {
        if (m_target && m_download)
            (m_target->*m_download)(url, fileName, handled);
        return true;
    }
    CCEF3BrowserDelegateBase* Clone() const override { return new CCEF3BrowserDelegate(*this); }

private:
    template <class Member>
    void Bind(Kind kind, Member member)
    {
        m_object = m_target;
        m_identity[kind] = DelegateIdentity::Of(member);
    }

    T* m_target = nullptr;
    EventMember m_event = nullptr;
    EventDetailMember m_eventDetail = nullptr;
    LoadStateMember m_loadState = nullptr;
    DisplayMember m_display = nullptr;
    NewLinkMember m_newLink = nullptr;
    DownloadMember m_download = nullptr;
};
