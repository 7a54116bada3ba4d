/*
 * Tests the one-point noise from its parts up to its sums: first the constant tables, then the
 * gradients picked by hash bits, then simplex noise in one to four dimensions, and last the
 * fractal sums built on it. Expected values come from rules recomputed in the test, from
 * hand-worked arithmetic or from an independent implementation. Exact comparison is used where
 * both sides go through the same arithmetic, and a tolerance where rounding may differ.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/engine/Noise.h"
#include "engine/engine/NoiseTables.h"

namespace noise = emberlume::noise;

namespace {

// Values of the independent Python implementation in tests/engine/engine/data/simplex_reference.py.
constexpr double referenceTolerance = 1e-12;

// The length of the point, one to four coordinates, selects the dimension in sample().
struct NoiseCase {
    std::string name;
    std::vector<double> point;
    double expected;
};

double sample(const std::vector<double>& p) {
    switch (p.size()) {
    case 1:
        return noise::simplex(p[0]);
    case 2:
        return noise::simplex(p[0], p[1]);
    case 3:
        return noise::simplex(p[0], p[1], p[2]);
    default:
        return noise::simplex(p[0], p[1], p[2], p[3]);
    }
}

// --- Constant tables ---

TEST(NoiseTables, PermutationIsTheImprovedNoiseReferencePermutation) {
    // Starts at zero and counts how often each value occurs. A std::uint8_t cannot index outside
    // the 256 counters, and every counter ending at 1 also proves that the table has exactly 256
    // entries.
    std::array<int, 256> seen{};
    for (std::uint8_t value : noise::permutationTable) {
        ++seen[value];
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; })) << "not a permutation of 0..255";

    // Any shuffled table passes the count above, so the first ten and last four entries pin down
    // the actual order.
    const std::vector<int> head = {151, 160, 137, 91, 90, 15, 131, 13, 201, 95};
    for (std::size_t i = 0; i < head.size(); ++i) {
        EXPECT_EQ(noise::permutationTable[i], head[i]) << "entry " << i;
    }
    const std::vector<int> tail = {215, 61, 156, 180};
    for (std::size_t i = 0; i < tail.size(); ++i) {
        // 252 + i covers entries 252 to 255, the end of the table.
        EXPECT_EQ(noise::permutationTable[252 + i], tail[i]) << "entry " << 252 + i;
    }
}

TEST(NoiseTables, GradientTableFollowsItsBitRule) {
    // k names the component that is zero, and the three bits of m give the signs of the other
    // components in order.
    for (int k = 0; k < 4; ++k) {
        for (int m = 0; m < 8; ++m) {
            SCOPED_TRACE("entry " + std::to_string(8 * k + m));
            const auto& entry = noise::gradTable4d[static_cast<std::size_t>(8 * k + m)];
            // Bit 4 negates the first non-zero component, bit 2 the second and bit 1 the third.
            // Entry 13 has k = 1 and m = 5, so its signs are -1, 1, -1 and the entry is (-1, 0, 1,
            // -1).
            const int signs[3] = {(m & 4) ? -1 : 1, (m & 2) ? -1 : 1, (m & 1) ? -1 : 1};
            int next = 0;
            for (int c = 0; c < 4; ++c) {
                // next advances only when c is not k, so the signs skip the zero component and are
                // used up after three steps.
                EXPECT_EQ(entry[static_cast<std::size_t>(c)], c == k ? 0 : signs[next++]) << "component " << c;
            }
        }
    }
    // A literal entry checks the rule itself: 31 is k = 3 with m = 7, the last component zero and
    // the rest negative.
    EXPECT_EQ(noise::gradTable4d[31], (std::array<std::int8_t, 4>{-1, -1, -1, 0}));
}

// Every ordering of four distinct offsets must map to the ranks of that ordering; the 40
// indices no ordering produces hold zeros.
TEST(NoiseTables, SimplexTableHoldsTheRanksOfEveryOrdering) {
    std::array<bool, 64> reachable{};
    // Must start in ascending order, because std::next_permutation returns false after the highest
    // ordering; from here it passes through all 24.
    std::array<int, 4> order = {0, 1, 2, 3};
    do {
        // The offsets are set to the ranks themselves, so the ranks the table should hold for v
        // are simply order.
        std::array<double, 4> v{};
        for (int c = 0; c < 4; ++c) {
            v[static_cast<std::size_t>(c)] = order[static_cast<std::size_t>(c)];
        }
        // Each pair of offsets gives one bit, set when the earlier one is larger. For the order 2,
        // 0, 3, 1 the true comparisons are v0 > v1, v0 > v3 and v2 > v3, so the index is 32 + 4 +
        // 1 = 37 and entry 37 must read 2, 0, 3, 1.
        const int index = 32 * (v[0] > v[1]) + 16 * (v[0] > v[2]) + 8 * (v[1] > v[2]) + 4 * (v[0] > v[3]) +
                          2 * (v[1] > v[3]) + (v[2] > v[3]);
        reachable[static_cast<std::size_t>(index)] = true;
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(noise::simplexTable4d[static_cast<std::size_t>(index)][static_cast<std::size_t>(c)],
                      order[static_cast<std::size_t>(c)])
                << "index " << index << " component " << c;
        }
    } while (std::next_permutation(order.begin(), order.end()));

    // Six comparisons give 64 indices, but four distinct values have only 24 orderings, each with
    // its own index, which leaves 40.
    int unused = 0;
    for (std::size_t i = 0; i < 64; ++i) {
        if (!reachable[i]) {
            ++unused;
            EXPECT_EQ(noise::simplexTable4d[i], (std::array<std::int8_t, 4>{0, 0, 0, 0})) << "index " << i;
        }
    }
    EXPECT_EQ(unused, 40);
}

// A tie counts the later coordinate as the larger: all offsets equal gives index 0 and ranks
// 0, 1, 2, 3.
TEST(NoiseTables, SimplexTableBreaksTiesTowardsTheLaterCoordinate) {
    EXPECT_EQ(noise::simplexTable4d[0], (std::array<std::int8_t, 4>{0, 1, 2, 3}));
}

// --- Gradients ---

TEST(NoiseGrad, GradientsFollowTheirHashBits) {
    // The gradient is evaluated while the table is being filled, so a row holds a finished result
    // and the trace only names it.
    struct Case {
        std::string name;
        double value;
        double expected;
    };
    // The coordinates 1, 10, 100 and 1000 make each result show which components took part and
    // with which sign: -901 can only be -1 + 100 - 1000. In 1D the low three bits of the hash plus
    // one give the factor and the next bit the sign, so 151, whose low four bits are 7, turns 0.5
    // into 8 * 0.5 = 4.
    const std::vector<Case> cases = {
        {"1D hash 151 (h 7): +8x", noise::grad(151, 0.5), 4.0},
        {"1D hash 160 (h 0): +1x", noise::grad(160, -0.5), -0.5},
        {"1D hash 8: -1x", noise::grad(8, 2.0), -2.0},
        {"1D hash 15: -8x", noise::grad(15, 1.0), -8.0},
        {"1D negative hash keeps low bits", noise::grad(-1, 1.0), -8.0},
        {"2D h 0: x + 2y", noise::grad(0, 1.0, 10.0), 21.0},
        {"2D h 3: -x - 2y", noise::grad(3, 1.0, 10.0), -21.0},
        {"2D h 4: y + 2x", noise::grad(4, 1.0, 10.0), 12.0},
        {"2D h 6: y - 2x", noise::grad(6, 1.0, 10.0), 8.0},
        {"2D h 64 masks to 0", noise::grad(64, 1.0, 10.0), 21.0},
        {"3D h 0: x + y", noise::grad(0, 1.0, 10.0, 100.0), 11.0},
        {"3D h 5: -x + z", noise::grad(5, 1.0, 10.0, 100.0), 99.0},
        {"3D h 8: y + z", noise::grad(8, 1.0, 10.0, 100.0), 110.0},
        {"3D h 12: y + x", noise::grad(12, 1.0, 10.0, 100.0), 11.0},
        {"3D h 13: -y + z", noise::grad(13, 1.0, 10.0, 100.0), 90.0},
        {"3D h 14: y - x", noise::grad(14, 1.0, 10.0, 100.0), 9.0},
        {"3D h 15: -y - z", noise::grad(15, 1.0, 10.0, 100.0), -110.0},
        {"4D entry 0: y + z + w", noise::grad(0, 1.0, 10.0, 100.0, 1000.0), 1110.0},
        {"4D entry 13: -x + z - w", noise::grad(13, 1.0, 10.0, 100.0, 1000.0), -901.0},
        {"4D entry 31: -x - y - z", noise::grad(31, 1.0, 10.0, 100.0, 1000.0), -111.0},
        {"4D index 32 masks to 0", noise::grad(32, 1.0, 10.0, 100.0, 1000.0), 1110.0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Exact comparison is fine because these small products and sums have no rounding error.
        EXPECT_EQ(row.value, row.expected);
    }
}

// --- Simplex noise ---

TEST(NoiseSimplex, IsZeroAtTheOriginInEveryDimension) {
    // EXPECT_EQ compares by value, so a result of -0.0 would pass as well.
    EXPECT_EQ(noise::simplex(0.0), 0.0);
    EXPECT_EQ(noise::simplex(0.0, 0.0), 0.0);
    EXPECT_EQ(noise::simplex(0.0, 0.0, 0.0), 0.0);
    EXPECT_EQ(noise::simplex(0.0, 0.0, 0.0, 0.0), 0.0);
}

TEST(NoiseSimplex, OneDimensionalNoiseIsZeroAtEveryInteger) {
    // At an integer the offset to the near corner is 0, which makes its gradient 0, and the other
    // corner is one unit away, where the falloff reaches 0. The values around -256, 255 and 256
    // also cross the wrap of the hash.
    for (int x : {-1000, -256, -3, -1, 1, 2, 7, 255, 256, 1000, 123456}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(noise::simplex(static_cast<double>(x)), 0.0);
    }
}

// 0.395 (single precision) * 0.75^4 * 0.5 * (8 - 1): the gradients of hash(0) = 151 and
// hash(1) = 160.
TEST(NoiseSimplex, OneDimensionalValueAtOneHalf) {
    // Both corners lie 0.5 away, so each falloff is (1 - 0.25)^4. The left gradient gives 8 * 0.5
    // and the right one 1 * -0.5, together 3.5.
    const double expected = static_cast<double>(0.395f) * std::pow(0.75, 4) * 0.5 * (8.0 - 1.0);
    EXPECT_NEAR(noise::simplex(0.5), expected, 1e-15);
    // Checks the factor apart from the formula above: with 0.395 in double precision the result
    // would be about 1.2e-8 lower, well outside 1e-10.
    EXPECT_NEAR(noise::simplex(0.5), 0.4374316525, 1e-10);
}

TEST(NoiseSimplex, MatchesTheReferenceImplementation) {
    // Each dimension has negative coordinates, where rounding down and cutting off the fraction
    // differ: -17.123 belongs to cell -18, not -17. The tie rows fix which corner is taken when
    // offsets are equal, a choice that has to agree with the reference.
    const std::vector<NoiseCase> cases = {
        // One dimension
        {"x=0.5", {0.5}, 0.43743165250634775},
        {"x=0.25", {0.25}, 0.599402691909404},
        {"x=-0.75", {-0.75}, 0.29458197440146705},
        {"x=3.3", {3.3}, -0.2689279801495169},
        {"x=-17.123", {-17.123}, 0.2683602262913689},
        {"x=123.456", {123.456}, 0.8130584111946544},
        // Two dimensions; (0.3, 0.3) has x0 = y0, where the middle corner is (0, 1)
        {"(0.5, 0.5)", {0.5, 0.5}, -0.5954095234325991},
        {"(1.3, -2.7)", {1.3, -2.7}, -0.8149645878154186},
        {"(-0.1, 0.2)", {-0.1, 0.2}, -0.7353663504676896},
        {"(10.25, 3.75)", {10.25, 3.75}, -0.9329771920416369},
        {"(-55.5, 77.125)", {-55.5, 77.125}, 0.4312444754158046},
        {"(0.3, 0.3) tie", {0.3, 0.3}, -0.39804578777171223},
        // Three dimensions; (0.2, 0.2, 0.2) ties on every comparison
        {"(0.5, 0.5, 0.5)", {0.5, 0.5, 0.5}, 0.0},
        {"(1.3, -2.7, 0.4)", {1.3, -2.7, 0.4}, 0.3965929307654326},
        {"(-0.1, 0.2, -0.3)", {-0.1, 0.2, -0.3}, -0.5648098828641973},
        {"(10.25, 3.75, -6.5)", {10.25, 3.75, -6.5}, -0.4209218749999982},
        {"(0.2, 0.2, 0.2) tie", {0.2, 0.2, 0.2}, 0.9071740799999992},
        {"(0.7, 0.1, 0.4)", {0.7, 0.1, 0.4}, 0.035126538666666776},
        {"(-3.2, 5.9, 2.2)", {-3.2, 5.9, 2.2}, -0.28932642897119343},
        // Four dimensions
        {"(0.5, 0.5, 0.5, 0.5) tie", {0.5, 0.5, 0.5, 0.5}, -0.1713631709307738},
        {"(1.3, -2.7, 0.4, 0.9)", {1.3, -2.7, 0.4, 0.9}, 0.20454106184391033},
        {"(-0.1, 0.2, -0.3, 0.4)", {-0.1, 0.2, -0.3, 0.4}, 0.06489343883802795},
        {"(10.25, 3.75, -6.5, 2.125)", {10.25, 3.75, -6.5, 2.125}, -0.07394483381615863},
        {"(0.7, 0.1, 0.4, 0.2)", {0.7, 0.1, 0.4, 0.2}, 0.2741183078666505},
        {"(-3.2, 5.9, 2.2, -8.8)", {-3.2, 5.9, 2.2, -8.8}, -0.01263725281673936},
    };
    for (const NoiseCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(sample(row.point), row.expected, referenceTolerance);
    }
}

// Noise wraps every 256 cells in 1D (the hash takes the low eight bits), also across zero.
TEST(NoiseSimplex, OneDimensionalNoiseRepeatsEvery256Cells) {
    for (double x : {0.1, 0.5, 3.75, -0.25, -100.6}) {
        SCOPED_TRACE(x);
        // Not compared exactly, because adding 256 rounds away some low bits of the fraction: 0.1
        // + 256 no longer holds quite the same 0.1.
        EXPECT_NEAR(noise::simplex(x + 256.0), noise::simplex(x), 1e-12);
        // Two periods down, which takes the positive samples across zero.
        EXPECT_NEAR(noise::simplex(x - 512.0), noise::simplex(x), 1e-12);
    }
}

TEST(NoiseSimplex, StaysWithinRoughlyMinusOneToOne) {
    double largest = 0.0;
    for (int i = 0; i < 4000; ++i) {
        // The four coordinates move by different fractional steps, so the samples drift through
        // many cells at changing offsets; a runs from -97.3 to about 195.
        const double a = i * 0.0731 - 97.3;
        const double b = i * 0.0417 + 11.1;
        const double c = i * -0.0293 + 3.7;
        const double d = i * 0.0113 - 1.9;
        for (double v : {noise::simplex(a), noise::simplex(a, b), noise::simplex(a, b, c), noise::simplex(a, b, c, d)}) {
            // Has to come before the maximum: std::max(largest, NaN) returns largest, so a NaN
            // would vanish without a trace.
            ASSERT_TRUE(std::isfinite(v));
            largest = std::max(largest, std::abs(v));
        }
    }
    EXPECT_LT(largest, 1.1);
    // The lower limit keeps noise that is nearly flat from passing. The maximum is shared by all
    // four dimensions, so it does not show that each of them reaches 0.5.
    EXPECT_GT(largest, 0.5);
}

// Far-away and non-finite coordinates must never reach an integer conversion (UBSan checks
// that); beyond the saturated floor the noise is 0, NaN stays NaN.
TEST(NoiseSimplex, CoordinatesOutsideTheDomainAreSafe) {
    struct Case {
        std::string name;
        double x;
        bool expectNaN;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {"beyond 2^31", 3.5e9, false},      {"beyond -2^31", -3.5e9, false}, {"1e30", 1e30, false},
        {"-1e30", -1e30, false},           {"+infinity", inf, true},        {"-infinity", -inf, true},
        {"NaN", std::nan(""), true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The extreme value is the sole coordinate in 1D, the first in 2D, the second in 3D and
        // the last in 4D, with ordinary values beside it.
        const double values[] = {noise::simplex(row.x), noise::simplex(row.x, 0.25), noise::simplex(0.25, row.x, 0.5),
                                 noise::simplex(0.25, 0.5, 0.75, row.x)};
        for (double v : values) {
            if (row.expectNaN) {
                // For infinite and NaN input either NaN or 0 is accepted, whichever the corner
                // sums lead to.
                EXPECT_TRUE(std::isnan(v) || v == 0.0) << v;
            } else {
                EXPECT_TRUE(std::isfinite(v)) << v;
                EXPECT_LE(std::abs(v), 1.1);
            }
        }
    }
    EXPECT_EQ(noise::simplex(1e30), 0.0);
    EXPECT_EQ(noise::simplex(1e30, -1e30), 0.0);
    // Stricter than the loop above, which would also accept 0 here: in 1D a NaN coordinate must
    // give NaN.
    EXPECT_TRUE(std::isnan(noise::simplex(std::nan(""))));
}

// --- Fractal noise ---

TEST(NoiseFBM, MatchesTheReferenceImplementation) {
    // The arguments are octaves, frequency, persistence and lacunarity, and the number of
    // coordinates after them selects the dimension. This call is 1D noise at 1.7; the next three
    // are 2D, 3D and 4D.
    EXPECT_NEAR(noise::simplexFBM(4, 0.5, 0.5, 2.0, 1.7), 0.0301774485985587, referenceTolerance);
    EXPECT_NEAR(noise::simplexFBM(3, 1.5, 0.6, 2.1, 0.8, -1.9), -0.6895926517564422, referenceTolerance);
    EXPECT_NEAR(noise::simplexFBM(5, 0.25, 0.5, 2.0, 3.1, -0.4, 7.2), 0.29268334798939444, referenceTolerance);
    EXPECT_NEAR(noise::simplexFBM(2, 2.0, 0.7, 1.8, 0.3, 0.6, -0.9, 1.2), -0.45331383301045786, referenceTolerance);
}

TEST(NoiseFBM, OneOctaveIsSimplexAtTheScaledCoordinates) {
    struct Case {
        std::string name;
        double persistence;
        double lacunarity;
    };
    // Persistence and lacunarity take effect from the second octave on, so with one octave no row
    // may change the result.
    const std::vector<Case> cases = {
        {"ordinary", 0.5, 2.0}, {"zero persistence", 0.0, 3.0}, {"odd lacunarity", 1.7, -0.3}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Exact equality relies on the frequency being multiplied in once, giving the same double
        // as 0.7 * 1.3 here.
        EXPECT_EQ(noise::simplexFBM(1, 1.3, row.persistence, row.lacunarity, 0.7), noise::simplex(0.7 * 1.3));
        EXPECT_EQ(noise::simplexFBM(1, 1.3, row.persistence, row.lacunarity, 0.7, -2.1),
                  noise::simplex(0.7 * 1.3, -2.1 * 1.3));
        EXPECT_EQ(noise::simplexFBM(1, 1.3, row.persistence, row.lacunarity, 0.7, -2.1, 4.4),
                  noise::simplex(0.7 * 1.3, -2.1 * 1.3, 4.4 * 1.3));
        EXPECT_EQ(noise::simplexFBM(1, 1.3, row.persistence, row.lacunarity, 0.7, -2.1, 4.4, 0.05),
                  noise::simplex(0.7 * 1.3, -2.1 * 1.3, 4.4 * 1.3, 0.05 * 1.3));
    }
}

// One octave is taken without the weighted sum; it must give the very bits the sum gives, signed
// zeros included. Two octaves with zero persistence go through the whole sum and stop after the
// first layer.
TEST(NoiseFBM, OneOctaveGivesTheBitsOfTheFullSum) {
    struct Case {
        std::string name;
        double x, y, z, w;
    };
    const std::vector<Case> cases = {{"origin", 0.0, 0.0, 0.0, 0.0},
                                     {"negative zeros", -0.0, -0.0, -0.0, -0.0},
                                     {"ordinary point", 0.7, -2.1, 4.4, 0.05},
                                     {"on cell borders", 1.0, 2.0, -3.0, 4.0},
                                     {"beyond the domain", 3e18, -3e18, 3e18, -3e18},
                                     {"not a number", std::nan(""), 0.5, 0.5, 0.5}};
    // A comparison with == would let 0.0 pass for -0.0 and would fail the NaN row even when both
    // calls agree.
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The left call has one octave; the right one asks for two, but with persistence 0.0 the
        // second has weight 0.
        EXPECT_EQ(bits(noise::simplexFBM(1, 1.3, 0.5, 2.0, row.x)), bits(noise::simplexFBM(2, 1.3, 0.0, 2.0, row.x)));
        EXPECT_EQ(bits(noise::simplexFBM(1, 1.3, 0.5, 2.0, row.x, row.y)),
                  bits(noise::simplexFBM(2, 1.3, 0.0, 2.0, row.x, row.y)));
        EXPECT_EQ(bits(noise::simplexFBM(1, 1.3, 0.5, 2.0, row.x, row.y, row.z)),
                  bits(noise::simplexFBM(2, 1.3, 0.0, 2.0, row.x, row.y, row.z)));
        EXPECT_EQ(bits(noise::simplexFBM(1, 1.3, 0.5, 2.0, row.x, row.y, row.z, row.w)),
                  bits(noise::simplexFBM(2, 1.3, 0.0, 2.0, row.x, row.y, row.z, row.w)));
    }
}

TEST(NoiseFBM, ZeroPersistenceLeavesOnlyTheFirstOctave) {
    // Octaves two to eight have weight 0, so the sum is the first layer times 1 divided by a total
    // weight of 1, which is exact.
    EXPECT_EQ(noise::simplexFBM(8, 0.9, 0.0, 2.0, 1.1, 2.2), noise::simplex(1.1 * 0.9, 2.2 * 0.9));
    EXPECT_EQ(noise::simplexFBM(8, 0.9, 0.0, 2.0, 1.1, 2.2, 3.3), noise::simplex(1.1 * 0.9, 2.2 * 0.9, 3.3 * 0.9));
}

// The weighted mean: two octaves of equal weight are the plain average of both layers.
TEST(NoiseFBM, IsTheWeightedMeanOfItsOctaves) {
    // The second layer is sampled at doubled coordinates because the lacunarity is 2, and
    // persistence 1 keeps both weights at 1, so the total to divide by is 2.
    const double expected = (noise::simplex(0.6, 1.4) + noise::simplex(0.6 * 2.0, 1.4 * 2.0)) / 2.0;
    EXPECT_NEAR(noise::simplexFBM(2, 1.0, 1.0, 2.0, 0.6, 1.4), expected, 1e-15);
    for (std::uint32_t octaves : {1u, 4u, 16u}) {
        SCOPED_TRACE(octaves);
        // With persistence 1 an undivided sum of 16 layers could grow to many times the range; a
        // mean cannot exceed its largest layer, so the limit for plain noise still applies.
        EXPECT_LE(std::abs(noise::simplexFBM(octaves, 1.0, 1.0, 2.0, 0.6, 1.4, -0.2)), 1.1);
    }
}

TEST(NoiseFBM, ZeroOctavesGiveZero) {
    // With no layers the total weight is 0 as well. A plain division would be 0 / 0, and the
    // resulting NaN would fail this comparison.
    EXPECT_EQ(noise::simplexFBM(0, 1.0, 0.5, 2.0, 0.3), 0.0);
    EXPECT_EQ(noise::simplexFBM(0, 1.0, 0.5, 2.0, 0.3, 0.4), 0.0);
    EXPECT_EQ(noise::simplexFBM(0, 1.0, 0.5, 2.0, 0.3, 0.4, 0.5), 0.0);
    EXPECT_EQ(noise::simplexFBM(0, 1.0, 0.5, 2.0, 0.3, 0.4, 0.5, 0.6), 0.0);
}

// A huge octave count whose amplitude underflows to 0 must still return promptly.
TEST(NoiseFBM, VanishedAmplitudeEndsTheSum) {
    // Halving from 1 reaches 0 after about 1075 octaves. Lacunarity 1 keeps every layer at the
    // same point, so the weighted mean is plain noise there, apart from the rounding of the long
    // sum.
    const double value = noise::simplexFBM(4000000000u, 1.0, 0.5, 1.0, 0.3, 0.4, 0.5);
    EXPECT_NEAR(value, noise::simplex(0.3, 0.4, 0.5), 1e-12);
}

}
