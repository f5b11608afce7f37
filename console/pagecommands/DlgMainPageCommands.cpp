// The main window's page-command queue: page calls queued on the main thread, taken one at a
// time by the JS command thread, dispatched by name and answered through JsHandleCallback; and
// the main-window operations the page commands use.
#include "DlgMain.h"

#include "JsonAccess.h"
#include "KQJ2CHandleBase.h"
#include "LogWriter.h"
#include "OwnedMessage.h"
#include "PageCommandAnswers.h"
#include "PageCommandRequest.h"
#include "RefusalLog.h"
#include "WindowMessages.h"

namespace {

constexpr DWORD kJsQueueWaitMs = 100;
// A dispatch ends within its own bounded waits (web calls, the loading window).
constexpr DWORD kJsCommandEndWaitMs = 15000;
// szReq and szJson follow the callback id; a page that passes fewer arguments sends fewer.
constexpr size_t kPageCallArguments = 3;
constexpr uint32_t kLoadingSettleMs = 500;

CRefusalLog& TaskIdRefusals()
{
    static CRefusalLog log("[JSCommand]page command with a task id past its bound, dropped",
                           WriteRefusalLine);
    return log;
}

CRefusalLog& QueueRefusals()
{
    static CRefusalLog log("[JSCommand]page call past the queue's bound, answered as failed",
                           WriteRefusalLine);
    return log;
}

// A FrameCommand's request, with its text "opt" and "taskId".
bool ParseFrameCommand(const std::wstring& json, rapidjson::Document& request)
{
    if (!ParsePageRequest(json, request) || !IsJsonString(&request, "opt") || !IsJsonString(&request, "taskId")) {
        return false;
    }
    if (request["taskId"].GetStringLength() > kMaxTaskIdBytes) {
        TaskIdRefusals().Refused();
        return false;
    }
    return true;
}

}  // namespace

void DlgMain::PushJsCall(WPARAM browserId, LPARAM calls)
{
    VariantList owned(TakeOwnedCopy<std::vector<VARIANT>>(WM_MAIN_JS_CALL, calls).release());
    if (!owned) {
        return;
    }
    JsAsyncCall call{static_cast<int>(browserId), std::move(owned)};
    if (!m_jsQueue->TryPush(call)) {
        QueueRefusals().Refused();
        AnswerRefusedCall(call);
    }
}

void DlgMain::AnswerRefusedCall(const JsAsyncCall& call)
{
    const std::vector<VARIANT>& args = *call.args;
    rapidjson::Document request;
    if (args.size() >= kPageCallArguments && VariantText(args[1]) == L"FrameCommand" &&
        ParseFrameCommand(VariantText(args[2]), request)) {
        SendPageAnswer(call.browserId, FailedAnswer(GetJsonString(request, "taskId")));
    }
}

void DlgMain::StartJsCommandThread()
{
    // The thread keeps its own reference: it touches the window only inside a dispatch, and none
    // begins once the window is closing.
    std::shared_ptr<CPageCallQueue> queue = m_jsQueue;
    m_environment.StartDetached("JsCommandThread", [this, queue] {
        while (queue->WaitForCall(kJsQueueWaitMs)) {
            RunNextPageCall(*queue);
        }
    });
}

void DlgMain::EndPageCalls()
{
    if (!m_jsQueue->End(kJsCommandEndWaitMs)) {
        WriteLog("[JSCommand]page command still running when the main window closed");
    }
}

bool DlgMain::RunNextPageCall() { return RunNextPageCall(*m_jsQueue); }

bool DlgMain::RunNextPageCall(CPageCallQueue& queue)
{
    JsAsyncCall call;
    if (!queue.BeginDispatch(call)) {
        return false;
    }
    // The call's VARIANTs are cleared when call goes, whatever the dispatch did.
    DispatchPageCall(call.browserId, *call.args);
    queue.EndDispatch();
    return true;
}

void DlgMain::DispatchPageCall(int browserId, const std::vector<VARIANT>& args)
{
    if (args.size() < kPageCallArguments) {
        return;
    }
    const std::wstring request = VariantText(args[1]);
    if (request == L"FrameCommand") {
        RunFrameCommand(browserId, VariantText(args[2]));
    } else if (request == L"FrameCommandMin") {
        ::PostMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (request == L"FrameCommandClose") {
        ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    }
}

void DlgMain::RunFrameCommand(int browserId, const std::wstring& json)
{
    rapidjson::Document request;
    if (!ParseFrameCommand(json, request)) {
        return;
    }
    const std::string name = GetJsonString(request, "opt");
    for (const auto& handler : m_handlers) {
        if (handler->GetName() == name) {
            SendPageAnswer(browserId, handler->Handle(request, this));
            return;
        }
    }
}

void DlgMain::SendPageAnswer(int browserId, const std::string& answer)
{
    if (answer.empty()) {
        return;
    }
    if (VariantList args = MakeTextList(answer)) {
        m_environment.SendJsCommand("JsHandleCallback", *args, browserId);
    }
}

uint64_t DlgMain::ShowServerLoading(bool copyMode)
{
    const uint64_t loading = m_loading.Request(LoadingKind::ServerLaunch);
    if (!::PostMessageW(m_hWnd, WM_MAIN_SHOW_LOADING, 0, copyMode ? 1 : 0)) {
        m_loading.Withdraw(loading);
    }
    m_environment.SleepMs(kLoadingSettleMs);
    return loading;
}

void DlgMain::ConfirmServerLoading(uint64_t loading) { SettleLoadingWindow(loading, {WM_LOADING_SUCCESS, {}}); }

void DlgMain::FailServerLoading(uint64_t loading, const std::string& text)
{
    SettleLoadingWindow(loading, {WM_LOADING_FAILED, text});
}

void DlgMain::SendPerformanceToken(const std::string& serverCode) { m_gateClient.SendToken(serverCode); }

void DlgMain::StartPendingNumRefresh() { m_workers->RequestPendingNumRefresh(); }
