#pragma once
// The settings store: text values under HKLM kSettingsStoreKey, each non-empty value encrypted
// with AesEncrypt under the shared key, an empty one stored as "". The remembered password
// (kPasswordValue) is protected for the current Windows user instead (see README, "Settings").
// Failures are logged (names only, never values) and returned as false.
#include <string>

#include "SettingsNames.h"

bool WriteSetting(std::wstring valueName, std::string value);
// out = "" first; on success out = the stored text (ANSI) and true. An empty stored value reads
// as a failure. hex: the stored text is hexadecimal cipher text rather than Base64.
bool ReadSetting(std::string& out, std::wstring valueName, bool hex);
