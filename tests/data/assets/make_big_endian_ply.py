#!/usr/bin/env python3
"""Rewrites cube_ascii.ply (exported by assimp) as binary_big_endian: assimp writes only the
ASCII and little-endian encodings. Run from this folder."""
import struct

lines = open("cube_ascii.ply").read().split("\n")
end = lines.index("end_header")
header = [l.replace("format ascii 1.0", "format binary_big_endian 1.0") for l in lines[: end + 1]]
body = [l.split() for l in lines[end + 1 :] if l.strip()]
out = bytearray(("\n".join(header) + "\n").encode())
for row in body:
    if len(row) == 3:
        out += struct.pack(">3f", *map(float, row))
    else:
        count = int(row[0])
        out += struct.pack(">B", count) + struct.pack(">%di" % count, *map(int, row[1:]))
open("cube_binary_be.ply", "wb").write(out)
