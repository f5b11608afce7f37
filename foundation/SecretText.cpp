#include "SecretText.h"

#include <windows.h>

void WipeText(std::string& text)
{
    SecureZeroMemory(&text[0], text.size());
    text.clear();
}
