#pragma once
// MD5 (RFC 1321) as 32 lower-case hexadecimal characters.
#include <cstdint>
#include <string>

struct Md5Context {
    uint32_t state[4];
    uint32_t count[2]; // bytes fed, low word first
    unsigned char buffer[64];
};

void Md5Init(Md5Context& context);
void Md5Update(Md5Context& context, const unsigned char* data, size_t length);
void Md5Final(unsigned char digest[16], Md5Context& context);
void Md5Transform(uint32_t state[4], const unsigned char block[64]);
// 32 hex characters and a terminating null into out (33 bytes).
void Md5ToHex(const unsigned char digest[16], char out[33]);

std::string Md5String(const std::string& data);
std::string Md5Buffer(const char* data, int length);
// "" when the file cannot be opened.
std::string Md5File(const std::string& path);
std::string Md5FileW(const std::wstring& path);
// Copies Md5File(path) with its terminating null into out (at least 33 bytes).
void Md5FileToBuffer(char* out, const std::string& path);
