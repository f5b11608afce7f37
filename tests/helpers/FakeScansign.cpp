// A QR sign-in library for the sign-in dialog's tests: no window, it writes "TOK" into the token
// buffer without a terminating null, and notes how it was called in "scansign-call.txt" beside
// itself: the owner's presence, both capacities and whether both buffers arrived zero-filled.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {
HMODULE s_module = nullptr;

bool IsZeroFilled(const wchar_t* buffer, int capacity)
{
    for (int i = 0; i < capacity; ++i) {
        if (buffer[i] != 0)
            return false;
    }
    return true;
}

void NoteCall(HWND owner, bool tokenZeroed, int tokenCap, bool extraZeroed, int extraCap)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(s_module, path, MAX_PATH);
    char* slash = strrchr(path, '\\');
    if (!slash)
        return;
    strcpy(slash + 1, "scansign-call.txt");
    FILE* out = fopen(path, "a");
    if (!out)
        return;
    fprintf(out, "owner=%d token=%d,%d extra=%d,%d\n", IsWindow(owner) ? 1 : 0, tokenCap,
            tokenZeroed ? 1 : 0, extraCap, extraZeroed ? 1 : 0);
    fclose(out);
}
}

extern "C" __declspec(dllexport) void scansign(HWND owner, wchar_t* token, int tokenCap,
                                                 wchar_t* extra, int extraCap)
{
    NoteCall(owner, IsZeroFilled(token, tokenCap), tokenCap, IsZeroFilled(extra, extraCap),
             extraCap);
    token[0] = L'T';
    token[1] = L'O';
    token[2] = L'K';
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID)
{
    s_module = instance;
    return TRUE;
}
