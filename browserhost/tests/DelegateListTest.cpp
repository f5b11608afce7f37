// Delegate equality, list adds and the walks that stop at a false result.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleauto.h>
#include "BridgeSupport.h"
#include "BrowserDelegateList.h"
#include "JsDelegateLists.h"

namespace {

// A host whose answers the test chooses and whose calls it counts.
class ScriptedHost : public CJSCallbackHandler {
public:
    explicit ScriptedHost(bool answer, const wchar_t* syncText = nullptr) : m_answer(answer), m_syncText(syncText) {}

    bool OnSyncJsCall(int, const std::string&, std::vector<VARIANT>& args, VARIANT* result) override
    {
        ++calls;
        seenArgs = DescribeVariants(args);
        for (VARIANT& arg : args)
            VariantClear(&arg);
        if (m_syncText && result->vt == VT_EMPTY) {
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocString(m_syncText);
        }
        return m_answer;
    }
    bool OnAsyncJsCall(int, const std::string&, std::vector<VARIANT>& args) override
    {
        ++calls;
        seenArgs = DescribeVariants(args);
        for (VARIANT& arg : args)
            VariantClear(&arg);
        return m_answer;
    }
    bool OnBeforeJsInvoke(int, const std::string&, const std::string&, std::vector<VARIANT>& extra) override
    {
        ++calls;
        VARIANT value;
        value.vt = VT_I4;
        value.lVal = calls;
        extra.push_back(value);
        return m_answer;
    }
    void OnAfterJsInvoke(int, const std::string&, const std::string&, VARIANT* result) override
    {
        ++calls;
        seenArgs = DescribeVariant(*result);
    }

