/*
 * Checks the project's MD5 functions against published digests and against Crypto++ as an
 * independent reference. The same algorithm is reached by four routes: whole strings, buffers,
 * piecewise updates through Md5Context, and files.
 */
#include <gtest/gtest.h>

// This must stand before the Crypto++ headers, which offer MD5 under CryptoPP::Weak only when it
// is defined.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/md5.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "Md5.h"

namespace {

std::string ReferenceMd5(const std::string& data)
{
    std::string hex;
    CryptoPP::Weak::MD5 md5;
    // The argument true pumps the whole input through during construction, so hex is complete
    // after this statement. Each filter owns and deletes the one attached to it, and false selects
    // lower-case digits.
    CryptoPP::StringSource(data, true,
        new CryptoPP::HashFilter(md5, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), false)));
    return hex;
}

std::string TempFilePath(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    // GetTempPathA returns a path ending in a backslash, so the name can follow directly.
    return std::string(dir) + name;
}

} // namespace

TEST(Md5Test, Rfc1321TestSuite)
{
    const std::pair<std::string, std::string> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [data, digest] : suite) {
        EXPECT_EQ(digest, Md5String(data)) << data;
        EXPECT_EQ(digest, Md5Buffer(data.data(), static_cast<int>(data.size()))) << data;
    }
}

TEST(Md5Test, AgreesWithCryptoPlusPlusForEveryLengthUpTo200)
{
    std::string data;
    // Lengths 0 to 200 cross the points where MD5's padding needs another 64-byte block, such as
    // 55 to 56 and 119 to 120.
    for (int n = 0; n <= 200; ++n) {
        EXPECT_EQ(ReferenceMd5(data), Md5String(data)) << n;
        data += static_cast<char>(n * 37 + 11); // every byte value range, nulls included
    }
}

TEST(Md5Test, IncrementalUpdatesMatchOneShot)
{
    std::string data(1000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i);
    Md5Context context;
    Md5Init(context);
    // Pieces of 7 don't divide a 64-byte block, so some updates straddle two blocks. The last
    // piece has 6 bytes, as 142 * 7 = 994.
    for (size_t at = 0; at < data.size(); at += 7)
        Md5Update(context, reinterpret_cast<const unsigned char*>(data.data()) + at,
                  std::min<size_t>(7, data.size() - at));
    unsigned char digest[16];
    Md5Final(digest, context);
    char hex[33];
    Md5ToHex(digest, hex);
    EXPECT_EQ(ReferenceMd5(data), hex);
}

TEST(Md5Test, FileDigests)
{
    // A file that can't be read gives an empty string, which differs from the digest of an empty
    // file below.
    EXPECT_EQ("", Md5File(TempFilePath("tarvo-md5-missing-file.bin")));

    std::string empty = TempFilePath("tarvo-md5-empty.bin");
    fclose(fopen(empty.c_str(), "wb"));
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", Md5File(empty));

    // Larger than one 1024-byte read and not a multiple of it.
    std::string data(5000, 'k');
    // A null byte in the middle shows that the file is hashed by length and not as a C string.
    data[1234] = '\0';
    std::string path = TempFilePath("tarvo-md5-data.bin");
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(data.data(), 1, data.size(), file);
    fclose(file);
    EXPECT_EQ(ReferenceMd5(data), Md5File(path));

    char buffer[40];
    // The filler means the terminator read below must come from Md5FileToBuffer itself.
    memset(buffer, 'x', sizeof(buffer));
    Md5FileToBuffer(buffer, path);
    EXPECT_EQ(ReferenceMd5(data), std::string(buffer));
    DeleteFileA(path.c_str());
    DeleteFileA(empty.c_str());
}
