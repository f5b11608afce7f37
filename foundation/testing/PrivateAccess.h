#pragma once
// For tests of files that can hold secrets: the access list a file was created with, read back.
// Wine does not enforce access lists, so tests look at the list itself.
#include <string>

// "" when the list lets in the current user and nobody but SYSTEM and the administrators besides,
// each with full access by an entry of its own (none inherited from the folder); otherwise a
// description of what differs.
std::string PrivateAccessProblem(const std::wstring& path);
