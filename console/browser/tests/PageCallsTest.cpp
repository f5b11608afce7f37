// The console's answers to page calls and its renderer set-up: the exact extension code, the
// fixed synchronous answer, asynchronous calls reaching the main window as WM_MAIN_JS_CALL.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "JsAsyncCall.h"
#include "LogWriter.h"
#include "LumoCEFProcessHandler.h"
#include "LumoJSEvent.h"
#include "OwnedMessage.h"
#include "WindowMessages.h"

namespace {

class RecordingRegistry : public IPageExtensionRegistry {
public:
    void RegisterJsNativeFunc(std::string name, std::string code) override { calls.push_back("sync " + name + " " + code); }
    void RegisterAsyJsNativeFunc(std::string name, std::string code) override
    {
        calls.push_back("async " + name + " " + code);
    }
    std::vector<std::string> calls;
};

VARIANT Text(const wchar_t* text)
{
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(text);
    return value;
}

std::string LogText()
{
    std::ifstream in(CLogWriter::Instance().CurrentPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes and frees every call waiting for the window; how many there were.
size_t TakeWaitingCalls(HWND window)
{
    size_t taken = 0;
    MSG msg;
    while (PeekMessageW(&msg, window, WM_MAIN_JS_CALL, WM_MAIN_JS_CALL, PM_REMOVE)) {
        VariantList copy(TakeOwnedCopy<std::vector<VARIANT>>(msg.message, msg.lParam).release());
        taken += copy ? 1 : 0;
    }
    return taken;
}

class MessageWindow {
public:
    MessageWindow() { m_hwnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr); }
    ~MessageWindow() { DestroyWindow(m_hwnd); }
    HWND hwnd() const { return m_hwnd; }

private:
    HWND m_hwnd;
};

}  // namespace

// The pages call these objects by name: the code is compared whole, as pages rely on it.
TEST(PageExtensions, EveryRendererGetsBothObjectsWithTheirExactCode)
{
    const std::string syncCode =
        "var RUZidivuVed;if(!RUZidivuVed)RUZidivuVed = {};(function(){\tRUZidivuVed.MatrixCommunicateSync = "
        "function(szReq,szJson)\t{\t\tnative function MatrixCommunicateSync();\t\treturn "
        "MatrixCommunicateSync(szReq, szJson);\t};})();";
    const std::string asyncCode =
        "var DADariduDiro;if(!DADariduDiro)DADariduDiro = {};(function(){\tDADariduDiro.MatrixCommunicateAsyn = "
        "function(szReq,szJson)\t{\t\tnative function MatrixCommunicateAsyn();\t\treturn "
        "MatrixCommunicateAsyn(szReq, szJson);\t};})();";
    ASSERT_EQ(218u, syncCode.size());
    ASSERT_EQ(222u, asyncCode.size());
    RecordingRegistry registry;
    CLumoCEFProcessHandler handler(registry);
    handler.OnWebKitInitialized();
    handler.OnContextInitialized();
    EXPECT_EQ((std::vector<std::string>{"sync RUZidivuVed " + syncCode, "async DADariduDiro " + asyncCode}),
              registry.calls);
}

TEST(SyncPageCall, AnswersTheFixedTextAndFreesTheArguments)
{
    CLumoJSEvent events;
    std::vector<VARIANT> args = {Text(L"x"), Text(L"{}")};
    VARIANT result;
    VariantInit(&result);
    EXPECT_TRUE(events.OnSyncJsCall(3, "MatrixCommunicateSync", args, &result));
    ASSERT_EQ(VT_BSTR, result.vt);
    EXPECT_EQ(std::wstring(L"{\"message\":\"cef3test\"}\n"), std::wstring(result.bstrVal, SysStringLen(result.bstrVal)));
    for (const VARIANT& arg : args) {
        EXPECT_EQ(VT_EMPTY, arg.vt) << "the strings were freed";
    }
    VariantClear(&result);

    VARIANT set;
    VariantInit(&set);
    set.vt = VT_I4;
    set.lVal = 41;
    std::vector<VARIANT> none;
    EXPECT_TRUE(events.OnSyncJsCall(3, "MatrixCommunicateSync", none, &set));
    EXPECT_EQ(VT_I4, set.vt);
    EXPECT_EQ(41, set.lVal);
    EXPECT_TRUE(events.OnBeforeJsInvoke(3, "m", "f", none));
    EXPECT_TRUE(none.empty());
}

TEST(AsyncPageCall, ReachesTheMainWindowAsAHeapCopy)
{
    MessageWindow main;
    CLumoJSEvent events;
    events.SetMainWindow(main.hwnd());
    std::vector<VARIANT> args = {Text(L"GotoSingleNetbar"), Text(L"{\"gid\":\"7\"}")};
    EXPECT_TRUE(events.OnAsyncJsCall(12, "MatrixCommunicateAsyn", args));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, main.hwnd(), WM_MAIN_JS_CALL, WM_MAIN_JS_CALL, PM_REMOVE));
    EXPECT_EQ(12u, msg.wParam);
    std::unique_ptr<std::vector<VARIANT>> copy = TakeOwnedCopy<std::vector<VARIANT>>(msg.message, msg.lParam);
    ASSERT_NE(nullptr, copy);
    ASSERT_EQ(2u, copy->size());
    EXPECT_STREQ(L"{\"gid\":\"7\"}", (*copy)[1].bstrVal);
    for (VARIANT& value : *copy) {
        VariantClear(&value);
    }
    EXPECT_FALSE(PeekMessageW(&msg, main.hwnd(), 0, 0, PM_REMOVE)) << "one message per call";
}

