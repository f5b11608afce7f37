/*
 * Holds each manager's cookies in a vector and records every change beside it, so that a flush
 * merges just those changes into the folder's file. Public calls check their arguments at once and
 * do the rest on TID_IO through RunOnIo, where LoadOnce has to come before m_cookies is read or
 * changed. Put and RemoveAt keep the vector and the record m_changes in step; Flush empties the
 * record. m_lock guards these two vectors of one manager, g_storeLock the writing of files,
 * g_globalLock the global manager and its settings. GetGlobalManager gives null until
 * StartGlobalCookieManager has run.
 */
#include "CookieManager.h"
#include <windows.h>
#include <shlobj.h>
#include <algorithm>
#include "cef_task.h"

namespace {
std::mutex g_storeLock;  // one writer of any store at a time
std::mutex g_globalLock;
bool g_globalRunning = false;
std::wstring g_globalFolder;
bool g_globalPersist = false;
CefRefPtr<CookieManagerImpl> g_global;

// At once on TID_IO, posted there from anywhere else; false when the IO thread does not run.
bool RunOnIo(std::function<void()> work)
{
    if (CefCurrentlyOn(TID_IO)) {
        work();
        return true;
    }
    // True means here that the work is queued, not that it is done.
    return CefPostTask(TID_IO, CefCreateClosureTask(std::move(work)));
}

// Callbacks always run later than the request, never inside it.
void CallLaterOnIo(std::function<void()> call)
{
    CefPostTask(TID_IO, CefCreateClosureTask(std::move(call)));
}

void Complete(CefRefPtr<CefCompletionCallback> callback)
{
    if (callback)
        CallLaterOnIo([callback] { callback->OnComplete(); });
}

// An empty folder stands for a manager in memory only: LoadOnce and Flush leave the file alone for
// it. Any other folder is created with its missing parents, and one that is already there counts
// as success.
bool CanHoldStore(const std::wstring& folder)
{
    if (folder.empty())
        return true;
    int created = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return created == ERROR_SUCCESS || created == ERROR_ALREADY_EXISTS || created == ERROR_FILE_EXISTS;
}

std::vector<CefCookie> ParseLines(const std::vector<std::string>& lines)
{
    std::vector<CefCookie> cookies;
    for (const std::string& line : lines) {
        CefCookie cookie;
        // A line that does not parse is passed over, and the lines after it still count.
        if (cookies.size() < kMaxCookies && ParseCookieLine(line, cookie))
            cookies.push_back(cookie);
    }
    return cookies;
}

// Longer paths first, as a Cookie header lists them.
void SortForRequest(std::vector<CefCookie>& cookies)
{
    // Stable, so cookies with paths of equal length keep their order in m_cookies. Paths "/",
    // "/a/b" and "/a" come out as "/a/b", "/a", "/".
    std::stable_sort(cookies.begin(), cookies.end(), [](const CefCookie& a, const CefCookie& b) {
        return a.path.length() > b.path.length();
    });
}
}

CookieManagerImpl::CookieManagerImpl(const std::wstring& folder, bool persistSessionCookies)
    : m_folder(folder), m_persistSessionCookies(persistSessionCookies)
{
}

CookieManagerImpl::~CookieManagerImpl()
{
    // Queued work holds a reference to the manager, so this runs only after that work is gone, and
    // writes what it left.
    Flush();
}

// On first use, which is on TID_IO: after what earlier requests there wrote to the store.
void CookieManagerImpl::LoadOnce()
{
    if (m_loaded)
        return;
    // Set before reading, so an empty or missing store is not read again at each call. What other
    // managers write to the same folder later is not seen here.
    m_loaded = true;
    if (!m_folder.empty())
        m_cookies = ReadCookieStore(m_folder);
}

// Needs m_lock held and LoadOnce done. An expired cookie acts as a removal of the one with its
// key.
void CookieManagerImpl::Put(const CefCookie& cookie)
{
    bool expired = CookieExpired(cookie, time(nullptr));
    auto same = std::find_if(m_cookies.begin(), m_cookies.end(),
                             [&](const CefCookie& kept) { return SameCookieKey(kept, cookie); });
    if (same != m_cookies.end()) {
        if (expired) {
            RemoveAt(same - m_cookies.begin());
            return;
        }
        *same = cookie;
    } else if (expired || m_cookies.size() >= kMaxCookies) {
        // Nothing is recorded here: an expired cookie had no counterpart to remove, or the manager
        // is full. A full manager still replaces a cookie whose key it knows.
        return;
    } else {
        m_cookies.push_back(cookie);
    }
    m_changes.push_back({true, cookie});
}

void CookieManagerImpl::RemoveAt(size_t index)
{
    // Recorded before the erase, which destroys the cookie at that index and moves the later ones
    // down by one.
    m_changes.push_back({false, m_cookies[index]});
    m_cookies.erase(m_cookies.begin() + index);
}

