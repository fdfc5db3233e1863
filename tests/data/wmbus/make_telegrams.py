#!/usr/bin/env python3
"""Builds the encrypted wireless M-Bus fixtures once, by hand (never in CI):
    python3 tests/data/wmbus/make_telegrams.py > tests/data/wmbus/telegrams.txt
Encryption is python3-cryptography's, apart from the project's own code."""
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.cmac import CMAC

KEY = bytes.fromhex("000102030405060708090a0b0c0d0e0f")
MAN = bytes([0x2D, 0x2C])              # "KAM"
ID = bytes([0x78, 0x56, 0x34, 0x12])   # 12345678
VER, TYPE = 0x1B, 0x16
TAIL = bytes([0x00, 0x50])             # the Telit module's two bytes; the last is the RSSI


def cbc(key, iv, plain):
    e = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return e.update(plain) + e.finalize()


def pad(data, size):
    return data + bytes([0x2F]) * (size - len(data))


def telegram(body):
    frame = bytes([0x44]) + MAN + ID + bytes([VER, TYPE]) + body
    return bytes([len(frame)]) + frame + TAIL


# Mode 5 inside an extended link layer: 8C, then 7A with configuration word 0520 (2 blocks).
plain5 = pad(bytes.fromhex("2f2f" "0c1378563412" "025a2b01"), 32)
acc5 = 0x42
iv5 = MAN + ID + bytes([VER, TYPE]) + bytes([acc5]) * 8
head5 = bytes([0x8C, 0x20, 0x01, 0x7A, acc5, 0x00, 0x20, 0x05])
mode5 = telegram(head5 + cbc(KEY, iv5, plain5))

# Mode 7: 8C, the authentication and fragmentation layer (control 2C00: message control, counter,
# 8-byte MAC), then 7A with configuration word 0720 and one extension byte.
counter = bytes([0x01, 0x00, 0x00, 0x00])
afl = bytes([0x00, 0x2C, 0x05]) + counter + bytes(range(0xA0, 0xA8))
c = CMAC(algorithms.AES(KEY))
c.update(bytes([0x00]) + counter + ID + bytes([0x07]) * 7)
kenc = c.finalize()
plain7 = pad(bytes.fromhex("2f2f" "0413e8030000"), 32)
body7 = bytes([0x8C, 0x20, 0x01, 0x90, len(afl)]) + afl + bytes([0x7A, 0x43, 0x00, 0x20, 0x07, 0x10])
mode7 = telegram(body7 + cbc(kenc, bytes(16), plain7))
assert mode7[36] != 0x2F and mode7[37] != 0x2F

print("key", KEY.hex())
print("mode5", mode5.hex())
print("mode7", mode7.hex())
