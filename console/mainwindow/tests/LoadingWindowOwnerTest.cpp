// The loading window's owner: which request each window serves and where each outcome goes, as
// requests, withdraws, handled messages, openings, failed openings, closings and outcomes come in
// any order.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "LoadingWindowOwner.h"
#include "WindowMessages.h"

namespace {

constexpr LoadingKind kGate = LoadingKind::GateRequest;
constexpr LoadingKind kViewer = LoadingKind::ClientViewer;
constexpr LoadingKind kServer = LoadingKind::ServerLaunch;
constexpr LoadingKind kForeign = LoadingKind::Unrequested;

// One step over requests named 'A', 'B', 'C' and windows 1 and 2, with what it should give.
struct Step {
    enum Op { Request, Withdraw, Arrive, Open, Destroy, Close, Settle, Current } op;
    char request = 0;      // Request, Withdraw, Settle; Arrive: the request carried ('-' none)
    LoadingKind kind = kServer;
    int window = 0;        // Open, Destroy, Close; Settle and Current: the window given (0 none)
    LoadingOutcome outcome;  // Settle: the one settled; Open: the one given at once
};

Step Req(char request, LoadingKind kind) { return {Step::Request, request, kind}; }
Step Withdraw(char request) { return {Step::Withdraw, request}; }
// The main window handles a message of that kind; it carries that request.
Step Arrive(LoadingKind kind, char carried) { return {Step::Arrive, carried, kind}; }
// The window of the last arrival stands; it is given that outcome at once.
Step Open(int window, LoadingOutcome given = {}) { return {Step::Open, 0, kServer, window, given}; }
// The window is gone, its loop not ended yet.
Step Destroy(int window) { return {Step::Destroy, 0, kServer, window}; }
// Its loop ended.
Step Close(int window) { return {Step::Close, 0, kServer, window}; }
Step Settle(char request, LoadingOutcome outcome, int to) { return {Step::Settle, request, kServer, to, outcome}; }
Step Current(int window) { return {Step::Current, 0, kServer, window}; }

const LoadingOutcome kClose = {WM_CLOSE, {}};
const LoadingOutcome kSuccess = {WM_LOADING_SUCCESS, {}};
const LoadingOutcome kFailed = {WM_LOADING_FAILED, "服务器不在线"};

struct Case {
    const char* rule;
    std::vector<Step> steps;
};

// Runs the steps against one owner with real windows; the first step that gave something else.
std::string RunSteps(const std::vector<Step>& steps)
{
    CLoadingWindowOwner owner;
    std::map<char, uint64_t> requests;
    std::map<int, HWND> windows;
    for (int window : {1, 2}) {
        windows[window] = CreateWindowW(L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
    auto windowNumber = [&](HWND window) {
        for (const auto& each : windows) {
            if (each.second == window) {
                return each.first;
            }
        }
        return window ? -1 : 0;
    };
    uint64_t arrived = 0;
    std::string failure;
    for (size_t i = 0; i < steps.size() && failure.empty(); ++i) {
        const Step& step = steps[i];
        const std::string at = "step " + std::to_string(i + 1) + ": ";
        switch (step.op) {
        case Step::Request:
            requests[step.request] = owner.Request(step.kind);
            break;
        case Step::Withdraw:
            owner.Withdraw(requests[step.request]);
            break;
        case Step::Arrive:
            arrived = owner.Arrived(step.kind);
            if (arrived != (step.request == '-' ? 0 : requests[step.request])) {
                failure = at + "the message carried another request";
            }
            break;
        case Step::Open: {
            const LoadingOutcome given = owner.Opened(windows[step.window], arrived);
            if (given.message != step.outcome.message || given.text != step.outcome.text) {
                failure = at + "the window was given message " + std::to_string(given.message) + " \"" + given.text +
                          "\"";
            }
            break;
        }
        case Step::Destroy:
            DestroyWindow(windows[step.window]);
            break;
        case Step::Close:
            DestroyWindow(windows[step.window]);
            owner.Closed(windows[step.window]);
            break;
        case Step::Settle: {
            const int to = windowNumber(owner.Settle(requests[step.request], step.outcome));
            if (to != step.window) {
                failure = at + "the outcome went to window " + std::to_string(to);
            }
            break;
        }
        case Step::Current: {
            const int current = windowNumber(owner.Current());
            if (current != step.window) {
                failure = at + "the current window is " + std::to_string(current);
            }
            break;
        }
        }
    }
    for (const auto& each : windows) {
        DestroyWindow(each.second);
    }
    return failure;
}

}  // namespace

TEST(LoadingWindowOwner, RulesOverRequestsWindowsAndOutcomes)
{
    const Case cases[] = {
        {"a window serves the request its message carried, while it stands",
         {Req('A', kServer), Arrive(kServer, 'A'), Open(1), Current(1), Settle('A', kSuccess, 1), Close(1), Current(0),
          Settle('A', kClose, 0)}},
        {"an outcome that comes before the message is handled is given as the window opens, text and all",
         {Req('A', kServer), Settle('A', kFailed, 0), Arrive(kServer, 'A'), Open(1, kFailed), Settle('A', kClose, 1)}},
        {"an outcome between the message and the window's opening is given as it opens",
         {Req('A', kGate), Arrive(kGate, 'A'), Settle('A', kClose, 0), Open(1, kClose)}},
        {"of two outcomes before the opening, the later one is given",
         {Req('A', kServer), Settle('A', kSuccess, 0), Settle('A', kFailed, 0), Arrive(kServer, 'A'),
          Open(1, kFailed)}},
        {"a message carries the oldest waiting request of its own kind",
         {Req('A', kGate), Req('B', kServer), Req('C', kServer), Arrive(kServer, 'B'), Open(1), Settle('C', kClose, 0),
          Settle('A', kClose, 0), Settle('B', kSuccess, 1)}},
        {"a client viewer's window is not a server launch's",
         {Req('A', kViewer), Req('B', kServer), Arrive(kViewer, 'A'), Open(1), Settle('B', kFailed, 0),
          Settle('A', kClose, 1)}},
        {"a withdrawn request is never carried; the next message carries the next request",
         {Req('A', kServer), Withdraw('A'), Req('B', kServer), Arrive(kServer, 'B'), Open(1), Settle('A', kClose, 0),
          Settle('B', kSuccess, 1)}},
        {"a withdraw after the message was handled leaves the request to its window",
         {Req('A', kGate), Arrive(kGate, 'A'), Withdraw('A'), Open(1), Settle('A', kClose, 1)}},
        {"a request whose window could not be made is dropped: the next window serves the next request",
         {Req('A', kServer), Arrive(kServer, 'A'), Settle('A', kClose, 0), Req('B', kServer), Arrive(kServer, 'B'),
          Open(1), Settle('A', kClose, 0), Settle('B', kSuccess, 1)}},
        {"a request whose window could not be made is not taken up by a window that opens for nobody",
         {Req('A', kServer), Arrive(kServer, 'A'), Arrive(kServer, '-'), Open(1), Settle('A', kSuccess, 0)}},
        {"a message no request made opens a window that serves none",
         {Req('A', kServer), Arrive(kForeign, '-'), Open(1), Current(1), Settle('A', kFailed, 0), Arrive(kServer, 'A'),
          Destroy(1), Close(1), Open(2, kFailed), Settle('A', kSuccess, 2)}},
        {"a newer message replaces the standing window: the old request's outcomes stop, the new one's wait",
         {Req('A', kServer), Arrive(kServer, 'A'), Open(1), Req('B', kGate), Arrive(kGate, 'B'),
          Settle('A', kSuccess, 0), Settle('B', kClose, 0), Destroy(1), Close(1), Current(0), Open(2, kClose)}},
        {"a replaced window whose loop ends after its successor opened leaves the successor current",
         {Req('A', kServer), Arrive(kServer, 'A'), Open(1), Req('B', kServer), Arrive(kServer, 'B'), Open(2), Close(1),
          Current(2), Settle('B', kSuccess, 2)}},
        {"of two messages handled before a window opens, the later one's opens; the earlier is dropped",
         {Req('A', kServer), Req('B', kServer), Arrive(kServer, 'A'), Settle('A', kClose, 0), Arrive(kServer, 'B'),
          Open(1), Settle('A', kSuccess, 0), Settle('B', kSuccess, 1)}},
        {"a window the operator closed takes nothing more while its loop ends",
         {Req('A', kServer), Arrive(kServer, 'A'), Open(1), Destroy(1), Settle('A', kSuccess, 0), Current(1), Close(1),
          Current(0)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ("", RunSteps(c.steps)) << c.rule;
    }
}
