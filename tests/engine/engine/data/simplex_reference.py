#!/usr/bin/env python3
"""Reference values of the engine's simplex noise, for tests/engine/engine/NoiseTest.cpp.

A second, independent implementation in plain Python floats (IEEE doubles, no fused
multiply-add), written from the algorithm's description rather than from the C++ code.
Run it to print the rows of the test tables.
"""
import struct

PERM = [
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142,
    8, 99, 37, 240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203,
    117, 35, 11, 32, 57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165,
    71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41,
    55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89,
    18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64, 52, 217, 226, 250,
    124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206, 59, 227, 47, 16, 58, 17, 182, 189,
    28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9,
    129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218, 246, 97, 228, 251, 34,
    242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31,
    181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114,
    67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180]
assert sorted(PERM) == list(range(256))


def h(n):
    return PERM[n & 255]  # Python's & on negative ints is two's complement


def fl(v):
    i = int(v)  # truncation toward zero
    return i - 1 if v < i else i


def grad4_table():
    table = []
    for k in range(4):
        for m in range(8):
            signs = [-1 if m & bit else 1 for bit in (4, 2, 1)]
            entry = signs[:k] + [0] + signs[k:]
            table.append(entry)
    return table


G4 = grad4_table()


def ranks(x0, y0, z0, w0):
    v = [x0, y0, z0, w0]
    r = []
    for a in range(4):
        rank = 0
        for b in range(4):
            if a == b:
                continue
            # a tie counts the later coordinate as the larger one
            if v[a] > v[b] or (v[a] == v[b] and a > b):
                rank += 1
        r.append(rank)
    return r


def g1(hash_, x):
    hh = hash_ & 15
    g = 1 + (hh & 7)
    if hh & 8:
        g = -g
    return g * x


def g2(hash_, x, y):
    hh = hash_ & 63
    u, v = (x, y) if hh < 4 else (y, x)
    return (-u if hh & 1 else u) + (-2.0 * v if hh & 2 else 2.0 * v)


def g3(hash_, x, y, z):
    hh = hash_ & 15
    u = x if hh < 8 else y
    v = y if hh < 4 else (x if hh in (12, 14) else z)
    return (-u if hh & 1 else u) + (-v if hh & 2 else v)


def contribution(t, g):
    if t < 0:
        return 0.0
    return t * t * t * t * g


def s1(x):
    i0 = fl(x)
    x0 = x - i0
    x1 = x0 - 1.0
    t0 = 1.0 - x0 * x0
    t1 = 1.0 - x1 * x1
    e = t0 ** 4 * g1(h(i0), x0) + t1 ** 4 * g1(h(i0 + 1), x1)
    f395 = struct.unpack('f', struct.pack('f', 0.395))[0]
    return f395 * e


def s2(x, y):
    s = (x + y) * 0.366025403
    i, j = fl(x + s), fl(y + s)
    t = (i + j) * 0.211324865
    x0, y0 = x - (i - t), y - (j - t)
    i1, j1 = (1, 0) if x0 > y0 else (0, 1)
    x1, y1 = x0 - i1 + 0.211324865, y0 - j1 + 0.211324865
    x2, y2 = x0 - 1 + 0.42264973, y0 - 1 + 0.42264973
    gs = [h(i + h(j)), h(i + i1 + h(j + j1)), h(i + 1 + h(j + 1))]
    pts = [(x0, y0), (x1, y1), (x2, y2)]
    total = 0.0
    for g, (a, b) in zip(gs, pts):
        total += contribution(0.5 - a * a - b * b, g2(g, a, b))
    return 45.23065 * total


def s3(x, y, z):
    s = (x + y + z) * (1.0 / 3.0)
    i, j, k = fl(x + s), fl(y + s), fl(z + s)
    t = (i + j + k) * (1.0 / 6.0)
    x0, y0, z0 = x - (i - t), y - (j - t), z - (k - t)
    if x0 >= y0:
        if y0 >= z0:
            o1, o2 = (1, 0, 0), (1, 1, 0)
        elif x0 >= z0:
            o1, o2 = (1, 0, 0), (1, 0, 1)
        else:
            o1, o2 = (0, 0, 1), (1, 0, 1)
    else:
        if y0 < z0:
            o1, o2 = (0, 0, 1), (0, 1, 1)
        elif x0 < z0:
            o1, o2 = (0, 1, 0), (0, 1, 1)
        else:
            o1, o2 = (0, 1, 0), (1, 1, 0)
    c0 = (x0, y0, z0)
    c1 = (x0 - o1[0] + 1.0 / 6.0, y0 - o1[1] + 1.0 / 6.0, z0 - o1[2] + 1.0 / 6.0)
    c2 = (x0 - o2[0] + 1.0 / 3.0, y0 - o2[1] + 1.0 / 3.0, z0 - o2[2] + 1.0 / 3.0)
    c3 = (x0 - 1 + 0.5, y0 - 1 + 0.5, z0 - 1 + 0.5)
    offs = [(0, 0, 0), o1, o2, (1, 1, 1)]
    total = 0.0
    for (a, b, c), (oi, oj, ok) in zip([c0, c1, c2, c3], offs):
        g = h(i + oi + h(j + oj + h(k + ok)))
        total += contribution(0.6 - a * a - b * b - c * c, g3(g, a, b, c))
    return 32.0 * total


