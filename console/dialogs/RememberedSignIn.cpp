#include "RememberedSignIn.h"

#include "SettingsNames.h"
#include "SettingsWriter.h"

namespace {
// True when no password is marked remembered any more.
bool ForgetPassword(ISettingsWriter& store)
{
    const bool unmarked = store.Write(kRememberPasswordValue, "0");
    store.Write(kPasswordValue, "");
    return unmarked;
}
}

void RememberSignIn(ISettingsWriter& store, const std::string& account, const std::string& password,
                    bool rememberPassword, bool autoLogin)
{
    const bool remembered = rememberPassword && store.Write(kPasswordValue, password) &&
                            store.Write(kRememberPasswordValue, "1");
    // Otherwise the stored password may still be the previous account's: it must not stay marked.
    if (!remembered && !ForgetPassword(store))
        return;
    store.Write(kAccountValue, account);
    store.Write(kAutoLoginValue, remembered && autoLogin ? "1" : "0");
}
