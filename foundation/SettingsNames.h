#pragma once
// The settings store's key (HKLM) and the names of its values. The stored names keep their
// historical spellings: existing installations hold them.

constexpr wchar_t kSettingsStoreKey[] = L"Software\\TesselSrv\\Pellmor";

// The remembered sign-in. The password's name is what gets it protected for the Windows user.
constexpr wchar_t kAccountValue[] = L"usrenameMgr";
constexpr wchar_t kPasswordValue[] = L"PassWordMgr";
constexpr wchar_t kRememberPasswordValue[] = L"RemberPsd";
constexpr wchar_t kAutoLoginValue[] = L"RemberAutoLogin";

// A DWORD: absent or 1 shows the first-run tutorial once, anything else not.
constexpr wchar_t kFirstRunValue[] = L"MgrFisrtRun";
// The console's own path, recorded at each start.
constexpr wchar_t kConsolePathValue[] = L"TesselMgrPath";
// This machine's identity towards the services.
constexpr wchar_t kServerGuidValue[] = L"ServerGuid";