bool CookieManagerImpl::Visit(const CookieAddress* address, bool includeHttpOnly,
                              CefRefPtr<CefCookieVisitor> visitor)
{
    if (!visitor)
        return false;
    CefRefPtr<CookieManagerImpl> self = this;
    // Copied, because the pointer leads to a local of VisitUrlCookies and the task may run after
    // that has returned. A null address asks for all cookies.
    CookieAddress target = address ? *address : CookieAddress();
    bool all = address == nullptr;
    return RunOnIo([self, target, all, includeHttpOnly, visitor]() mutable {
        std::vector<CefCookie> matching;
        time_t now = time(nullptr);
        {
            std::lock_guard<std::mutex> guard(self->m_lock);
            self->LoadOnce();
            for (const CefCookie& cookie : self->m_cookies) {
                // For a visit to all cookies only expiry counts; includeHttpOnly matters just for
                // an address.
                if (all ? !CookieExpired(cookie, now) : CookieMatches(cookie, target, includeHttpOnly, now))
                    matching.push_back(cookie);
            }
        }
        SortForRequest(matching);
        // The visitor may call this manager again: no lock while it runs.
        std::vector<CefCookie> deleted;
        for (size_t i = 0; i < matching.size(); ++i) {
            bool remove = false;
            bool goOn = visitor->Visit(matching[i], (int)i, (int)matching.size(), remove);
            // Looked at before goOn, so a visitor can delete a cookie and stop in the same call.
            if (remove)
                deleted.push_back(matching[i]);
            if (!goOn)
                break;
        }
        // Let go before the lock is taken again: if this was the last reference, the visitor's
        // destructor runs without m_lock.
        visitor = nullptr;  // the visit is over
        std::lock_guard<std::mutex> guard(self->m_lock);
        for (const CefCookie& cookie : deleted) {
            // Searched again by key, since the visitor may have set or deleted cookies meanwhile
            // and old positions no longer hold. A cookie already gone is passed over.
            for (size_t i = 0; i < self->m_cookies.size(); ++i) {
                if (SameCookieKey(self->m_cookies[i], cookie)) {
                    self->RemoveAt(i);
                    break;
                }
            }
        }
    });
}

bool CookieManagerImpl::VisitAllCookies(CefRefPtr<CefCookieVisitor> visitor)
{
    return Visit(nullptr, true, visitor);
}

bool CookieManagerImpl::VisitUrlCookies(const CefString& url, bool includeHttpOnly,
                                        CefRefPtr<CefCookieVisitor> visitor)
{
    CookieAddress address;
    if (!ParseCookieAddress(url.ToWString(), address))
        return false;
    return Visit(&address, includeHttpOnly, visitor);
}

bool CookieManagerImpl::SetCookie(const CefString& url, const CefCookie& cookie,
                                  CefRefPtr<CefSetCookieCallback> callback)
{
    CookieAddress address;
    CefCookie fitted = cookie;
    // A refusal here returns false at once and the callback is never called.
    if (!ParseCookieAddress(url.ToWString(), address) || !FitCookieToAddress(address, fitted))
        return false;
    CefRefPtr<CookieManagerImpl> self = this;
    return RunOnIo([self, fitted, callback] {
        {
            std::lock_guard<std::mutex> guard(self->m_lock);
            self->LoadOnce();
            self->Put(fitted);
        }
        if (callback)
            CallLaterOnIo([callback] { callback->OnComplete(true); });
    });
}

bool CookieManagerImpl::DeleteCookies(const CefString& url, const CefString& cookieName,
                                      CefRefPtr<CefDeleteCookiesCallback> callback)
{
    CookieAddress address;
    // An empty url means every address and an empty name every name, so both empty clear the
    // manager.
    bool all = url.empty();
    if (!all && !ParseCookieAddress(url.ToWString(), address))
        return false;
    CefRefPtr<CookieManagerImpl> self = this;
    return RunOnIo([self, all, address, cookieName, callback] {
        int deleted = 0;
        {
            std::lock_guard<std::mutex> guard(self->m_lock);
            self->LoadOnce();
            time_t now = time(nullptr);
            // Backwards, because RemoveAt moves later cookies down: after removing index 1 of 3,
            // the old index 2 sits at 1 but was already checked, and the loop goes on at 0.
            for (size_t i = self->m_cookies.size(); i-- > 0;) {
                const CefCookie& cookie = self->m_cookies[i];
                if ((all || CookieMatches(cookie, address, true, now)) &&
                    (cookieName.empty() || cookie.name == cookieName)) {
                    self->RemoveAt(i);
                    ++deleted;
                }
            }
        }
        if (callback)
            CallLaterOnIo([callback, deleted] { callback->OnComplete(deleted); });
    });
}

bool CookieManagerImpl::FlushStore(CefRefPtr<CefCompletionCallback> callback)
{
    CefRefPtr<CookieManagerImpl> self = this;
    return RunOnIo([self, callback] {
        self->Flush();
        Complete(callback);
    });
}

