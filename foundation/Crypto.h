#pragma once
// AES-128-ECB with PKCS#7 padding under the shared key, carried as Base64 text with
// a line feed after every 72 characters. Every operation gives "" on failure.
#include <string>

std::string AesEncrypt(const std::string& plain, const std::string& key);
std::string AesDecrypt(const std::string& base64, const std::string& key);
std::string AesDecryptHex(const std::string& hex, const std::string& key);
std::string EncryptText(const std::string& text, const std::string& key);
std::string DecryptText(const std::string& text, const std::string& key);
// out = "" first; false for an empty text; true when the result is not empty.
bool AesCrypt(const std::string& text, std::string& out, bool encrypt, const std::string& key);

// "+" to "-", "/" to "_", every "=" removed; line feeds stay.
void ToUrlSafeBase64(std::string& text);
// "-" to "+", "_" to "/"; the padding is not restored.
void FromUrlSafeBase64(std::string& text);
