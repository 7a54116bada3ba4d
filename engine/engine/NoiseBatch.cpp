#include "engine/engine/NoiseBatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "engine/engine/Noise.h"
#include "engine/engine/NoiseKernel.h"
#include "engine/engine/NoiseTables.h"

namespace emberlume::noise {

namespace {

using namespace kernel;

// Points go through the noise in blocks of this many lanes. Every loop over a block has this
// fixed trip count and no branch, so the compiler turns it into vector code; short blocks are
// padded with the origin. The steps of a block are always inlined into it, so each variant of
// it (see `simplexBlock`) compiles them for its own instructions.
constexpr std::size_t lanes = 16;

template <typename T>
using Lanes = std::array<T, lanes>;

template <std::size_t D>
using LaneBlock = std::array<Lanes<double>, D>;

template <std::size_t D>
using Coordinates = std::array<std::span<const double>, D>;

// Skewed coordinates below this size have cells whose sums with their neighbours and hashes
// stay far inside 32 bits, where the 32-bit floor equals the one-point noise's 64-bit one and
// every cell converts to double exactly. Larger, infinite and NaN coordinates are rare: their
// lanes are evaluated again by the one-point noise, which handles them.
constexpr double smallCellLimit = 268435456.0;  // 2^28

std::int32_t smallFloor(double v) {
    const auto truncated = static_cast<std::int32_t>(v);
    return v < static_cast<double>(truncated) ? truncated - 1 : truncated;
}

// 1 where a skewed coordinate takes the 32-bit cell, 0 where not (NaN included). A double, as
// the comparison it comes from: the compiler keeps such lanes in vectors.
double smallCell(double v) { return std::fabs(v) < smallCellLimit ? 1.0 : 0.0; }

using Permutation = std::array<std::int32_t, 256>;

// The permutation widened to 32 bits, so a vector of cells can look their entries up at once.
// Built on first use rather than by a static initialiser, whose order against the tables'
// own initialisation in another file is not defined.
const Permutation& widePermutation() {
    static const Permutation wide = [] {
        Permutation table{};
        std::copy(permutationTable.begin(), permutationTable.end(), table.begin());
        return table;
    }();
    return wide;
}

// Low eight bits as two's complement, as the one-point noise hashes its 64-bit cells.
struct Hash {
    const Permutation& permutation;
    std::int32_t operator()(std::int32_t n) const { return permutation[static_cast<std::size_t>(n & 255)]; }
};

// Gradient hashes of a block, of the integer type its vector instructions select by.
template <typename HashInt>
using Hashes = Lanes<HashInt>;

// The corner step 0 or 1, taken as a double by the arithmetic, as a cell offset by the hash.
std::int32_t step(double offset) { return static_cast<std::int32_t>(offset); }

template <std::size_t D>
using Cells = std::array<Lanes<std::int32_t>, D>;

// The skewed cells of a block of points. Lanes with any skewed coordinate beyond the small
// cells get cell 0 here, so no out-of-range value reaches an integer conversion; their
// results are replaced afterwards.
template <std::size_t D>
[[gnu::always_inline]] inline void skewedCells(const LaneBlock<D>& p, double skew, Lanes<double>& small,
                                               Cells<D>& cells) {
    Lanes<double> s;
    for (std::size_t l = 0; l < lanes; ++l) {
        double sum = p[0][l];
        for (std::size_t d = 1; d < D; ++d) {
            sum = sum + p[d][l];
        }
        s[l] = sum * skew;
    }
    LaneBlock<D> skewed;
    for (std::size_t l = 0; l < lanes; ++l) {
        std::array<double, D> point;
        double inside = 1.0;
        for (std::size_t d = 0; d < D; ++d) {
            point[d] = p[d][l] + s[l];
            inside *= smallCell(point[d]);
        }
        small[l] = inside;
        for (std::size_t d = 0; d < D; ++d) {
            skewed[d][l] = inside != 0.0 ? point[d] : 0.0;
        }
    }
    for (std::size_t l = 0; l < lanes; ++l) {
        for (std::size_t d = 0; d < D; ++d) {
            cells[d][l] = smallFloor(skewed[d][l]);
        }
    }
}

// Lanes outside the small cells get the one-point noise's own result.
template <std::size_t D, typename Sample>
void redoLargeLanes(const Lanes<double>& small, const LaneBlock<D>& p, Lanes<double>& out, Sample sample) {
    for (std::size_t l = 0; l < lanes; ++l) {
        if (small[l] == 0.0) {
            out[l] = sample(p, l);
        }
    }
}

template <typename HashInt>
[[gnu::always_inline]] inline void blockNoise(const LaneBlock<2>& p, Lanes<double>& out) {
    const Hash hash{widePermutation()};
    const Lanes<double>& x = p[0];
    const Lanes<double>& y = p[1];
    Lanes<double> small;
    Cells<2> cells;
    skewedCells(p, skew2, small, cells);
    const Lanes<std::int32_t>& i = cells[0];
    const Lanes<std::int32_t>& j = cells[1];

    Lanes<double> x0, y0, i1, j1;
    for (std::size_t l = 0; l < lanes; ++l) {
        const double t = static_cast<double>(i[l] + j[l]) * unskew2;
        x0[l] = x[l] - (static_cast<double>(i[l]) - t);
        y0[l] = y[l] - (static_cast<double>(j[l]) - t);
        i1[l] = x0[l] > y0[l] ? 1.0 : 0.0;
        j1[l] = 1.0 - i1[l];
    }

    Hashes<HashInt> g0, g1, g2;
    for (std::size_t l = 0; l < lanes; ++l) {
        g0[l] = hash(i[l] + hash(j[l]));
        g1[l] = hash(i[l] + step(i1[l]) + hash(j[l] + step(j1[l])));
        g2[l] = hash(i[l] + 1 + hash(j[l] + 1));
    }

    for (std::size_t l = 0; l < lanes; ++l) {
        const double x1 = x0[l] - i1[l] + unskew2;
        const double y1 = y0[l] - j1[l] + unskew2;
        const double x2 = x0[l] - 1.0 + unskew2Twice;
        const double y2 = y0[l] - 1.0 + unskew2Twice;
        const double e0 = corner(0.5 - x0[l] * x0[l] - y0[l] * y0[l], gradient2(g0[l], x0[l], y0[l]));
        const double e1 = corner(0.5 - x1 * x1 - y1 * y1, gradient2(g1[l], x1, y1));
        const double e2 = corner(0.5 - x2 * x2 - y2 * y2, gradient2(g2[l], x2, y2));
        out[l] = scale2 * (e0 + e1 + e2);
    }
    redoLargeLanes(small, p, out, [](const LaneBlock<2>& q, std::size_t l) { return simplex(q[0][l], q[1][l]); });
}

// The middle corners of a 3D cell, each step 0 or 1 as a double.
struct Corners3 {
    Lanes<double> i1, j1, k1, i2, j2, k2;
};

// The one-point noise's choice of the middle corners by the order of the offsets, as logic on
// the three comparisons it branches on (the two agree on all eight outcomes).
[[gnu::always_inline]] inline void middleCorners(const Lanes<double>& x0, const Lanes<double>& y0,
                                                 const Lanes<double>& z0, Corners3& c) {
    for (std::size_t l = 0; l < lanes; ++l) {
        const double xy = x0[l] >= y0[l] ? 1.0 : 0.0;
        const double yz = y0[l] >= z0[l] ? 1.0 : 0.0;
        const double xz = x0[l] >= z0[l] ? 1.0 : 0.0;
        // With a, b, c each 0 or 1: a and b is a * b, a or b is a + b - a * b, not a is
        // 1 - a, all exact (and never a negative zero).
        const double yzOrXz = yz + xz - yz * xz;
        const double xyAndXz = xy * xz;
        const double yzAndXz = yz * xz;
        const double notXy = 1.0 - xy;
        c.i1[l] = xy * yzOrXz;
        c.j1[l] = notXy * yz;
        c.k1[l] = (1.0 - yz) * (1.0 - xyAndXz);
        c.i2[l] = xy + yzAndXz - xy * yzAndXz;
        c.j2[l] = notXy + yz - notXy * yz;
        c.k2[l] = 1.0 - yz * (xy + xz - xy * xz);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Every function that uses AVX-512 with VBMI carries this target, and runs only where the
// processor has it (`byteShuffles`): clang inlines an intrinsic only into a function compiled for
// its instructions, and ignores `#pragma GCC target`. Clang also ignores the whole attribute when
// it names a vector width preference, which only gcc takes.
#if defined(__clang__)
#define EMBERLUME_BYTE_SHUFFLES gnu::target("avx512f,avx512dq,avx512vl,avx512bw,avx512vbmi")
#else
#define EMBERLUME_BYTE_SHUFFLES gnu::target("avx512f,avx512dq,avx512vl,avx512bw,avx512vbmi,prefer-vector-width=512")
#endif

// The hashes are sums of cells and permutation entries taken modulo 256, so they can be worked
// out a byte per lane, and the permutation (256 bytes) is looked up from four registers: the
// entries 0 to 127 and 128 to 255 each by one two-register byte shuffle, and bit 7 of the index
// picks between the two.
struct BytePermutation {
    __m512i low0, low1, high0, high1;
};

[[EMBERLUME_BYTE_SHUFFLES, gnu::always_inline]] inline BytePermutation loadBytePermutation() {
    const std::uint8_t* table = permutationTable.data();
    return {_mm512_loadu_si512(table), _mm512_loadu_si512(table + 64), _mm512_loadu_si512(table + 128),
            _mm512_loadu_si512(table + 192)};
}

[[EMBERLUME_BYTE_SHUFFLES, gnu::always_inline]] inline __m512i byteHash(const BytePermutation& table, __m512i n) {
    const __m512i low = _mm512_permutex2var_epi8(table.low0, n, table.low1);
    const __m512i high = _mm512_permutex2var_epi8(table.high0, n, table.high1);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(n), low, high);
}

// The low byte of each of a block's 16 lanes, in the register's first 16 bytes.
[[EMBERLUME_BYTE_SHUFFLES, gnu::always_inline]] inline __m512i laneBytes(const Lanes<std::int32_t>& v) {
    return _mm512_zextsi128_si512(_mm512_maskz_cvtepi32_epi8(0xffff, _mm512_loadu_si512(v.data())));
}

// A corner step (a double 0 or 1) of all 16 lanes as bytes.
[[EMBERLUME_BYTE_SHUFFLES, gnu::always_inline]] inline __m512i stepBytes(const Lanes<double>& v) {
    const __m128i low = _mm256_maskz_cvtepi32_epi8(0xff, _mm512_maskz_cvttpd_epi32(0xff, _mm512_loadu_pd(v.data())));
    const __m128i high =
        _mm256_maskz_cvtepi32_epi8(0xff, _mm512_maskz_cvttpd_epi32(0xff, _mm512_loadu_pd(v.data() + 8)));
    return _mm512_zextsi128_si512(_mm_unpacklo_epi64(low, high));
}

[[EMBERLUME_BYTE_SHUFFLES, gnu::always_inline]] inline void storeHashes(__m512i h, Hashes<std::int64_t>& out) {
    const __m128i bytes = _mm512_maskz_extracti32x4_epi32(0xf, h, 0);
    _mm512_storeu_si512(out.data(), _mm512_maskz_cvtepu8_epi64(0xff, bytes));
    _mm512_storeu_si512(out.data() + 8, _mm512_maskz_cvtepu8_epi64(0xff, _mm_srli_si128(bytes, 8)));
}

// hash(i + di + hash(j + dj + hk)), as the lane-by-lane loop takes it.
[[EMBERLUME_BYTE_SHUFFLES, gnu::always_inline]] inline __m512i cornerHash(const BytePermutation& table, __m512i i,
                                                                           __m512i j, __m512i di, __m512i dj,
                                                                           __m512i hk) {
    return byteHash(table, _mm512_add_epi8(_mm512_add_epi8(i, di),
                                           byteHash(table, _mm512_add_epi8(_mm512_add_epi8(j, dj), hk))));
}

// The four corners' gradient hashes of a 3D block, all 16 lanes at once: the same look-ups as
// the lane-by-lane loop of `blockNoise`.
[[EMBERLUME_BYTE_SHUFFLES]] void byteHashes(const Lanes<std::int32_t>& i, const Lanes<std::int32_t>& j,
                                            const Lanes<std::int32_t>& k, const Corners3& c, Hashes<std::int64_t>& g0,
                                            Hashes<std::int64_t>& g1, Hashes<std::int64_t>& g2,
                                            Hashes<std::int64_t>& g3) {
    const BytePermutation table = loadBytePermutation();
    const __m512i one = _mm512_set1_epi8(1);
    const __m512i bi = laneBytes(i);
    const __m512i bj = laneBytes(j);
    const __m512i bk = laneBytes(k);
    const __m512i hk0 = byteHash(table, bk);
    const __m512i hk1 = byteHash(table, _mm512_add_epi8(bk, one));
    const __m512i zero = _mm512_setzero_si512();
    const __m512i k1 = _mm512_mask_blend_epi8(_mm512_cmpneq_epi8_mask(stepBytes(c.k1), zero), hk0, hk1);
    const __m512i k2 = _mm512_mask_blend_epi8(_mm512_cmpneq_epi8_mask(stepBytes(c.k2), zero), hk0, hk1);
    storeHashes(cornerHash(table, bi, bj, zero, zero, hk0), g0);
    storeHashes(cornerHash(table, bi, bj, stepBytes(c.i1), stepBytes(c.j1), k1), g1);
    storeHashes(cornerHash(table, bi, bj, stepBytes(c.i2), stepBytes(c.j2), k2), g2);
    storeHashes(cornerHash(table, bi, bj, one, one, hk1), g3);
}

// Whether the processor has the eight-lane instructions and byte shuffles the 3D blocks use
// (AVX-512 with VBMI); asked once.
bool byteShuffles() {
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512dq") != 0 &&
               __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
               __builtin_cpu_supports("avx512vbmi") != 0;
    }();
    return supported;
}
#endif

template <typename HashInt, bool byteHashing = false>
[[gnu::always_inline]] inline void blockNoise(const LaneBlock<3>& p, Lanes<double>& out) {
    const Hash hash{widePermutation()};
    const Lanes<double>& x = p[0];
    const Lanes<double>& y = p[1];
    const Lanes<double>& z = p[2];
    Lanes<double> small;
    Cells<3> cells;
    skewedCells(p, skew3, small, cells);
    const Lanes<std::int32_t>& i = cells[0];
    const Lanes<std::int32_t>& j = cells[1];
    const Lanes<std::int32_t>& k = cells[2];

    Lanes<double> x0, y0, z0;
    for (std::size_t l = 0; l < lanes; ++l) {
        const double t = static_cast<double>(i[l] + j[l] + k[l]) * unskew3;
        x0[l] = x[l] - (static_cast<double>(i[l]) - t);
        y0[l] = y[l] - (static_cast<double>(j[l]) - t);
        z0[l] = z[l] - (static_cast<double>(k[l]) - t);
    }
    Corners3 c;
    middleCorners(x0, y0, z0, c);

    Hashes<HashInt> g0, g1, g2, g3;
#if defined(__x86_64__) && defined(__GNUC__)
    if constexpr (byteHashing) {
        byteHashes(i, j, k, c, g0, g1, g2, g3);
    } else
#endif
    for (std::size_t l = 0; l < lanes; ++l) {
        // Every corner's z cell is k or k + 1: two look-ups serve all four corners.
        const std::int32_t hk0 = hash(k[l]);
        const std::int32_t hk1 = hash(k[l] + 1);
        g0[l] = hash(i[l] + hash(j[l] + hk0));
        g1[l] = hash(i[l] + step(c.i1[l]) + hash(j[l] + step(c.j1[l]) + (c.k1[l] != 0.0 ? hk1 : hk0)));
        g2[l] = hash(i[l] + step(c.i2[l]) + hash(j[l] + step(c.j2[l]) + (c.k2[l] != 0.0 ? hk1 : hk0)));
        g3[l] = hash(i[l] + 1 + hash(j[l] + 1 + hk1));
    }

    for (std::size_t l = 0; l < lanes; ++l) {
        const double x1 = x0[l] - c.i1[l] + unskew3;
        const double y1 = y0[l] - c.j1[l] + unskew3;
        const double z1 = z0[l] - c.k1[l] + unskew3;
        const double x2 = x0[l] - c.i2[l] + 1.0 / 3.0;
        const double y2 = y0[l] - c.j2[l] + 1.0 / 3.0;
        const double z2 = z0[l] - c.k2[l] + 1.0 / 3.0;
        const double x3 = x0[l] - 1.0 + 0.5;
        const double y3 = y0[l] - 1.0 + 0.5;
        const double z3 = z0[l] - 1.0 + 0.5;
        const double e0 = corner(0.6 - x0[l] * x0[l] - y0[l] * y0[l] - z0[l] * z0[l],
                                 gradient3(g0[l], x0[l], y0[l], z0[l]));
        const double e1 = corner(0.6 - x1 * x1 - y1 * y1 - z1 * z1, gradient3(g1[l], x1, y1, z1));
        const double e2 = corner(0.6 - x2 * x2 - y2 * y2 - z2 * z2, gradient3(g2[l], x2, y2, z2));
        const double e3 = corner(0.6 - x3 * x3 - y3 * y3 - z3 * z3, gradient3(g3[l], x3, y3, z3));
        out[l] = scale3 * (e0 + e1 + e2 + e3);
    }
    redoLargeLanes(small, p, out,
                   [](const LaneBlock<3>& q, std::size_t l) { return simplex(q[0][l], q[1][l], q[2][l]); });
}

// The middle corners of a 4D cell, each step 0 or 1 as a double: corner n (1 to 3) steps along
// every coordinate whose rank is at least 4 - n.
struct Corners4 {
    std::array<Lanes<double>, 4> first, second, third;
};

// The one-point noise reads each coordinate's rank from a table by the six comparisons of the
// offsets; the rank is the number of comparisons the coordinate wins (a tie goes to the later
// coordinate), which is what the table holds for every index the comparisons can produce.
[[gnu::always_inline]] inline void middleCorners(const LaneBlock<4>& offset, Corners4& c) {
    for (std::size_t l = 0; l < lanes; ++l) {
        const double xy = offset[0][l] > offset[1][l] ? 1.0 : 0.0;
        const double xz = offset[0][l] > offset[2][l] ? 1.0 : 0.0;
        const double yz = offset[1][l] > offset[2][l] ? 1.0 : 0.0;
        const double xw = offset[0][l] > offset[3][l] ? 1.0 : 0.0;
        const double yw = offset[1][l] > offset[3][l] ? 1.0 : 0.0;
        const double zw = offset[2][l] > offset[3][l] ? 1.0 : 0.0;
        const std::array<double, 4> rank = {xy + xz + xw, (1.0 - xy) + yz + yw, (1.0 - xz) + (1.0 - yz) + zw,
                                            (1.0 - xw) + (1.0 - yw) + (1.0 - zw)};
        for (std::size_t d = 0; d < 4; ++d) {
            c.first[d][l] = rank[d] >= 3.0 ? 1.0 : 0.0;
            c.second[d][l] = rank[d] >= 2.0 ? 1.0 : 0.0;
            c.third[d][l] = rank[d] >= 1.0 ? 1.0 : 0.0;
        }
    }
}

using WideGradients = std::array<std::array<double, 4>, 32>;

// The 4D gradient table's entries as the doubles the one-point noise multiplies by, built on
// first use like the wide permutation.
const WideGradients& wideGradients4() {
    static const WideGradients wide = [] {
        WideGradients table{};
        for (std::size_t g = 0; g < table.size(); ++g) {
            for (std::size_t d = 0; d < 4; ++d) {
                table[g][d] = gradTable4d[g][d];
            }
        }
        return table;
    }();
    return wide;
}

// The gradient of one corner of every lane, one array per component.
using Gradients4 = std::array<Lanes<double>, 4>;

// The cells of corner `steps` (null for the cell itself) hashed into a gradient per lane.
[[gnu::always_inline]] inline void cornerGradients(const Hash& hash, const WideGradients& table, const Cells<4>& cells,
                                                   const std::array<Lanes<double>, 4>* steps, std::int32_t uniformStep,
                                                   Gradients4& gradient) {
    for (std::size_t l = 0; l < lanes; ++l) {
        std::array<std::int32_t, 4> cell;
        for (std::size_t d = 0; d < 4; ++d) {
            cell[d] = cells[d][l] + (steps != nullptr ? step((*steps)[d][l]) : uniformStep);
        }
        const std::int32_t g = hash(cell[0] + hash(cell[1] + hash(cell[2] + hash(cell[3])))) & 31;
        for (std::size_t d = 0; d < 4; ++d) {
            gradient[d][l] = table[static_cast<std::size_t>(g)][d];
        }
    }
}

double gradientDot4(const Gradients4& g, std::size_t l, double x, double y, double z, double w) {
    return g[0][l] * x + g[1][l] * y + g[2][l] * z + g[3][l] * w;
}

// The gradients come from a table, so the hashes' type does not matter here.
template <typename HashInt>
[[gnu::always_inline]] inline void blockNoise(const LaneBlock<4>& p, Lanes<double>& out) {
    Lanes<double> small;
    Cells<4> cells;
    skewedCells(p, skew4, small, cells);

    LaneBlock<4> o;
    for (std::size_t l = 0; l < lanes; ++l) {
        const double t =
            static_cast<double>(cells[0][l] + cells[1][l] + cells[2][l] + cells[3][l]) * unskew4;
        for (std::size_t d = 0; d < 4; ++d) {
            o[d][l] = p[d][l] - (static_cast<double>(cells[d][l]) - t);
        }
    }
    Corners4 c;
    middleCorners(o, c);

    const Hash hash{widePermutation()};
    const WideGradients& table = wideGradients4();
    std::array<Gradients4, 5> g;
    cornerGradients(hash, table, cells, nullptr, 0, g[0]);
    cornerGradients(hash, table, cells, &c.first, 0, g[1]);
    cornerGradients(hash, table, cells, &c.second, 0, g[2]);
    cornerGradients(hash, table, cells, &c.third, 0, g[3]);
    cornerGradients(hash, table, cells, nullptr, 1, g[4]);

    for (std::size_t l = 0; l < lanes; ++l) {
        const double x0 = o[0][l], y0 = o[1][l], z0 = o[2][l], w0 = o[3][l];
        const double x1 = x0 - c.first[0][l] + unskew4, y1 = y0 - c.first[1][l] + unskew4,
                     z1 = z0 - c.first[2][l] + unskew4, w1 = w0 - c.first[3][l] + unskew4;
        const double x2 = x0 - c.second[0][l] + unskew4Twice, y2 = y0 - c.second[1][l] + unskew4Twice,
                     z2 = z0 - c.second[2][l] + unskew4Twice, w2 = w0 - c.second[3][l] + unskew4Twice;
        const double x3 = x0 - c.third[0][l] + unskew4Thrice, y3 = y0 - c.third[1][l] + unskew4Thrice,
                     z3 = z0 - c.third[2][l] + unskew4Thrice, w3 = w0 - c.third[3][l] + unskew4Thrice;
        const double x4 = x0 - 1.0 + unskew4Four, y4 = y0 - 1.0 + unskew4Four, z4 = z0 - 1.0 + unskew4Four,
                     w4 = w0 - 1.0 + unskew4Four;
        const double e0 = corner(0.6 - x0 * x0 - y0 * y0 - z0 * z0 - w0 * w0, gradientDot4(g[0], l, x0, y0, z0, w0));
        const double e1 = corner(0.6 - x1 * x1 - y1 * y1 - z1 * z1 - w1 * w1, gradientDot4(g[1], l, x1, y1, z1, w1));
        const double e2 = corner(0.6 - x2 * x2 - y2 * y2 - z2 * z2 - w2 * w2, gradientDot4(g[2], l, x2, y2, z2, w2));
        const double e3 = corner(0.6 - x3 * x3 - y3 * y3 - z3 * z3 - w3 * w3, gradientDot4(g[3], l, x3, y3, z3, w3));
        const double e4 = corner(0.6 - x4 * x4 - y4 * y4 - z4 * z4 - w4 * w4, gradientDot4(g[4], l, x4, y4, z4, w4));
        out[l] = scale4 * (e0 + e1 + e2 + e3 + e4);
    }
    redoLargeLanes(small, p, out, [](const LaneBlock<4>& q, std::size_t l) {
        return simplex(q[0][l], q[1][l], q[2][l], q[3][l]);
    });
}

// Whether the processor has four-lane vector instructions (AVX2); asked once.
bool wideVectors() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return supported;
#else
    return false;
#endif
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four lanes per instruction. The hashes are as wide as the doubles the gradients select
// between, so each selection stays within its vector lane.
[[gnu::target("avx2")]] void wideBlock(const LaneBlock<2>& p, Lanes<double>& out) { blockNoise<std::int64_t>(p, out); }
[[gnu::target("avx2")]] void wideBlock(const LaneBlock<3>& p, Lanes<double>& out) { blockNoise<std::int64_t>(p, out); }
[[gnu::target("avx2")]] void wideBlock(const LaneBlock<4>& p, Lanes<double>& out) { blockNoise<std::int64_t>(p, out); }
// Eight lanes per instruction, the hashes a byte per lane (see `byteHashes`). Only the 3D noise,
// the costliest, takes this way.
[[EMBERLUME_BYTE_SHUFFLES]] void eightLaneBlock(const LaneBlock<3>& p, Lanes<double>& out) {
    blockNoise<std::int64_t, true>(p, out);
}
#undef EMBERLUME_BYTE_SHUFFLES
#endif

// Two lanes per instruction, which every x86-64 processor has: without 64-bit integer
// comparisons in two-lane vectors the hashes stay 32 bits wide.
template <std::size_t D>
void narrowBlock(const LaneBlock<D>& p, Lanes<double>& out) {
    blockNoise<std::int32_t>(p, out);
}

// The operations per lane, and so the results, are the same either way.
template <std::size_t D>
void simplexBlock(const LaneBlock<D>& p, Lanes<double>& out, BlockWidth width = BlockWidth::widest) {
#if defined(__x86_64__) && defined(__GNUC__)
    if constexpr (D == 3) {
        if (width == BlockWidth::widest && byteShuffles()) {
            eightLaneBlock(p, out);
            return;
        }
    }
    if (width != BlockWidth::twoLanes && wideVectors()) {
        wideBlock(p, out);
        return;
    }
#endif
    narrowBlock(p, out);
}

template <std::size_t D>
void requireLength(const Coordinates<D>& coordinates, std::span<double> out) {
    for (std::size_t d = 0; d < D; ++d) {
        if (coordinates[d].size() != out.size()) {
            throw std::invalid_argument("noise batch: coordinate array " + std::to_string(d) + " holds " +
                                        std::to_string(coordinates[d].size()) + " values for " +
                                        std::to_string(out.size()) + " results");
        }
    }
}

// The coordinates of lanes [first, first + count) times `scale`; the rest of the block is
// the origin.
template <std::size_t D>
void loadBlock(const Coordinates<D>& coordinates, std::size_t first, std::size_t count, double scale,
               LaneBlock<D>& block) {
    // Only the padding is cleared: clearing every block first cost more than the scaling.
    for (std::size_t d = 0; d < D; ++d) {
        for (std::size_t l = 0; l < count; ++l) {
            block[d][l] = coordinates[d][first + l] * scale;
        }
        for (std::size_t l = count; l < lanes; ++l) {
            block[d][l] = 0.0;
        }
    }
}

template <std::size_t D>
void plainBatch(const Coordinates<D>& coordinates, std::span<double> out, BlockWidth width) {
    requireLength(coordinates, out);
    LaneBlock<D> block;
    Lanes<double> values;
    for (std::size_t first = 0; first < out.size(); first += lanes) {
        const std::size_t count = std::min(lanes, out.size() - first);
        block = {};
        for (std::size_t d = 0; d < D; ++d) {
            std::copy_n(coordinates[d].begin() + static_cast<std::ptrdiff_t>(first), count, block[d].begin());
        }
        simplexBlock(block, values, width);
        std::copy_n(values.begin(), count, out.begin() + static_cast<std::ptrdiff_t>(first));
    }
}

// The one-point fractal sum's operations per lane: one octave is 0 + the layer, more octaves
// the amplitude-weighted sum divided by the sum of the amplitudes. Frequencies, amplitudes and
// the divisor do not depend on the point and are worked out once per block.
template <std::size_t D>
void fractalBlock(std::uint32_t octaves, double frequency, double persistence, double lacunarity,
                  const Coordinates<D>& coordinates, std::size_t first, std::size_t count, std::span<double> out) {
    LaneBlock<D> block;
    Lanes<double> layer;
    if (octaves == 1) {
        loadBlock(coordinates, first, count, frequency, block);
        simplexBlock(block, layer);
        for (std::size_t l = 0; l < count; ++l) {
            out[first + l] = 0.0 + layer[l];
        }
        return;
    }
    Lanes<double> sum{};
    const double weight = fractalOctaves(octaves, frequency, persistence, lacunarity, [&](double f, double amplitude) {
        loadBlock(coordinates, first, count, f, block);
        simplexBlock(block, layer);
        for (std::size_t l = 0; l < lanes; ++l) {
            sum[l] += amplitude * layer[l];
        }
    });
    for (std::size_t l = 0; l < count; ++l) {
        out[first + l] = weight == 0.0 ? 0.0 : sum[l] / weight;
    }
}

template <std::size_t D>
void fractalBatch(std::uint32_t octaves, double frequency, double persistence, double lacunarity,
                  const Coordinates<D>& coordinates, std::span<double> out) {
    requireLength(coordinates, out);
    for (std::size_t first = 0; first < out.size(); first += lanes) {
        fractalBlock(octaves, frequency, persistence, lacunarity, coordinates, first,
                     std::min(lanes, out.size() - first), out);
    }
}

}

void simplexBatch(std::span<const double> x, std::span<const double> y, std::span<double> out, BlockWidth width) {
    plainBatch<2>({x, y}, out, width);
}

void simplexBatch(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                  std::span<double> out, BlockWidth width) {
    plainBatch<3>({x, y, z}, out, width);
}

void simplexBatch(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                  std::span<const double> w, std::span<double> out, BlockWidth width) {
    plainBatch<4>({x, y, z, w}, out, width);
}

void simplexFBMBatch(std::uint32_t octaves, double frequency, double persistence, double lacunarity,
                     std::span<const double> x, std::span<const double> y, std::span<double> out) {
    fractalBatch<2>(octaves, frequency, persistence, lacunarity, {x, y}, out);
}

void simplexFBMBatch(std::uint32_t octaves, double frequency, double persistence, double lacunarity,
                     std::span<const double> x, std::span<const double> y, std::span<const double> z,
                     std::span<double> out) {
    fractalBatch<3>(octaves, frequency, persistence, lacunarity, {x, y, z}, out);
}

void simplexFBMBatch(std::uint32_t octaves, double frequency, double persistence, double lacunarity,
                     std::span<const double> x, std::span<const double> y, std::span<const double> z,
                     std::span<const double> w, std::span<double> out) {
    fractalBatch<4>(octaves, frequency, persistence, lacunarity, {x, y, z, w}, out);
}

}
