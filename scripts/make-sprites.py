#!/usr/bin/env python3
"""Draws the particle sprites shipped in data/sprites as 64 x 64 RGBA PNG files.

White pixels whose alpha carries the shape, so that materials tint them freely. Run from the
repository root after changing a shape; the PNG chunks are written with python's zlib.
"""
import math
import struct
import zlib
from pathlib import Path

SIZE = 64


def png_bytes(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def draw(shape):
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            # Pixel centre in [-1, 1], y up.
            u = (x + 0.5) / SIZE * 2.0 - 1.0
            v = 1.0 - (y + 0.5) / SIZE * 2.0
            alpha = max(0.0, min(1.0, shape(u, v)))
            row += [255, 255, 255, round(alpha * 255)]
        rows.append(row)
    return rows


def soft_glow(u, v):
    r = math.hypot(u, v)
    return (1.0 - r) ** 2 if r < 1.0 else 0.0


def hard_disc(u, v):
    r = math.hypot(u, v)
    return (0.9 - r) / 0.08 if r < 0.9 else 0.0


def spark(u, v):
    r = math.hypot(u, v)
    rays = max(math.exp(-abs(u) * 18.0), math.exp(-abs(v) * 18.0)) * max(0.0, 1.0 - r)
    return max(rays, soft_glow(u * 2.5, v * 2.5))


def ring(u, v):
    r = math.hypot(u, v)
    return math.exp(-((r - 0.7) / 0.12) ** 2) if r < 1.0 else 0.0


SPRITES = {
    "basic_01.png": soft_glow,
    "basic_02.png": hard_disc,
    "basic_03.png": spark,
    "basic_04.png": ring,
}

if __name__ == "__main__":
    folder = Path("data/sprites")
    folder.mkdir(parents=True, exist_ok=True)
    for name, shape in SPRITES.items():
        (folder / name).write_bytes(png_bytes(SIZE, SIZE, draw(shape)))
