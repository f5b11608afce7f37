#include "UserProtect.h"

#include <windows.h>
#include <wincrypt.h>

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>

namespace {

DATA_BLOB BlobOf(const std::string& bytes)
{
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(bytes.size());
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
    return blob;
}

// Takes the bytes out of a blob that the data-protection API allocated, and frees it.
std::string TakeBlob(DATA_BLOB& blob, bool wipe)
{
    std::string bytes(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
    if (wipe)
        SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
    return bytes;
}

} // namespace

std::string ProtectForCurrentUser(const std::string& plain)
{
    if (plain.empty())
        return "";
    DATA_BLOB input = BlobOf(plain);
    DATA_BLOB output = {};
    if (!CryptProtectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output))
        return "";
    const std::string protectedBytes = TakeBlob(output, false);
    std::string base64;
    CryptoPP::StringSource encoder(protectedBytes, true,
                                   new CryptoPP::Base64Encoder(new CryptoPP::StringSink(base64), false));
    return base64;
}

bool UnprotectForCurrentUser(const std::string& base64, std::string& out)
{
    out.clear();
    std::string protectedBytes;
    CryptoPP::StringSource decoder(base64, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(protectedBytes)));
    if (protectedBytes.empty())
        return false;
    DATA_BLOB input = BlobOf(protectedBytes);
    DATA_BLOB output = {};
    if (!CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output))
        return false;
    out = TakeBlob(output, true);
    return true;
}
