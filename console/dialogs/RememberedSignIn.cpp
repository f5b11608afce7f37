#include "RememberedSignIn.h"

#include "SettingsNames.h"
#include "SettingsWriter.h"

namespace {
// The mark goes first: a password left behind by a failed write is then never offered again.
// True when no password is marked remembered any more.
bool UnmarkAndClearPassword(ISettingsWriter& store)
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
    if (!remembered && !UnmarkAndClearPassword(store))
        return;
    store.Write(kAccountValue, account);
    store.Write(kAutoLoginValue, remembered && autoLogin ? "1" : "0");
}

void ForgetRememberedPassword(ISettingsWriter& store)
{
    UnmarkAndClearPassword(store);
    store.Write(kAutoLoginValue, "0");
}
