#pragma once
// The gate's datagram framing: byte 0 is 1, bytes 1-8 the key (eight ASCII digits 1-9,
// drawn afresh for every datagram), then the payload enciphered under that key.
//
// The cipher keeps the length and is its own inverse: the payload is XORed with a key
// stream. Seed: s = 0; for each of the eight key characters c: s = (s * 31 + c) mod 2^32.
// For each payload byte in turn: s = (s * 1103515245 + 12345) mod 2^32, and the byte is
// XORed with (s >> 16) & 0xFF.
#include <string>

const int kGateKeyLength = 8;
const int kGateFrameOverhead = 1 + kGateKeyLength;

// Enciphers or deciphers length bytes in place.
void ApplyGateCipher(unsigned char* data, int length, const char* key);
// Eight characters, each '1' + rand() % 9.
std::string MakeGateKey();
