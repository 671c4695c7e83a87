#!/usr/bin/env python3
"""Seals and opens preset files with Python's cryptography package, an AES-GCM
implementation independent of the program's.

usage: aesgcm_tool.py seal|open INPUT OUTPUT [NONCE_HEX]
The key comes on standard input, as "text:<key text>" (padded or cut to an AES key
the way preset files do it) or "hex:<raw AES key>".
"""
import os
import sys

from cryptography.hazmat.primitives.ciphers.aead import AESGCM


def key_from_text(text):
    material = text.encode("utf-8")
    if len(material) >= 32:
        return material[:32]
    for size in (16, 24, 32):
        if len(material) < size:
            return material + bytes(size - len(material))


def read_key():
    spec = sys.stdin.read().rstrip("\n")
    kind, _, value = spec.partition(":")
    return key_from_text(value) if kind == "text" else bytes.fromhex(value)


def main():
    mode, source, target = sys.argv[1:4]
    key = read_key()
    with open(source, "rb") as f:
        data = f.read()
    if mode == "seal":
        nonce = bytes.fromhex(sys.argv[4]) if len(sys.argv) > 4 else os.urandom(12)
        out = nonce + AESGCM(key).encrypt(nonce, data, None)
    else:
        out = AESGCM(key).decrypt(data[:12], data[12:], None)
    with open(target, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
