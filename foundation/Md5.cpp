#include "Md5.h"

#include <cstdio>
#include <cstring>

namespace {

const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

const int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                        5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

uint32_t RotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

void EncodeLittleEndian(unsigned char* out, const uint32_t* in, size_t words)
{
    for (size_t i = 0; i < words; ++i)
        for (int b = 0; b < 4; ++b)
            out[i * 4 + b] = static_cast<unsigned char>(in[i] >> (8 * b));
}

} // namespace

void Md5Init(Md5Context& context)
{
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
    context.count[0] = context.count[1] = 0;
    memset(context.buffer, 0, sizeof(context.buffer));
}

void Md5Transform(uint32_t state[4], const unsigned char block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
               uint32_t(block[i * 4 + 3]) << 24;

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (b & d) | (c & ~d);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        uint32_t rotated = b + RotateLeft(a + f + kSine[i] + x[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void Md5Update(Md5Context& context, const unsigned char* data, size_t length)
{
    size_t used = context.count[0] % 64;
    uint64_t total = (uint64_t(context.count[1]) << 32 | context.count[0]) + length;
    context.count[0] = static_cast<uint32_t>(total);
    context.count[1] = static_cast<uint32_t>(total >> 32);

    while (length > 0) {
        size_t take = 64 - used < length ? 64 - used : length;
        memcpy(context.buffer + used, data, take);
        used += take;
        data += take;
        length -= take;
        if (used == 64) {
            Md5Transform(context.state, context.buffer);
            used = 0;
        }
    }
}

void Md5Final(unsigned char digest[16], Md5Context& context)
{
    uint64_t bits = (uint64_t(context.count[1]) << 32 | context.count[0]) * 8;
    unsigned char lengthBytes[8];
    for (int b = 0; b < 8; ++b)
        lengthBytes[b] = static_cast<unsigned char>(bits >> (8 * b));

    static const unsigned char kPadding[64] = {0x80};
    size_t used = context.count[0] % 64;
    size_t padLength = used < 56 ? 56 - used : 120 - used;
    Md5Update(context, kPadding, padLength);
    Md5Update(context, lengthBytes, 8);
    EncodeLittleEndian(digest, context.state, 4);
    memset(&context, 0, sizeof(context));
}

void Md5ToHex(const unsigned char digest[16], char out[33])
{
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        out[i * 2] = kHex[digest[i] >> 4];
        out[i * 2 + 1] = kHex[digest[i] & 0x0F];
    }
    out[32] = 0;
}

namespace {

std::string FinalHex(Md5Context& context)
{
    unsigned char digest[16];
    Md5Final(digest, context);
    char hex[33];
    Md5ToHex(digest, hex);
    return hex;
}

// The digest of an opened file, which it closes; "" for no file.
std::string Md5OfFile(FILE* file)
{
    if (!file)
        return "";
    Md5Context context;
    Md5Init(context);
    unsigned char chunk[1024];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0)
        Md5Update(context, chunk, n);
    fclose(file);
    return FinalHex(context);
}

} // namespace

std::string Md5Buffer(const char* data, int length)
{
    Md5Context context;
    Md5Init(context);
    Md5Update(context, reinterpret_cast<const unsigned char*>(data), length > 0 ? length : 0);
    return FinalHex(context);
}

std::string Md5String(const std::string& data)
{
    return Md5Buffer(data.data(), static_cast<int>(data.size()));
}

std::string Md5File(const std::string& path)
{
    return Md5OfFile(fopen(path.c_str(), "rb"));
}

std::string Md5FileW(const std::wstring& path)
{
    return Md5OfFile(_wfopen(path.c_str(), L"rb"));
}

void Md5FileToBuffer(char* out, const std::string& path)
{
    std::string digest = Md5File(path);
    memcpy(out, digest.c_str(), digest.size() + 1);
}
