/*
 * Sorts a dialog's visible descendant edits into password and account by their ES_PASSWORD style.
 */
#include "SignInEdits.h"

namespace {
BOOL CALLBACK CollectEdit(HWND child, LPARAM context)
{
    wchar_t className[32] = {};
    GetClassNameW(child, className, 32);
    if (_wcsicmp(className, L"Edit") != 0 || !IsWindowVisible(child))
        return TRUE;
    auto* edits = reinterpret_cast<SignInEdits*>(context);
    // This style bit means password only on edits, so the class check must come first.
    HWND& slot = (GetWindowLongW(child, GWL_STYLE) & ES_PASSWORD) ? edits->password : edits->account;
    // The first match keeps the slot; later ones are ignored.
    if (!slot)
        slot = child;
    return TRUE;
}
}

SignInEdits FindSignInEdits(HWND dialog)
{
    SignInEdits edits;
    EnumChildWindows(dialog, CollectEdit, reinterpret_cast<LPARAM>(&edits));
    return edits;
}
