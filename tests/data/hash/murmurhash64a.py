#!/usr/bin/env python3
"""Writes murmurhash64a_cases.txt: known answers of 64-bit MurmurHash64A for the resource
hash tests, computed here with Python integers so that the C++ code is checked against an
implementation it shares nothing with.

Each line: the seed in hexadecimal, a tab, the input bytes in hexadecimal (may be empty),
a tab, the hash in unsigned decimal.
"""
import pathlib

MASK = (1 << 64) - 1
M = 0xC6A4A7935BD1E995
R = 47


def murmurhash64a(data: bytes, seed: int) -> int:
    h = (seed ^ (len(data) * M)) & MASK
    whole = len(data) - len(data) % 8
    for offset in range(0, whole, 8):
        k = int.from_bytes(data[offset:offset + 8], "little")
        k = (k * M) & MASK
        k ^= k >> R
        k = (k * M) & MASK
        h ^= k
        h = (h * M) & MASK
    tail = data[whole:]
    if tail:
        h ^= int.from_bytes(tail, "little")
        h = (h * M) & MASK
    h ^= h >> R
    h = (h * M) & MASK
    h ^= h >> R
    return h


RESOURCE_SEED = 0xC70F6907

INPUTS = [
    b"",
    b"a",
    b"abcdefg",
    b"abcdefgh",
    b"abcdefghi",
    b"sprites/basic_01.png",
    b"/opt/emberlume/sprites/basic_01.png",
    b"/opt/emberlume/sprites/basic_03.png",
    b"/opt/emberlume/meshes/cube.obj",
    b"C:/Effects/textures/spark.png",
    "/home/k\u00e4the/\u706b\u82b1.png".encode("utf-8"),
    bytes(range(256)),
]


def main() -> None:
    lines = []
    for seed in (RESOURCE_SEED, 0):
        for data in INPUTS:
            lines.append(f"{seed:x}\t{data.hex()}\t{murmurhash64a(data, seed)}")
    target = pathlib.Path(__file__).with_name("murmurhash64a_cases.txt")
    target.write_text("\n".join(lines) + "\n", encoding="ascii")


if __name__ == "__main__":
    main()
