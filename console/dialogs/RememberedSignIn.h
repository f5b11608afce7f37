#pragma once
// What the sign-in dialog leaves in the settings store for the next start: the account, the
// password when the operator asked for it, and the remember-password and auto-login marks.
#include <string>

class ISettingsWriter;

// Auto-login sends the remembered password for the remembered account, so the two must belong
// together whatever write fails: the password is written first, and only a password that was
// stored is marked remembered; the account is written only when the mark matches it.
void RememberSignIn(ISettingsWriter& store, const std::string& account, const std::string& password,
                    bool rememberPassword, bool autoLogin);

// The operator cleared the remember-password box: no password is remembered, and auto-login,
// which needs one, is off.
void ForgetRememberedPassword(ISettingsWriter& store);
