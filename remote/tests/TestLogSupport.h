#pragma once
// Reads back what the code under test wrote to the day's log.
#include <string>

// How many lines of the day's log contain text.
int CountLogLines(const std::string& text);
