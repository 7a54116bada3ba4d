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


def glow(u, v):
    # A bright core inside a wide halo: reads as a light at any size, where soft_glow fades
    # into its surroundings.
    r = math.hypot(u, v)
    if r >= 1.0:
        return 0.0
    edge = 1.0 - r * r
    return min(1.0, 0.55 * math.exp(-(r / 0.22) ** 2) + 0.75 * edge * edge * math.exp(-(r / 0.55) ** 2) * 1.4)


def flame(u, v):
    # A tongue of flame, round at the bottom and drawn to a point at the top, with a soft edge
    # all round.
    t = (v + 0.85) / 1.8
    if t <= 0.0 or t >= 1.0:
        return 0.0
    half_width = 1.5 * math.sqrt(t) * (1.0 - t) ** 1.1
    across = abs(u) / half_width
    body = max(0.0, 1.0 - across * across)
    return min(1.0, 1.2 * body ** 0.9 * min(1.0, (1.0 - t) / 0.4))


def lattice(ix, iy, seed):
    n = (ix * 374761393 + iy * 668265263 + seed * 1442695041) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65535.0


def value_noise(x, y, seed):
    ix, iy = math.floor(x), math.floor(y)
    fx, fy = x - ix, y - iy
    sx, sy = fx * fx * (3.0 - 2.0 * fx), fy * fy * (3.0 - 2.0 * fy)
    top = lattice(ix, iy, seed) * (1.0 - sx) + lattice(ix + 1, iy, seed) * sx
    bottom = lattice(ix, iy + 1, seed) * (1.0 - sx) + lattice(ix + 1, iy + 1, seed) * sx
    return top * (1.0 - sy) + bottom * sy


def smoke(u, v):
    # A cloudy puff: a soft disc whose density is broken up by a few octaves of value noise
    # (a fixed seed, so the script always draws the same file).
    r = math.hypot(u, v)
    if r >= 1.0:
        return 0.0
    noise = sum(value_noise((u + 1.0) * f, (v + 1.0) * f, 7 + k) / (1.6 ** k) for k, f in enumerate((2.5, 5.0, 10.0)))
    noise /= sum(1.0 / (1.6 ** k) for k in range(3))
    disc = (1.0 - r * r) ** 1.5
    return min(1.0, disc * (0.45 + 1.1 * noise))


def ember(u, v):
    # A small hot spark: a hard bright centre with a short glow, for embers and sparks.
    r = math.hypot(u, v)
    if r >= 1.0:
        return 0.0
    return min(1.0, math.exp(-(r / 0.3) ** 2) * 1.3 + 0.35 * (1.0 - r) ** 2)


SPRITES = {
    "basic_01.png": soft_glow,
    "basic_02.png": hard_disc,
    "basic_03.png": spark,
    "basic_04.png": ring,
    "glow_01.png": glow,
    "flame_01.png": flame,
    "smoke_01.png": smoke,
    "ember_01.png": ember,
}

if __name__ == "__main__":
    folder = Path("data/sprites")
    folder.mkdir(parents=True, exist_ok=True)
    for name, shape in SPRITES.items():
        (folder / name).write_bytes(png_bytes(SIZE, SIZE, draw(shape)))
