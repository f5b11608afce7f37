#include <gtest/gtest.h>

#include <algorithm>

#include "Crypto.h"

namespace {

// A test key; the product reads the real one from its settings.
const std::string kKey = "TestKey_16bytes!";

// Expected texts made with an independent AES implementation (Python's cryptography).
struct AesVector {
    std::string plain;
    std::string base64;
};

const AesVector kVectors[] = {
    {"", "GXa2Andyg7QzPmS3ukFcOQ=="},
    {std::string(15, 'x'), "ge0blMKDdl4QQ+Wa+hjmQA=="},
    {std::string(16, 'x'), "5aOrxoZpS89QD3v3PfjAYRl2tgJ3coO0Mz5kt7pBXDk="},
    {std::string(48, 'x'),
     "5aOrxoZpS89QD3v3PfjAYeWjq8aGaUvPUA979z34wGHlo6vGhmlLz1APe/c9+MBhGXa2Andy\n"
     "g7QzPmS3ukFcOQ=="},
    {"\xD6\xD0\xCE\xC4", "BZjDbI1T4/MaRg3AjQwodQ=="},
    {"{\"account\":\"13800000000\"}", "TmVdtdkcFGBIy8r0Yyj1f5htRnjUE41gFBWCRUu+A5s="},
};

} // namespace

TEST(AesTest, EncryptMatchesIndependentVectorsAndDecryptsBack)
{
    for (const AesVector& v : kVectors) {
        SCOPED_TRACE(v.plain);
        EXPECT_EQ(v.base64, AesEncrypt(v.plain, kKey));
        EXPECT_EQ(v.plain, AesDecrypt(v.base64, kKey));
    }
}

TEST(AesTest, LineFeedAfterEvery72CharactersAndNoneAtTheEnd)
{
    for (int n = 0; n <= 300; ++n) {
        SCOPED_TRACE(n);
        std::string plain(n, 'q');
        std::string text = AesEncrypt(plain, kKey);
        size_t cipherBytes = (n / 16 + 1) * 16;
        size_t chars = (cipherBytes + 2) / 3 * 4;
        size_t lines = (chars + 71) / 72;
        ASSERT_EQ(chars + lines - 1, text.size());
        for (size_t at = 0; at < text.size(); ++at)
            ASSERT_EQ(at % 73 == 72, text[at] == '\n') << at;
        EXPECT_EQ(plain, AesDecrypt(text, kKey));
    }
}

TEST(AesTest, DecryptAcceptsTextWithoutLineFeedsOrPadding)
{
    const std::string& withBreak = kVectors[3].base64;
    std::string flat = withBreak;
    flat.erase(std::remove(flat.begin(), flat.end(), '\n'), flat.end());
    std::string unpadded = flat;
    unpadded.erase(std::remove(unpadded.begin(), unpadded.end(), '='), unpadded.end());
    for (const std::string& text : {withBreak, flat, unpadded})
        EXPECT_EQ(kVectors[3].plain, AesDecrypt(text, kKey));
}

TEST(AesTest, FailuresGiveEmptyText)
{
    EXPECT_EQ("", AesDecrypt("", kKey));
    EXPECT_EQ("", AesDecrypt("QUJD", kKey));                   // 3 bytes: no whole block
    EXPECT_EQ("", AesDecrypt(kVectors[1].base64, "WrongKey_16bytes")); // bad padding
    EXPECT_EQ("", AesDecrypt(kVectors[1].base64, "short"));     // key under 16 bytes
    EXPECT_EQ("", AesEncrypt("text", "short"));                 // no AES key length
}

TEST(AesTest, DecryptHexTakesCipherBytesAsHexDigits)
{
    // kVectors[1] as hexadecimal cipher bytes.
    const std::string hex = "81ED1B94C283765E1043E59AFA18E640";
    EXPECT_EQ(std::string(15, 'x'), AesDecryptHex(hex, kKey));
    EXPECT_EQ("", AesDecryptHex("zz", kKey));
    EXPECT_EQ("", AesDecryptHex("", kKey));
}

TEST(AesTest, AesCryptRefusesEmptyTextAndReportsResult)
{
    std::string out = "previous";
    EXPECT_FALSE(AesCrypt("", out, true, kKey));
    EXPECT_EQ("", out);

    ASSERT_TRUE(AesCrypt("hello", out, true, kKey));
    std::string back;
    ASSERT_TRUE(AesCrypt(out, back, false, kKey));
    EXPECT_EQ("hello", back);

    EXPECT_FALSE(AesCrypt("not base64 cipher", back, false, kKey));
    EXPECT_EQ("", back);
}

TEST(UrlSafeBase64Test, RoundTripDropsPaddingAndStillDecrypts)
{
    for (const AesVector& v : kVectors) {
        std::string text = v.base64;
        ToUrlSafeBase64(text);
        EXPECT_EQ(std::string::npos, text.find_first_of("+/="));
        FromUrlSafeBase64(text);
        std::string expected = v.base64;
        expected.erase(std::remove(expected.begin(), expected.end(), '='), expected.end());
        EXPECT_EQ(expected, text);
        EXPECT_EQ(v.plain, AesDecrypt(text, kKey));
    }
}

TEST(UrlSafeBase64Test, KeepsLineFeeds)
{
    std::string text = "ab+/\ncd==";
    ToUrlSafeBase64(text);
    EXPECT_EQ("ab-_\ncd", text);
}
