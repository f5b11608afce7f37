/*
 * Encrypts and decrypts short texts with AES through Crypto++ filter chains, and converts Base64
 * to and from its URL-safe form. Encryption runs the cipher and then the Base64 encoder. Both
 * decryption routes first decode their text to raw bytes and then share AesDecryptBytes, which
 * checks lengths and padding. Crypto++ exceptions end here as an empty string, so callers cannot
 * tell a failure from an empty plaintext. AesCrypt wraps both directions behind one flag.
 */
#include "Crypto.h"

#include <algorithm>

#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/modes.h>

namespace {

const size_t kAesKeyBytes = 16;

// Deciphers raw cipher bytes with the first 16 bytes of key; "" on any failure.
std::string AesDecryptBytes(const std::string& cipher, const std::string& key)
{
    // Whole 16-byte blocks are required, so a text that was cut short is refused before the cipher
    // runs.
    if (key.size() < kAesKeyBytes || cipher.empty() || cipher.size() % CryptoPP::AES::BLOCKSIZE != 0)
        return "";
    std::string plain;
    try {
        CryptoPP::ECB_Mode<CryptoPP::AES>::Decryption decryption(
            reinterpret_cast<const CryptoPP::byte*>(key.data()), kAesKeyBytes);
        // The true argument pumps all data through in the constructor. Wrong PKCS padding, the
        // usual sign of a wrong key, throws, and whatever already reached plain is dropped.
        CryptoPP::StringSource source(cipher, true,
            new CryptoPP::StreamTransformationFilter(decryption, new CryptoPP::StringSink(plain),
                                                     CryptoPP::BlockPaddingSchemeDef::PKCS_PADDING));
    } catch (const CryptoPP::Exception&) {
        return "";
    }
    return plain;
}

} // namespace

std::string AesEncrypt(const std::string& plain, const std::string& key)
{
    std::string result;
    try {
        // The key goes in at its full length; a length AES does not accept throws and gives "".
        CryptoPP::ECB_Mode<CryptoPP::AES>::Encryption encryption(
            reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size());
        std::string cipher;
        CryptoPP::StringSource source(plain, true,
            new CryptoPP::StreamTransformationFilter(encryption, new CryptoPP::StringSink(cipher),
                                                     CryptoPP::BlockPaddingSchemeDef::PKCS_PADDING));
        // Padding turns 48 plain bytes into 64 cipher bytes and so 88 Base64 characters, written
        // as a line of 72 and a line of 16.
        CryptoPP::StringSource encoder(cipher, true,
            new CryptoPP::Base64Encoder(new CryptoPP::StringSink(result), true, 72));
    } catch (const CryptoPP::Exception&) {
        return "";
    }
    // The encoder also ends the last line with a line feed; only that one is removed.
    if (!result.empty() && result.back() == '\n')
        result.pop_back();
    return result;
}

std::string AesDecrypt(const std::string& base64, const std::string& key)
{
    std::string cipher;
    try {
        // The decoder skips characters outside the Base64 alphabet, so the line feeds from
        // AesEncrypt need no stripping.
        CryptoPP::StringSource decoder(base64, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(cipher)));
    } catch (const CryptoPP::Exception&) {
        return "";
    }
    return AesDecryptBytes(cipher, key);
}

std::string AesDecryptHex(const std::string& hex, const std::string& key)
{
    std::string cipher;
    try {
        CryptoPP::StringSource decoder(hex, true, new CryptoPP::HexDecoder(new CryptoPP::StringSink(cipher)));
    } catch (const CryptoPP::Exception&) {
        // An empty cipher makes AesDecryptBytes return "".
        cipher.clear();
    }
    return AesDecryptBytes(cipher, key);
}

std::string EncryptText(const std::string& text, const std::string& key)
{
    return AesEncrypt(text, key);
}

std::string DecryptText(const std::string& text, const std::string& key)
{
    return AesDecrypt(text, key);
}

// A ciphertext that decrypts to an empty text also returns false.
bool AesCrypt(const std::string& text, std::string& out, bool encrypt, const std::string& key)
{
    out.clear();
    if (text.empty())
        return false;
    out = encrypt ? EncryptText(text, key) : DecryptText(text, key);
    return !out.empty();
}

void ToUrlSafeBase64(std::string& text)
{
    // "a+b/c==" becomes "a-b_c".
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    text.erase(std::remove(text.begin(), text.end(), '='), text.end());
}

void FromUrlSafeBase64(std::string& text)
{
    std::replace(text.begin(), text.end(), '-', '+');
    std::replace(text.begin(), text.end(), '_', '/');
}
