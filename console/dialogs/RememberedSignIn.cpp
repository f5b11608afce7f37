#include "RememberedSignIn.h"

#include "SettingsWriter.h"

namespace {
// True when no password is marked remembered any more.
bool ForgetPassword(ISettingsWriter& store)
{
    const bool unmarked = store.Write(L"RemberPsd", "0");
    store.Write(L"PassWordMgr", "");
    return unmarked;
}
}

void RememberSignIn(ISettingsWriter& store, const std::string& account, const std::string& password,
                    bool rememberPassword, bool autoLogin)
{
    const bool remembered = rememberPassword && store.Write(L"PassWordMgr", password) &&
                            store.Write(L"RemberPsd", "1");
    // Otherwise the stored password may still be the previous account's: it must not stay marked.
    if (!remembered && !ForgetPassword(store))
        return;
    store.Write(L"usrenameMgr", account);
    store.Write(L"RemberAutoLogin", remembered && autoLogin ? "1" : "0");
}
