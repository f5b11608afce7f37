#pragma once
// The first command-line word that another part of the console restarts it with.
#include <windows.h>

struct StartWordEffect {
    bool noAutoLogin = false;
    DWORD waitMs = 0;   // before the single-instance test
    bool restart = false; // started by a console that is still ending
};

// Only the first argument after the program name counts, compared without regard to case.
StartWordEffect ReadStartWord(const wchar_t* commandLine);