def s4(x, y, z, w):
    s = (x + y + z + w) * 0.3090169944
    i, j, k, l = fl(x + s), fl(y + s), fl(z + s), fl(w + s)
    t = (i + j + k + l) * 0.1381966011
    x0, y0, z0, w0 = x - (i - t), y - (j - t), z - (k - t), w - (l - t)
    r = ranks(x0, y0, z0, w0)
    offsets = [[0, 0, 0, 0]] + [[1 if rank >= level else 0 for rank in r] for level in (3, 2, 1)] + [[1, 1, 1, 1]]
    adds = [0.0, 0.1381966011, 0.2763932022, 0.41458980330000006, 0.5527864044]
    base = [x0, y0, z0, w0]
    total = 0.0
    for n in range(5):
        o = offsets[n]
        p = [base[d] - o[d] + adds[n] for d in range(4)] if n > 0 else base
        g = h(i + o[0] + h(j + o[1] + h(k + o[2] + h(l + o[3])))) & 31
        dot = G4[g][0] * p[0] + G4[g][1] * p[1] + G4[g][2] * p[2] + G4[g][3] * p[3]
        total += contribution(0.6 - p[0] * p[0] - p[1] * p[1] - p[2] * p[2] - p[3] * p[3], dot)
    return 27.0 * total


def fbm(noise, octaves, frequency, persistence, lacunarity, *coords):
    total = weight = 0.0
    amplitude = 1.0
    f = frequency
    for _ in range(octaves):
        total += amplitude * noise(*[c * f for c in coords])
        weight += amplitude
        f *= lacunarity
        amplitude *= persistence
    return total / weight


def row(name, args, value):
    print('        {"%s", {%s}, %s},' % (name, ', '.join(repr(a) for a in args), repr(value)))


if __name__ == '__main__':
    print('1D')
    for x in (0.5, 0.25, -0.75, 3.3, -17.123, 123.456):
        row('x=%s' % x, (x,), s1(x))
    print('2D')
    for p in ((0.5, 0.5), (1.3, -2.7), (-0.1, 0.2), (10.25, 3.75), (-55.5, 77.125), (0.3, 0.3)):
        row('(%s, %s)' % p, p, s2(*p))
    print('3D')
    for p in ((0.5, 0.5, 0.5), (1.3, -2.7, 0.4), (-0.1, 0.2, -0.3), (10.25, 3.75, -6.5), (0.2, 0.2, 0.2),
              (0.7, 0.1, 0.4), (-3.2, 5.9, 2.2)):
        row('(%s, %s, %s)' % p, p, s3(*p))
    print('4D')
    for p in ((0.5, 0.5, 0.5, 0.5), (1.3, -2.7, 0.4, 0.9), (-0.1, 0.2, -0.3, 0.4), (10.25, 3.75, -6.5, 2.125),
              (0.7, 0.1, 0.4, 0.2), (-3.2, 5.9, 2.2, -8.8)):
        row('(%s, %s, %s, %s)' % p, p, s4(*p))
    print('FBM (octaves, frequency, persistence, lacunarity, coordinates...)')
    cases = [
        ('1D 4 octaves', s1, (4, 0.5, 0.5, 2.0, 1.7)),
        ('2D 3 octaves', s2, (3, 1.5, 0.6, 2.1, 0.8, -1.9)),
        ('3D 5 octaves', s3, (5, 0.25, 0.5, 2.0, 3.1, -0.4, 7.2)),
        ('4D 2 octaves', s4, (2, 2.0, 0.7, 1.8, 0.3, 0.6, -0.9, 1.2)),
    ]
    for name, noise, args in cases:
        row(name, args, fbm(noise, *args))
