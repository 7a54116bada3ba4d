/*
 * Computes simplex noise at a single point in one to four dimensions, and the fractal sum of
 * several layers of it. Each simplex function skews the point onto a grid to find its cell (1D
 * needs no skew), works out the offset from every corner of the simplex around it, hashes the
 * corners' cells into gradients and adds the corners' fading contributions. The fractal functions
 * call the simplex function of their dimension once per octave through one shared template. The
 * batch noise repeats these operations lane by lane and falls back on these functions for large
 * coordinates, so a change to a formula, tie or rounding order here must be made there too.
 */
#include "engine/engine/Noise.h"

#include "engine/engine/NoiseKernel.h"
#include "engine/engine/NoiseTables.h"

namespace emberlume::noise {

namespace {

using namespace kernel;

// The noise is specified for cells in the signed 32-bit range; 64-bit cells extend that domain
// without changing it, so neighbouring cells (+1) and nested hash sums cannot overflow. Beyond
// 2^60 the floor saturates: the offset from the cell is then so large that every corner is cut
// off and the noise is 0. NaN maps to cell 0.
std::int64_t cellFloor(double v) {
    constexpr double limit = 1152921504606846976.0;  // 2^60
    // Written as a negation so that NaN, which fails every comparison, enters this branch along
    // with values at or below -2^60.
    if (!(v > -limit)) {
        return v != v ? 0 : -static_cast<std::int64_t>(limit);
    }
    if (v >= limit) {
        return static_cast<std::int64_t>(limit);
    }
    // The cast is defined only because the range was checked above. It rounds toward zero, so
    // negative fractions need one step down: -0.5 truncates to 0 and gives -1, while -2.0 stays
    // -2.
    const auto truncated = static_cast<std::int64_t>(v);
    return v < static_cast<double>(truncated) ? truncated - 1 : truncated;
}

// Low eight bits as two's complement, so negative cells wrap like positive ones.
std::int64_t hash(std::int64_t n) { return permutationTable[static_cast<std::size_t>(n & 255)]; }

template <typename Sample>
double fractalSum(std::uint32_t octaves, double frequency, double persistence, double lacunarity, Sample sample) {
    // Adding 0.0 also turns a layer of -0.0 into +0.0, as the accumulating sum would, so the
    // shortcut keeps the sign of zero.
    if (octaves == 1) {
        // One layer weighs 1, and x * 1 and x / 1 are x: the sum below comes to 0 + sample,
        // the same number without the multiplication and the division.
        return 0.0 + sample(frequency);
    }
    double sum = 0.0;
    // The lambda adds up the weighted layers while the call returns the sum of the weights. Three
    // octaves with persistence 0.5 weigh 1, 0.5 and 0.25, so the sum is divided by 1.75.
    const double weight = fractalOctaves(octaves, frequency, persistence, lacunarity,
                                         [&](double f, double amplitude) { sum += amplitude * sample(f); });
    // The weight is 0 without octaves, and also when the weights cancel, as 1 and -1 do for two
    // octaves with persistence -1. Both give 0 instead of a division by zero.
    return weight == 0.0 ? 0.0 : sum / weight;
}

// Cell steps of the second and third corner of a 3D simplex. The first corner is always the cell
// itself and the last one steps along all three axes, so neither is stored.
struct Offsets3 {
    int i1, j1, k1, i2, j2, k2;
};

// Walks from the cell to its opposite corner along the axis of the largest offset first; the
// second step keeps the first. Offsets (0.5, 0.2, 0.3) step along x, then along x and z: {1, 0, 0,
// 1, 0, 1}. Ties go to x before y before z.
Offsets3 simplexCorners3(double x0, double y0, double z0) {
    if (x0 >= y0) {
        if (y0 >= z0) {
            return {1, 0, 0, 1, 1, 0};
        }
        if (x0 >= z0) {
            return {1, 0, 0, 1, 0, 1};
        }
        return {0, 0, 1, 1, 0, 1};
    }
    if (y0 < z0) {
        return {0, 0, 1, 0, 1, 1};
    }
    if (x0 < z0) {
        return {0, 1, 0, 0, 1, 1};
    }
    return {0, 1, 0, 1, 1, 0};
}

}

// The low three bits choose a slope from 1 to 8 and bit 3 its sign: hash 13 has low bits 5 and bit
// 3 set, so the result is -6 * x.
double grad(std::int32_t hash, double x) {
    const int h = hash & 15;
    double g = 1.0 + (h & 7);
    if (h & 8) {
        g = -g;
    }
    return g * x;
}

// The 2D and 3D gradients come from the kernel functions that the batch noise also calls, so both
// pick the same gradient for a hash.
double grad(std::int32_t hash, double x, double y) { return gradient2(hash, x, y); }

double grad(std::int32_t hash, double x, double y, double z) { return gradient3(hash, x, y, z); }

double grad(std::int32_t index, double x, double y, double z, double w) {
    const auto& g = gradTable4d[static_cast<std::size_t>(index & 31)];
    return g[0] * x + g[1] * y + g[2] * z + g[3] * w;
}

// The point lies between two integer cells: 2.25 has cell 2 with offset 0.25 and cell 3 with
// offset -0.75.
double simplex(double x) {
    const std::int64_t i0 = cellFloor(x);
    const std::int64_t i1 = i0 + 1;
    const double x0 = x - static_cast<double>(i0);
    const double x1 = x0 - 1.0;
    // Within the noise's domain both offsets lie in [0, 1], so no corner is ever cut off in 1D;
    // the cut only silences coordinates beyond the saturated floor.
    const double e0 = corner(1.0 - x0 * x0, grad(static_cast<std::int32_t>(hash(i0)), x0));
    const double e1 = corner(1.0 - x1 * x1, grad(static_cast<std::int32_t>(hash(i1)), x1));
    // The scale is the single-precision 0.395 on purpose: stored effects were tuned with it.
    return static_cast<double>(0.395f) * (e0 + e1);
}

double simplex(double x, double y) {
    const double s = (x + y) * skew2;
    const std::int64_t i = cellFloor(x + s);
    const std::int64_t j = cellFloor(y + s);
    // Unskews the cell's origin back into the point's space, so that x0 and y0 are true distances
    // from it.
    const double t = static_cast<double>(i + j) * unskew2;
    const double x0 = x - (static_cast<double>(i) - t);
    const double y0 = y - (static_cast<double>(j) - t);

    // The middle corner steps along the larger offset; a tie steps along y, unlike in 3D, where x
    // wins.
    const int i1 = x0 > y0 ? 1 : 0;
    const int j1 = 1 - i1;

    const double x1 = x0 - i1 + unskew2;
    const double y1 = y0 - j1 + unskew2;
    const double x2 = x0 - 1.0 + unskew2Twice;
    const double y2 = y0 - 1.0 + unskew2Twice;

    // Table entries are bytes, so the casts lose nothing. Only the low eight bits of each cell
    // count, so the gradients repeat every 256 cells along each skewed axis.
    const auto g0 = static_cast<std::int32_t>(hash(i + hash(j)));
    const auto g1 = static_cast<std::int32_t>(hash(i + i1 + hash(j + j1)));
    const auto g2 = static_cast<std::int32_t>(hash(i + 1 + hash(j + 1)));

    // The first argument falls with the squared distance and turns negative beyond about 0.707,
    // where the corner no longer contributes.
    const double e0 = corner(0.5 - x0 * x0 - y0 * y0, grad(g0, x0, y0));
    const double e1 = corner(0.5 - x1 * x1 - y1 * y1, grad(g1, x1, y1));
    const double e2 = corner(0.5 - x2 * x2 - y2 * y2, grad(g2, x2, y2));
    return scale2 * (e0 + e1 + e2);
}

double simplex(double x, double y, double z) {
    const double s = (x + y + z) * skew3;
    const std::int64_t i = cellFloor(x + s);
    const std::int64_t j = cellFloor(y + s);
    const std::int64_t k = cellFloor(z + s);
    const double t = static_cast<double>(i + j + k) * unskew3;
    const double x0 = x - (static_cast<double>(i) - t);
    const double y0 = y - (static_cast<double>(j) - t);
    const double z0 = z - (static_cast<double>(k) - t);

    const Offsets3 o = simplexCorners3(x0, y0, z0);

    const double x1 = x0 - o.i1 + unskew3;
    const double y1 = y0 - o.j1 + unskew3;
    const double z1 = z0 - o.k1 + unskew3;
    // Two steps add back 1/3 and three steps 1/2. Folding -1.0 + 0.5 into one constant could round
    // differently from the batch noise, which spells out the same order.
    const double x2 = x0 - o.i2 + 1.0 / 3.0;
    const double y2 = y0 - o.j2 + 1.0 / 3.0;
    const double z2 = z0 - o.k2 + 1.0 / 3.0;
    const double x3 = x0 - 1.0 + 0.5;
    const double y3 = y0 - 1.0 + 0.5;
    const double z3 = z0 - 1.0 + 0.5;

    const auto g0 = static_cast<std::int32_t>(hash(i + hash(j + hash(k))));
    const auto g1 = static_cast<std::int32_t>(hash(i + o.i1 + hash(j + o.j1 + hash(k + o.k1))));
    const auto g2 = static_cast<std::int32_t>(hash(i + o.i2 + hash(j + o.j2 + hash(k + o.k2))));
    const auto g3 = static_cast<std::int32_t>(hash(i + 1 + hash(j + 1 + hash(k + 1))));

    const double e0 = corner(0.6 - x0 * x0 - y0 * y0 - z0 * z0, grad(g0, x0, y0, z0));
    const double e1 = corner(0.6 - x1 * x1 - y1 * y1 - z1 * z1, grad(g1, x1, y1, z1));
    const double e2 = corner(0.6 - x2 * x2 - y2 * y2 - z2 * z2, grad(g2, x2, y2, z2));
    const double e3 = corner(0.6 - x3 * x3 - y3 * y3 - z3 * z3, grad(g3, x3, y3, z3));
    return scale3 * (e0 + e1 + e2 + e3);
}

double simplex(double x, double y, double z, double w) {
    const double s = (x + y + z + w) * skew4;
    const std::int64_t i = cellFloor(x + s);
    const std::int64_t j = cellFloor(y + s);
    const std::int64_t k = cellFloor(z + s);
    const std::int64_t l = cellFloor(w + s);
    // Even four saturated cells sum to 2^62 at most in magnitude, which still fits 64 bits.
    const double t = static_cast<double>(i + j + k + l) * unskew4;
    const double x0 = x - (static_cast<double>(i) - t);
    const double y0 = y - (static_cast<double>(j) - t);
    const double z0 = z - (static_cast<double>(k) - t);
    const double w0 = w - (static_cast<double>(l) - t);

    // Packs the six pairwise comparisons into an index from 0 to 63. Offsets (0.4, 0.1, 0.3, 0.2)
    // give 32 + 16 + 4 + 1 = 53 and the ranks 3, 0, 2, 1, so the corners step along x, then z,
    // then w. A tie goes to the later coordinate.
    const int c = (x0 > y0 ? 32 : 0) + (x0 > z0 ? 16 : 0) + (y0 > z0 ? 8 : 0) + (x0 > w0 ? 4 : 0) +
                  (y0 > w0 ? 2 : 0) + (z0 > w0 ? 1 : 0);
    const auto& rank = simplexTable4d[static_cast<std::size_t>(c)];

    // Corner n (1 to 3) steps along every coordinate whose rank is at least 4 - n.
    const int i1 = rank[0] >= 3, j1 = rank[1] >= 3, k1 = rank[2] >= 3, l1 = rank[3] >= 3;
    const int i2 = rank[0] >= 2, j2 = rank[1] >= 2, k2 = rank[2] >= 2, l2 = rank[3] >= 2;
    const int i3 = rank[0] >= 1, j3 = rank[1] >= 1, k3 = rank[2] >= 1, l3 = rank[3] >= 1;

    const double x1 = x0 - i1 + unskew4, y1 = y0 - j1 + unskew4, z1 = z0 - k1 + unskew4, w1 = w0 - l1 + unskew4;
    const double x2 = x0 - i2 + unskew4Twice, y2 = y0 - j2 + unskew4Twice, z2 = z0 - k2 + unskew4Twice,
                 w2 = w0 - l2 + unskew4Twice;
    const double x3 = x0 - i3 + unskew4Thrice, y3 = y0 - j3 + unskew4Thrice, z3 = z0 - k3 + unskew4Thrice,
                 w3 = w0 - l3 + unskew4Thrice;
    const double x4 = x0 - 1.0 + unskew4Four, y4 = y0 - 1.0 + unskew4Four, z4 = z0 - 1.0 + unskew4Four,
                 w4 = w0 - 1.0 + unskew4Four;

    // Five bits of the outermost hash pick one of the 32 gradients: 200 & 31 is 8.
    const auto g0 = static_cast<std::int32_t>(hash(i + hash(j + hash(k + hash(l)))) & 31);
    const auto g1 = static_cast<std::int32_t>(hash(i + i1 + hash(j + j1 + hash(k + k1 + hash(l + l1)))) & 31);
    const auto g2 = static_cast<std::int32_t>(hash(i + i2 + hash(j + j2 + hash(k + k2 + hash(l + l2)))) & 31);
    const auto g3 = static_cast<std::int32_t>(hash(i + i3 + hash(j + j3 + hash(k + k3 + hash(l + l3)))) & 31);
    const auto g4 = static_cast<std::int32_t>(hash(i + 1 + hash(j + 1 + hash(k + 1 + hash(l + 1)))) & 31);

    const double e0 = corner(0.6 - x0 * x0 - y0 * y0 - z0 * z0 - w0 * w0, grad(g0, x0, y0, z0, w0));
    const double e1 = corner(0.6 - x1 * x1 - y1 * y1 - z1 * z1 - w1 * w1, grad(g1, x1, y1, z1, w1));
    const double e2 = corner(0.6 - x2 * x2 - y2 * y2 - z2 * z2 - w2 * w2, grad(g2, x2, y2, z2, w2));
    const double e3 = corner(0.6 - x3 * x3 - y3 * y3 - z3 * z3 - w3 * w3, grad(g3, x3, y3, z3, w3));
    const double e4 = corner(0.6 - x4 * x4 - y4 * y4 - z4 * z4 - w4 * w4, grad(g4, x4, y4, z4, w4));
    return scale4 * (e0 + e1 + e2 + e3 + e4);
}

// The layers are scaled about the origin without an offset of their own, so all of them are 0
// there and so is the sum.
double simplexFBM(std::uint32_t octaves, double frequency, double persistence, double lacunarity, double x) {
    return fractalSum(octaves, frequency, persistence, lacunarity, [&](double f) { return simplex(x * f); });
}

double simplexFBM(std::uint32_t octaves, double frequency, double persistence, double lacunarity, double x,
                  double y) {
    return fractalSum(octaves, frequency, persistence, lacunarity, [&](double f) { return simplex(x * f, y * f); });
}

double simplexFBM(std::uint32_t octaves, double frequency, double persistence, double lacunarity, double x,
                  double y, double z) {
    return fractalSum(octaves, frequency, persistence, lacunarity,
                      [&](double f) { return simplex(x * f, y * f, z * f); });
}

// The fourth coordinate is scaled like the others: with frequency 1 and lacunarity 2 the layers
// sample w, 2w and 4w, so a caller passing time there sees finer layers change faster.
double simplexFBM(std::uint32_t octaves, double frequency, double persistence, double lacunarity, double x,
                  double y, double z, double w) {
    return fractalSum(octaves, frequency, persistence, lacunarity,
                      [&](double f) { return simplex(x * f, y * f, z * f, w * f); });
}

}