    int calls = 0;
    std::string seenArgs;

private:
    bool m_answer;
    const wchar_t* m_syncText;
};

typedef CCEF3JSDelegate<CJSCallbackHandler, CJSCallbackHandler> HostDelegate;

TEST(JsDelegates, EqualDelegatesAreListedOnce)
{
    ScriptedHost first(true), second(true);
    JsDelegateList list;
    AddJsDelegate(list, HostDelegate(&first, &CJSCallbackHandler::OnSyncJsCall));
    AddJsDelegate(list, HostDelegate(&first, &CJSCallbackHandler::OnSyncJsCall));
    EXPECT_EQ(1u, list.size());
    AddJsDelegate(list, HostDelegate(&first, &CJSCallbackHandler::OnAsyncJsCall));
    AddJsDelegate(list, HostDelegate(&second, &CJSCallbackHandler::OnSyncJsCall));
    EXPECT_EQ(3u, list.size());
    // A base delegate clones to nothing: the list keeps an empty entry the walks skip.
    AddJsDelegate(list, CCEF3JSDelegateBase());
    ASSERT_EQ(4u, list.size());
    EXPECT_EQ(nullptr, list[3]);
    CefRefPtr<CefV8Value> retval;
    EXPECT_TRUE(DispatchSyncJsCall(list, 1, "f", nullptr, {}, retval));
    // The asynchronous delegate has no synchronous member: it answers false and ends the walk there.
    EXPECT_EQ(1, first.calls);
    EXPECT_EQ(0, second.calls);
    ClearJsDelegateList(list);
    EXPECT_TRUE(list.empty());
}

TEST(JsDelegates, UnboundOperationsAnswerFalse)
{
    ScriptedHost host(true);
    HostDelegate asyncOnly(&host, &CJSCallbackHandler::OnAsyncJsCall);
    std::vector<VARIANT> args;
    VARIANT result;
    VariantInit(&result);
    EXPECT_FALSE(asyncOnly.OnSyncJsCall(1, "f", args, &result));
    EXPECT_FALSE(asyncOnly.OnBeforeJsInvoke(1, "m", "f", args));
    EXPECT_TRUE(asyncOnly.AfterJsInvoke(1, "m", "f", &result));
    EXPECT_TRUE(asyncOnly.AsyncJsCall(1, "f", args));
    EXPECT_EQ(1, host.calls);
    HostDelegate nullObject(nullptr, &CJSCallbackHandler::OnAsyncJsCall);
    EXPECT_FALSE(nullObject.OnAsyncJsCall(1, "f", args));
}

TEST(JsDelegates, FalseStopsEveryWalk)
{
    for (bool firstAnswer : {true, false}) {
        ScriptedHost first(firstAnswer, L"from first"), second(true, L"from second");
        JsDelegateLists lists;
        for (CJSCallbackHandler* host : {(CJSCallbackHandler*)&first, (CJSCallbackHandler*)&second}) {
            AddJsDelegate(lists.sync, HostDelegate(host, &CJSCallbackHandler::OnSyncJsCall));
            AddJsDelegate(lists.async, HostDelegate(host, &CJSCallbackHandler::OnAsyncJsCall));
            AddJsDelegate(lists.beforeInvoke, HostDelegate(host, &CJSCallbackHandler::OnBeforeJsInvoke));
        }
        CefRefPtr<CefV8Value> retval;
        EXPECT_TRUE(DispatchSyncJsCall(lists.sync, 1, "f", nullptr, {}, retval));
        ASSERT_TRUE(retval);
        EXPECT_EQ("from first", retval->GetStringValue().ToString());

        CefRefPtr<CefListValue> message = CefListValue::Create();
        message->SetInt(0, -1);
        message->SetString(1, "req");
        EXPECT_TRUE(DispatchAsyncJsCall(lists.async, 1, "f", message));
        EXPECT_EQ("[VT_I4 -1, VT_BSTR req]", first.seenArgs);

        CefV8ValueList values = {CefV8Value::CreateString("carried")};
        EXPECT_TRUE(DispatchBeforeJsInvoke(lists.beforeInvoke, 1, "m", "f", values));
        int expectedCalls = firstAnswer ? 3 : 0;
        EXPECT_EQ(expectedCalls, second.calls) << firstAnswer;
        EXPECT_EQ(3, first.calls);
        // Extras follow the carried values, in the order the delegates appended them.
        ASSERT_EQ(firstAnswer ? 3u : 2u, values.size());
        EXPECT_EQ("carried", values[0]->GetStringValue().ToString());
        EXPECT_EQ(3, values[1]->GetIntValue());
    }
}

TEST(JsDelegates, EmptyListsConvertNothing)
{
    JsDelegateList empty;
    CefRefPtr<CefV8Value> retval;
    EXPECT_TRUE(DispatchSyncJsCall(empty, 1, "f", nullptr, {CefV8Value::CreateInt(1)}, retval));
    EXPECT_FALSE(retval);
    EXPECT_TRUE(DispatchAsyncJsCall(empty, 1, "f", CefListValue::Create()));
    CefV8ValueList values;
    EXPECT_TRUE(DispatchBeforeJsInvoke(empty, 1, "m", "f", values));
    EXPECT_TRUE(values.empty());
}

TEST(JsDelegates, EveryAfterInvokeDelegateReadsTheSameResult)
{
    ScriptedHost first(false), second(false);
    JsDelegateList list;
    AddJsDelegate(list, HostDelegate(&first, &CJSCallbackHandler::OnAfterJsInvoke));
    AddJsDelegate(list, HostDelegate(&second, &CJSCallbackHandler::OnAfterJsInvoke));
    DispatchAfterJsInvoke(list, 1, "m", "f", CefV8Value::CreateString("done"));
    EXPECT_EQ("VT_BSTR done", first.seenArgs);
    EXPECT_EQ("VT_BSTR done", second.seenArgs);
    ClearJsDelegateList(list);
}

// A host of browser events with members of each kind.
class BrowserHost {
public:
    bool OnEvent(int type, CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int value)
    {
        events.push_back(type * 1000 + value);
        return eventAnswer;
    }
    bool OnDetail(BrowserEventDetailArgs args)
    {
        details += "detail " + std::to_string(args.code) + ";";
        return args.code == 4;
    }
    bool OnOtherDetail(BrowserEventDetailArgs args)
    {
        details += "other " + std::to_string(args.code) + ";";
        return true;
    }
    void OnDisplay(std::string text, int kind) { display += text + std::to_string(kind); }
    void OnLink(std::wstring, std::wstring, std::wstring, std::wstring, int, bool* cancel)
    {
        sawCancel.push_back(*cancel);
        *cancel = true;
    }