bool CookieManagerImpl::Flush()
{
    std::vector<Change> changes;
    {
        // Held only for the swap, so cookies can be read and set while the file is being written.
        std::lock_guard<std::mutex> guard(m_lock);
        changes.swap(m_changes);
    }
    if (m_folder.empty() || changes.empty())
        return true;
    std::lock_guard<std::mutex> storeGuard(g_storeLock);
    // Read afresh, as another manager of the same folder may have written since. Applying only our
    // own changes keeps its cookies.
    std::vector<CefCookie> stored = ReadCookieStore(m_folder);
    for (const Change& change : changes) {
        stored.erase(std::remove_if(stored.begin(), stored.end(),
                                    [&](const CefCookie& kept) { return SameCookieKey(kept, change.cookie); }),
                     stored.end());
        // The old entry is gone by now in either case. A stored cookie that was set again without
        // an expiry therefore leaves the file, unless session cookies persist.
        bool keep = change.set && (m_persistSessionCookies || change.cookie.has_expires);
        if (keep && stored.size() < kMaxCookies)
            stored.push_back(change.cookie);
    }
    if (WriteCookieStore(m_folder, stored))
        return true;
    // Taken while g_storeLock is held, so no code may take the two locks in the opposite order.
    std::lock_guard<std::mutex> guard(m_lock);  // tried again at the next flush
    // Put in front, because changes made during the write are newer and must be applied last.
    m_changes.insert(m_changes.begin(), changes.begin(), changes.end());
    return false;
}

std::vector<std::string> CookieManagerImpl::TransferLines()
{
    std::lock_guard<std::mutex> guard(m_lock);
    LoadOnce();
    std::vector<std::string> lines;
    for (const CefCookie& cookie : m_cookies)
        lines.push_back(CookieLine(cookie));
    return lines;
}

// Applies only the differences, so cookies set here during the transfer survive unless it touched
// them too. With A=1, B=1 before and A=2, C=1 after, B is removed and A and C are put.
void CookieManagerImpl::StoreTransferChanges(const std::vector<std::string>& before,
                                             const std::vector<std::string>& after)
{
    std::vector<CefCookie> sent = ParseLines(before), arrived = ParseLines(after);
    std::lock_guard<std::mutex> guard(m_lock);
    LoadOnce();
    for (const CefCookie& cookie : sent) {
        bool kept = std::any_of(arrived.begin(), arrived.end(),
                                [&](const CefCookie& other) { return SameCookieKey(other, cookie); });
        auto known = std::find_if(m_cookies.begin(), m_cookies.end(),
                                  [&](const CefCookie& other) { return SameCookieKey(other, cookie); });
        if (!kept && known != m_cookies.end())
            RemoveAt(known - m_cookies.begin());
    }
    for (const CefCookie& cookie : arrived) {
        bool unchanged = std::any_of(sent.begin(), sent.end(),
                                     [&](const CefCookie& other) { return SameCookie(other, cookie); });
        if (!unchanged)
            Put(cookie);
    }
}

CefRefPtr<CookieManagerImpl> CookieManagerFor(CefRefPtr<CefRequestContext> context)
{
    CefRefPtr<CefRequestContextHandler> handler = context ? context->GetHandler() : nullptr;
    CefRefPtr<CefCookieManager> manager = handler ? handler->GetCookieManager() : nullptr;
    if (!manager)
        manager = CefCookieManager::GetGlobalManager(nullptr);
    // Null when there is no manager at all or when the handler supplies a class of its own.
    return dynamic_cast<CookieManagerImpl*>(manager.get());
}

void StartGlobalCookieManager(const std::wstring& folder, bool persistSessionCookies)
{
    // Only notes the settings; the manager itself is made at the first GetGlobalManager.
    std::lock_guard<std::mutex> guard(g_globalLock);
    g_globalRunning = true;
    g_globalFolder = folder;
    g_globalPersist = persistSessionCookies;
}

void StopGlobalCookieManager()
{
    CefRefPtr<CookieManagerImpl> global;
    {
        std::lock_guard<std::mutex> guard(g_globalLock);
        g_globalRunning = false;
        // Taken out under the lock but flushed outside it. The flush is explicit because others
        // may still hold references that put off the destructor.
        global.swap(g_global);
    }
    if (global)
        global->Flush();
}

CefRefPtr<CefCookieManager> CefCookieManager::GetGlobalManager(CefRefPtr<CefCompletionCallback> callback)
{
    CefRefPtr<CookieManagerImpl> global;
    {
        std::lock_guard<std::mutex> guard(g_globalLock);
        if (!g_globalRunning)
            return nullptr;
        // When the folder cannot be created g_global stays empty, the callback is not called, and
        // the next call tries again.
        if (!g_global && CanHoldStore(g_globalFolder))
            g_global = new CookieManagerImpl(g_globalFolder, g_globalPersist);
        global = g_global;
    }
    if (global)
        Complete(callback);
    return global.get();
}

CefRefPtr<CefCookieManager> CefCookieManager::CreateManager(const CefString& path, bool persistSessionCookies,
                                                            CefRefPtr<CefCompletionCallback> callback)
{
    if (!CanHoldStore(path.ToWString()))
        return nullptr;
    // Each call makes a separate manager: two for one folder share no memory and meet only in the
    // file.
    CefRefPtr<CefCookieManager> manager = new CookieManagerImpl(path.ToWString(), persistSessionCookies);
    Complete(callback);
    return manager;
}
