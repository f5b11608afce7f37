/*
 * Plays the browser host and the JS command thread for the page command tests. A call is built
 * from VARIANTs, posted to the main window as an owned list and pumped into its queue, from where
 * RunCommand takes it on a second thread while the calling thread keeps the window's messages
 * moving. The answer texts then go through Parsed and Member. The helpers that post or run
 * commands need a live main window, and RunCommand must be called on the thread that owns it.
 */
#include "PageCommandSupport.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "OwnedMessage.h"
#include "TextConvert.h"
#include "WindowMessages.h"

using UiLib::Testing::PumpMessages;
using UiLib::Testing::PumpUntil;

VARIANT Text(const std::wstring& text)
{
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    // The length is passed, so an embedded null character would survive. The BSTR belongs to
    // whoever clears the VARIANT.
    value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return value;
}

VARIANT Int(int number)
{
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = number;
    return value;
}

void PostCall(HWND window, std::vector<VARIANT> args, int browserId)
{
    PostOwnedCopy(window, WM_MAIN_JS_CALL, browserId, std::move(args));
    PumpMessages(20);
}

void PostFrameCommand(HWND window, const std::wstring& json, int browserId)
{
    PostCall(window, {Int(1), Text(L"FrameCommand"), Text(json)}, browserId);
}

rapidjson::Document Parsed(const std::wstring& answer)
{
    std::string utf8;
    WideToUtf8(answer, utf8);
    rapidjson::Document document;
    document.Parse(utf8.c_str());
    EXPECT_FALSE(document.HasParseError()) << utf8;
    return document;
}

std::string Member(const rapidjson::Value& object, const char* name)
{
    return object.IsObject() && object.HasMember(name) && object[name].IsString() ? object[name].GetString() : "<none>";
}

std::string Utf8(const std::string& ansi)
{
    std::string utf8;
    AnsiToUtf8(utf8, ansi);
    return utf8;
}

int RunCommand(MainWindowUnderTest& main, DWORD closeAfterMs)
{
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};
    std::atomic<int> closed{0};
    std::thread command([&] {
        main.window.RunNextPageCall();
        done = true;
    });
    std::thread closer([&] {
        HWND seen = nullptr;
        DWORD seenAt = 0;
        while (!stop) {
            HWND loading = main.window.GetLoadingWindow();
            if (loading != seen) {
                seen = loading;
                // The time starts anew for each new handle, so a window that replaces another gets
                // its full closeAfterMs.
                seenAt = GetTickCount();
            } else if (loading && GetTickCount() - seenAt >= closeAfterMs) {
                PostMessageW(loading, WM_CLOSE, 0, 0);
                ++closed;
                // Forgetting the handle gives a window that is still closing another full wait
                // before it is posted and counted again.
                seen = nullptr;
            }
            Sleep(20);
        }
    });
    // The window's thread has to pump here instead of joining at once, or a command waiting for
    // the window would never finish.
    PumpUntil([](void* flag) { return static_cast<std::atomic<bool>*>(flag)->load(); }, &done, 60000);
    command.join();
    // All the command posted is queued by now: a loading window it asked for runs its loop inside
    // this pass until it closes itself or the closer closes it.
    PumpMessages(0);
    PumpUntil([&] { return main.window.GetLoadingWindow() == nullptr; }, 60000);
    // The closer is stopped only after the last loading window has gone, since it may be the one
    // that has to close it.
    stop = true;
    closer.join();
    return closed;
}

bool LoadingRequested(const FakeEnvironment& environment)
{
    return std::find(environment.sleeps.begin(), environment.sleeps.end(), 500u) != environment.sleeps.end();
}