    bool eventAnswer = true;
    std::vector<int> events;
    std::string display;
    std::string details;
    std::vector<bool> sawCancel;
};

typedef CCEF3BrowserDelegate<BrowserHost> EventDelegate;

TEST(BrowserDelegates, EqualityCoversObjectAndEveryKind)
{
    BrowserHost host, other;
    BrowserDelegateList events, details;
    AddBrowserDelegate(events, EventDelegate(&host, &BrowserHost::OnEvent));
    AddBrowserDelegate(events, EventDelegate(&host, &BrowserHost::OnEvent));
    AddBrowserDelegate(details, EventDelegate(&host, &BrowserHost::OnEvent));
    EXPECT_EQ(1u, events.size());
    EXPECT_EQ(1u, details.size());
    AddBrowserDelegate(events, EventDelegate(&other, &BrowserHost::OnEvent));
    EXPECT_EQ(2u, events.size());
    AddBrowserDelegate(details, EventDelegate(&host, &BrowserHost::OnDetail));
    AddBrowserDelegate(details, EventDelegate(&host, &BrowserHost::OnOtherDetail));
    EXPECT_EQ(3u, details.size());
    AddBrowserDelegate(details, CCEF3BrowserDelegateBase());
    ASSERT_EQ(4u, details.size());
    EXPECT_EQ(nullptr, details[3]);
    // Each entry calls its own member: the event member has no detail kind and stops the walk at once.
    auto notifyDetail = [&](int code) {
        return NotifyBrowserDelegates(details, [code](CCEF3BrowserDelegateBase& d) {
            return d.OnBrowserEventDetail({code, -105, L"http://x/", L"net::ERR"});
        });
    };
    EXPECT_FALSE(notifyDetail(4));
    EXPECT_EQ("", host.details);
    delete details[0];
    details.erase(details.begin());
    EXPECT_TRUE(notifyDetail(4));
    EXPECT_EQ("detail 4;other 4;", host.details);
    host.details.clear();
    EXPECT_FALSE(notifyDetail(5));
    EXPECT_EQ("detail 5;", host.details);
    ClearBrowserDelegateList(events);
    ClearBrowserDelegateList(details);
}

TEST(BrowserDelegates, FalseFromABrowserEventStopsTheNotify)
{
    for (bool firstAnswer : {true, false}) {
        BrowserHost first, second;
        first.eventAnswer = firstAnswer;
        BrowserDelegateList list;
        AddBrowserDelegate(list, EventDelegate(&first, &BrowserHost::OnEvent));
        AddBrowserDelegate(list, EventDelegate(&second, &BrowserHost::OnEvent));
        bool reported = NotifyBrowserDelegates(list, [](CCEF3BrowserDelegateBase& d) {
            return d.OnBrowserEvent(LoadEnd, nullptr, nullptr, 200);
        });
        EXPECT_EQ(firstAnswer, reported);
        EXPECT_EQ(std::vector<int>{3200}, first.events);
        EXPECT_EQ(firstAnswer ? std::vector<int>{3200} : std::vector<int>(), second.events);
        ClearBrowserDelegateList(list);
    }
}

TEST(BrowserDelegates, NotificationKindsNeverStopAndShareFlags)
{
    BrowserHost first, second;
    BrowserDelegateList links, displays;
    AddBrowserDelegate(links, EventDelegate(&first, &BrowserHost::OnLink));
    AddBrowserDelegate(links, EventDelegate(&second, &BrowserHost::OnLink));
    bool cancel = false;
    EXPECT_TRUE(NotifyBrowserDelegates(links, [&](CCEF3BrowserDelegateBase& d) {
        return d.OnNewBrowserLink(L"u", L"r", L"f", L"SubFrame", BeforeBrowse, &cancel);
    }));
    EXPECT_TRUE(cancel);
    EXPECT_EQ(std::vector<bool>{false}, first.sawCancel);
    EXPECT_EQ(std::vector<bool>{true}, second.sawCancel);

    AddBrowserDelegate(displays, EventDelegate(&first, &BrowserHost::OnDisplay));
    AddBrowserDelegate(displays, EventDelegate(&second, &BrowserHost::OnDisplay));
    EXPECT_TRUE(NotifyBrowserDelegates(displays, [](CCEF3BrowserDelegateBase& d) {
        return d.OnBrowserDisplay("Hello", Title);
    }));
    EXPECT_EQ("Hello1", second.display);
    // A display delegate has no browser-event member: that kind answers false.
    EXPECT_FALSE(displays[0]->OnBrowserEvent(BrowserCreated, nullptr, nullptr, 0));
    EXPECT_TRUE(displays[0]->OnStateLoadChange(true, false, false));
    ClearBrowserDelegateList(links);
    ClearBrowserDelegateList(displays);
}
}
