#pragma once
// The class and titles of the console's windows. Other programs and the remote launchers find the
// windows by these texts, so they stay as they are.

// The main window's class.
constexpr wchar_t kMainWindowClass[] = L"DlgMain";
// The title of the sign-in dialog, the main window and the tutorial.
constexpr wchar_t kConsoleTitle[] = L"Tarvo控制台";
// The loading window's title while it waits for a remote client or for a remote server.
constexpr wchar_t kClientLoadingTitle[] = L"Tarvo远程客户端加载动画";
constexpr wchar_t kServerLoadingTitle[] = L"Tarvo远程服务端加载动画";
