#include "GateCipher.h"

#include <cstdint>
#include <cstdlib>

void ApplyGateCipher(unsigned char* data, int length, const char* key)
{
    uint32_t state = 0;
    for (int i = 0; i < kGateKeyLength; ++i)
        state = state * 31u + static_cast<unsigned char>(key[i]);
    for (int i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        data[i] ^= static_cast<unsigned char>(state >> 16);
    }
}

std::string MakeGateKey()
{
    std::string key(kGateKeyLength, '1');
    for (char& digit : key)
        digit = static_cast<char>('1' + rand() % 9);
    return key;
}