TEST(AsyncPageCall, WithoutAMainWindowNothingReachesThisThread)
{
    // Renderers and the time before the main window exists: a post to a null window would land in
    // the calling thread's own queue with a copy nobody frees.
    CLumoJSEvent events;
    std::vector<VARIANT> args = {Text(L"x")};
    EXPECT_TRUE(events.OnAsyncJsCall(1, "f", args));
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
}

// A page calling faster than the main thread takes its calls: those waiting hold at most the bound's
// bytes; the calls past it are refused, their values freed and the refusal logged, and taking a call
// makes room for another.
TEST(AsyncPageCall, CallsWaitingForTheMainWindowAreBounded)
{
    MessageWindow main;
    CLumoJSEvent events;
    events.SetMainWindow(main.hwnd());
    const std::wstring large(256 * 1024, L'x');
    const auto call = [&] {
        std::vector<VARIANT> args = {Text(L"FrameCommand"), Text(large.c_str())};
        EXPECT_TRUE(events.OnAsyncJsCall(12, "MatrixCommunicateAsyn", args));
        return args[1].vt == VT_BSTR;  // the posted copy took the values; a refused call's were freed
    };
    const VariantList sample(new std::vector<VARIANT>{Text(L"FrameCommand"), Text(large.c_str())});
    const size_t fits = kMaxWaitingPageCallBytes / VariantListBytes(*sample);
    size_t handedOver = 0;
    for (size_t i = 0; i < fits + 10; ++i) {
        handedOver += call() ? 1 : 0;
    }
    EXPECT_EQ(fits, handedOver);
    EXPECT_NE(std::string::npos, LogText().find("[JSCommand]page call not handed to the main window"));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, main.hwnd(), WM_MAIN_JS_CALL, WM_MAIN_JS_CALL, PM_REMOVE));
    VariantList taken(TakeOwnedCopy<std::vector<VARIANT>>(msg.message, msg.lParam).release());
    EXPECT_TRUE(call()) << "no room once a call was taken";
    EXPECT_FALSE(call());
    EXPECT_EQ(fits, TakeWaitingCalls(main.hwnd()));
}
