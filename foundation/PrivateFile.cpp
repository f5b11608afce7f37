#include "PrivateFile.h"

#include <vector>

namespace {

using SidBytes = std::vector<BYTE>;

SidBytes CopySid(PSID sid)
{
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    return SidBytes(bytes, bytes + GetLengthSid(sid));
}

// The user this process runs as; empty when the token cannot tell.
SidBytes CurrentUserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> info(size);
    SidBytes sid;
    if (size && GetTokenInformation(token, TokenUser, info.data(), size, &size))
        sid = CopySid(reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid);
    CloseHandle(token);
    return sid;
}

SidBytes WellKnownSid(WELL_KNOWN_SID_TYPE type)
{
    DWORD size = SECURITY_MAX_SID_SIZE;
    SidBytes sid(size);
    if (!CreateWellKnownSid(type, nullptr, sid.data(), &size))
        return {};
    sid.resize(size);
    return sid;
}

// Full access for each of the SIDs and nobody else; false when one of them is missing.
bool BuildAcl(const std::vector<SidBytes>& sids, std::vector<BYTE>& acl)
{
    DWORD size = sizeof(ACL);
    for (const SidBytes& sid : sids) {
        if (sid.empty())
            return false;
        size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + static_cast<DWORD>(sid.size());
    }
    acl.assign(size, 0);
    PACL list = reinterpret_cast<PACL>(acl.data());
    if (!InitializeAcl(list, size, ACL_REVISION))
        return false;
    for (const SidBytes& sid : sids) {
        if (!AddAccessAllowedAce(list, ACL_REVISION, FILE_ALL_ACCESS, const_cast<BYTE*>(sid.data())))
            return false;
    }
    return true;
}

} // namespace

HANDLE CreatePrivateFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags)
{
    std::vector<BYTE> acl;
    SECURITY_DESCRIPTOR descriptor = {};
    if (!BuildAcl({CurrentUserSid(), WellKnownSid(WinLocalSystemSid), WellKnownSid(WinBuiltinAdministratorsSid)},
                  acl) ||
        !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE) ||
        !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return INVALID_HANDLE_VALUE;
    }
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), &descriptor, FALSE};
    return CreateFileW(path.c_str(), access, share, &attributes, disposition, flags, nullptr);
}
