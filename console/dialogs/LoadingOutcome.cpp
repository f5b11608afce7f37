#include "LoadingOutcome.h"

#include <memory>

#include "LogWriter.h"
#include "OwnedMessage.h"
#include "WindowMessages.h"

namespace {

constexpr UINT kLoadingSendTimeoutMs = 5000;

}  // namespace

void SendLoadingOutcome(HWND window, const LoadingOutcome& outcome)
{
    if (outcome.message == 0) {
        return;
    }
    const char* lent = nullptr;
    auto text = std::make_unique<std::string>(outcome.text);
    if (outcome.message == WM_LOADING_FAILED) {
        lent = text->c_str();
        NoteHandedOutPointer(WM_LOADING_FAILED, lent);
    }
    if (SendMessageTimeoutW(window, outcome.message, 0, reinterpret_cast<LPARAM>(lent), SMTO_BLOCK | SMTO_ABORTIFHUNG,
                            kLoadingSendTimeoutMs, nullptr)) {
        if (lent) {
            ForgetHandedOutPointer(WM_LOADING_FAILED, lent);
        }
        return;
    }
    if (lent) {
        // A message that timed out may still be handled later: its text stays valid and lent for good.
        text.release();
        WriteLog("[KQvnc]加载窗口未响应");
    }
}
