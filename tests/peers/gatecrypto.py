"""The gate datagram cipher and the shared-key text cipher, as the peers speak them.

Gate datagram: byte 0 is 1, bytes 1-8 the key (eight ASCII digits 1-9), then the payload
XORed with a key stream: s = 0; for each key character c: s = (s * 31 + c) mod 2^32; for each
payload byte: s = (s * 1103515245 + 12345) mod 2^32, XOR with (s >> 16) & 0xFF.

Shared-key text: AES-128-ECB with PKCS#7 padding, as standard Base64 with a line feed after
every 72 characters (none after the last line).
"""
import base64
import random

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

GATE_KEY_LENGTH = 8


def gate_cipher(data, key):
    state = 0
    for c in key:
        state = (state * 31 + c) & 0xFFFFFFFF
    out = bytearray(data)
    for i in range(len(out)):
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        out[i] ^= (state >> 16) & 0xFF
    return bytes(out)


def frame(payload, marker=1):
    key = bytes(random.choice(b"123456789") for _ in range(GATE_KEY_LENGTH))
    return bytes([marker]) + key + gate_cipher(payload, key)


def unframe(datagram):
    """The payload of a framed datagram, or None when it is not one."""
    if len(datagram) < 1 + GATE_KEY_LENGTH or datagram[0] != 1:
        return None
    key = datagram[1:1 + GATE_KEY_LENGTH]
    if any(c not in b"123456789" for c in key):
        return None
    return gate_cipher(datagram[1 + GATE_KEY_LENGTH:], key)


def aes_encrypt(text, key):
    padder = padding.PKCS7(128).padder()
    plain = padder.update(text) + padder.finalize()
    encryptor = Cipher(algorithms.AES(key), modes.ECB()).encryptor()
    encoded = base64.b64encode(encryptor.update(plain) + encryptor.finalize())
    return b"\n".join(encoded[i:i + 72] for i in range(0, len(encoded), 72))


def aes_decrypt(text, key):
    """The plain bytes, or None when the text does not decrypt."""
    try:
        cipher = base64.b64decode(text.replace(b"\n", b""), validate=True)
        decryptor = Cipher(algorithms.AES(key), modes.ECB()).decryptor()
        plain = decryptor.update(cipher) + decryptor.finalize()
        unpadder = padding.PKCS7(128).unpadder()
        return unpadder.update(plain) + unpadder.finalize()
    except ValueError:
        return None
