#include "StartWord.h"

#include <shellapi.h>

namespace {
struct KnownWord {
    const wchar_t* word;
    StartWordEffect effect;
};

const KnownWord kKnownWords[] = {
    {L"LogCancel", {true, 200, true}},
    {L"update_restart", {false, 3000, true}},
    {L"force_restart", {true, 3000, true}},
};
}

StartWordEffect ReadStartWord(const wchar_t* commandLine)
{
    StartWordEffect effect;
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(commandLine, &count);
    if (!args)
        return effect;
    if (count > 1) {
        for (const KnownWord& known : kKnownWords) {
            if (lstrcmpiW(args[1], known.word) == 0) {
                effect = known.effect;
                break;
            }
        }
    }
    LocalFree(args);
    return effect;
}
