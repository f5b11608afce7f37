#pragma once
// Where the main window keeps whether the first-run tutorial is still to show: the value absent
// or 1 shows it once, anything else not.
constexpr wchar_t kSettingsKey[] = L"Software\\TesselSrv\\Pellmor";
constexpr wchar_t kFirstRunValue[] = L"MgrFisrtRun";
