#pragma once
// Texts that held a secret (a typed password): overwritten before they are emptied, so that the
// secret does not stay behind in memory that a crash dump or another reader could see.
#include <string>

void WipeText(std::string& text);
