#include "PrivateAccess.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <set>
#include <vector>

namespace {

std::string SidText(PSID sid)
{
    char* text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text))
        return "?";
    std::string copy = text;
    LocalFree(text);
    return copy;
}

std::string CurrentUserSidText()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return "?";
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> info(size ? size : 1);
    std::string text = "?";
    if (GetTokenInformation(token, TokenUser, info.data(), size, &size))
        text = SidText(reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid);
    CloseHandle(token);
    return text;
}

} // namespace

std::string PrivateAccessProblem(const std::wstring& path)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD read = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                             nullptr, &dacl, nullptr, &descriptor);
    if (read != ERROR_SUCCESS)
        return "access list not readable: " + std::to_string(read);
    // Wine derives a file's list from its Unix mode (the user and SYSTEM, and everyone when others
    // may read it) and keeps neither the administrators' entry nor the protected mark: entries from
    // the folder show as inherited ones or as further users.
    std::string problem;
    if (!dacl)
        problem = "no access list: everyone may open it";
    std::set<std::string> allowed;
    for (DWORD i = 0; dacl && i < dacl->AceCount && problem.empty(); ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace)))
            problem = "entry " + std::to_string(i) + " not readable";
        else if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE || (ace->Header.AceFlags & INHERITED_ACE))
            problem = "entry " + std::to_string(i) + " is not an own allowing entry";
        else if ((ace->Mask & FILE_ALL_ACCESS) != FILE_ALL_ACCESS)
            problem = "entry " + std::to_string(i) + " grants less than full access";
        else
            allowed.insert(SidText(&ace->SidStart));
    }
    LocalFree(descriptor);
    const std::string user = CurrentUserSidText();
    const std::set<std::string> trusted = {user, "S-1-5-18", "S-1-5-32-544"};
    bool onlyTrusted = allowed.count(user) == 1;
    for (const std::string& sid : allowed)
        onlyTrusted = onlyTrusted && trusted.count(sid) == 1;
    if (problem.empty() && !onlyTrusted) {
        problem = "let in:";
        for (const std::string& sid : allowed)
            problem += " " + sid;
    }
    return problem;
}
