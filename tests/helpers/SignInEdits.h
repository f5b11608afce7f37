// The sign-in dialog's account and password edits, found from outside the console.
#pragma once
#include <windows.h>

struct SignInEdits {
    HWND account = nullptr;
    HWND password = nullptr;
};

// The first visible edit of each kind among the dialog's child windows (null when there is none).
SignInEdits FindSignInEdits(HWND dialog);
