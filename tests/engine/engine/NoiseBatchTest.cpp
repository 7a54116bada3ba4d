/*
 * Compares the batched simplex noise with the one-point noise and demands the same bits, for
 * single layers and for fractal sums in two, three and four dimensions. A PointSet names a
 * coordinate generator and a count, generate() turns it into Points with one array per dimension,
 * and the batch and scalar helpers choose the overload from the number of arrays.
 * countMismatches() then walks both results, reports differing points and returns their number,
 * which the tests expect to be 0. Further tests cover flat output, empty arrays and arrays of
 * unequal length.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/engine/EdgeValues.h"
#include "engine/engine/Noise.h"
#include "engine/engine/NoiseBatch.h"

namespace noise = emberlume::noise;

namespace {

using emberlume::test::inf;
using emberlume::test::nan;

// Comparing bit patterns tells -0.0 from 0.0 and lets a NaN match a NaN with the same payload; ==
// gets both of these the other way round.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Points as one array per coordinate, the layout the batched noise reads.
struct Points {
    std::vector<std::vector<double>> coordinates;
    // Takes the length of the first array for all of them, which holds because generate() gives
    // each dimension the same count.
    std::size_t size() const { return coordinates.empty() ? 0 : coordinates[0].size(); }
};

using Generator = std::function<double(std::mt19937_64&)>;

Points generate(std::size_t dimensions, std::size_t count, const Generator& coordinate) {
    // The seed depends on the dimensions and the count alone, so a failing point comes back on the
    // next run. For 1000 points in 2D it is 2024 + 15838 + 1000 = 18862.
    std::mt19937_64 random(2024 + dimensions * 7919 + count);
    Points points{std::vector<std::vector<double>>(dimensions, std::vector<double>(count))};
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t d = 0; d < dimensions; ++d) {
            points.coordinates[d][i] = coordinate(random);
        }
    }
    return points;
}

Generator uniform(double low, double high) {
    // The distribution is built anew for each draw, so the engine passed in holds the whole random
    // state and one Generator can serve many point sets.
    return [low, high](std::mt19937_64& random) { return std::uniform_real_distribution<double>(low, high)(random); };
}

// Multiples of a step: lattice points, cell borders and the ties of the corner choice.
Generator grid(double step, int extent) {
    // Both ends are included: grid(1.0 / 6.0, 18) draws from 37 values between -3 and 3, few
    // enough that two coordinates of a point are often equal.
    return [step, extent](std::mt19937_64& random) {
        return step * std::uniform_int_distribution<int>(-extent, extent)(random);
    };
}

// Mostly ordinary coordinates with a share of the given special values in random lanes.
Generator mixed(std::vector<double> specials) {
    // The list is captured by copy because the returned function outlives the parameter. It must
    // not be empty, or size() - 1 would wrap round to a huge index.
    return [specials](std::mt19937_64& random) {
        // One draw in four is a special value, decided for each coordinate separately. In 4D about
        // 68% of the points therefore hold at least one (1 - 0.75^4), next to neighbours that are
        // ordinary.
        if (std::uniform_int_distribution<int>(0, 3)(random) == 0) {
            return specials[std::uniform_int_distribution<std::size_t>(0, specials.size() - 1)(random)];
        }
        return std::uniform_real_distribution<double>(-20.0, 20.0)(random);
    };
}

struct PointSet {
    std::string name;
    Generator coordinate;
    std::size_t count;
};

// 2^28 is where the batched noise hands lanes over to the one-point noise; 2^31, 2^53 and
// 2^60 are where integer and double ranges end.
const std::vector<PointSet>& pointSets() {
    // Counts of 15, 17 and 1 leave an incomplete last block at four lanes and at two: 15 is three
    // blocks of four and 3 points over, or seven pairs and 1 over. The literal 9007199254740993.0
    // is 2^53 + 1, which a double cannot hold, so it rounds to 2^53.
    static const std::vector<PointSet> sets = {
        {"small coordinates", uniform(-4.0, 4.0), 1000},
        {"negative coordinates", uniform(-300.0, -0.0), 500},
        {"wide coordinates", uniform(-1e6, 1e6), 500},
        {"lattice points", grid(1.0, 6), 400},
        {"thirds and sixths (corner ties)", grid(1.0 / 6.0, 18), 600},
        {"halves", grid(0.5, 8), 300},
        {"one lane short of a block", uniform(-2.0, 2.0), 15},
        {"one lane past a block", uniform(-2.0, 2.0), 17},
        {"single point", uniform(-2.0, 2.0), 1},
        {"around the hand-over size",
         mixed({268435455.5, 268435456.0, -268435456.0, 268435457.0, 2.0e8, -3.0e8, 1.9e8}), 400},
        {"huge coordinates", mixed({2147483648.5, -2147483649.0, 1e15, -1e15, 9007199254740993.0, 1.2e18,
                                    1152921504606846976.0, -1152921504606846976.0, 3e18, 1e30, -1e300}),
         400},
        {"non-finite coordinates", mixed({nan, -nan, inf, -inf}), 400},
        {"zeros and tiny values", mixed({0.0, -0.0, 5e-324, -5e-324, 1e-300, 2.2250738585072014e-308}), 400},
    };
    return sets;
}

// The span does not own its values, so the Points must outlive it.
std::span<const double> view(const Points& p, std::size_t d) { return p.coordinates[d]; }

// Whatever is not two or three arrays is read as four, so Points with fewer than two must not be
// passed here; the same holds for the other three helpers that switch on the dimension.
double scalarSimplex(const Points& p, std::size_t i) {
    const auto& c = p.coordinates;
    switch (c.size()) {
    case 2:
        return noise::simplex(c[0][i], c[1][i]);
    case 3:
        return noise::simplex(c[0][i], c[1][i], c[2][i]);
    default:
        return noise::simplex(c[0][i], c[1][i], c[2][i], c[3][i]);
    }
}

std::vector<double> batchSimplex(const Points& p, noise::BlockWidth width = noise::BlockWidth::widest) {
    // -123 lies far outside the noise's range of roughly -1 to 1, so an element the batch fails to
    // write shows up as a mismatch.
    std::vector<double> out(p.size(), -123.0);
    switch (p.coordinates.size()) {
    case 2:
        noise::simplexBatch(view(p, 0), view(p, 1), out, width);
        break;
    case 3:
        noise::simplexBatch(view(p, 0), view(p, 1), view(p, 2), out, width);
        break;
    default:
        noise::simplexBatch(view(p, 0), view(p, 1), view(p, 2), view(p, 3), out, width);
        break;
    }
    return out;
}

struct Fractal {
    std::string name;
    std::uint32_t octaves;
    double frequency;
    double persistence;
    double lacunarity;
};

double scalarFractal(const Fractal& f, const Points& p, std::size_t i) {
    const auto& c = p.coordinates;
    switch (c.size()) {
    case 2:
        return noise::simplexFBM(f.octaves, f.frequency, f.persistence, f.lacunarity, c[0][i], c[1][i]);
    case 3:
        return noise::simplexFBM(f.octaves, f.frequency, f.persistence, f.lacunarity, c[0][i], c[1][i], c[2][i]);
    default:
        return noise::simplexFBM(f.octaves, f.frequency, f.persistence, f.lacunarity, c[0][i], c[1][i], c[2][i],
                                 c[3][i]);
    }
}

// Unlike batchSimplex(), this passes no block width, so the fractal sums are compared at the
// default width.
std::vector<double> batchFractal(const Fractal& f, const Points& p) {
    std::vector<double> out(p.size(), -123.0);
    switch (p.coordinates.size()) {
    case 2:
        noise::simplexFBMBatch(f.octaves, f.frequency, f.persistence, f.lacunarity, view(p, 0), view(p, 1), out);
        break;
    case 3:
        noise::simplexFBMBatch(f.octaves, f.frequency, f.persistence, f.lacunarity, view(p, 0), view(p, 1),
                               view(p, 2), out);
        break;
    default:
        noise::simplexFBMBatch(f.octaves, f.frequency, f.persistence, f.lacunarity, view(p, 0), view(p, 1),
                               view(p, 2), view(p, 3), out);
        break;
    }
    return out;
}

// Counts the points whose batched result differs in any bit, reporting the first few.
template <typename Scalar>
int countMismatches(const Points& p, const std::vector<double>& batched, Scalar scalar) {
    int mismatches = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const double expected = scalar(i);
        // The count goes up only when the bits differ, because && skips its right side otherwise.
        // With five differing points, three are reported and 5 is returned.
        if (bits(batched[i]) != bits(expected) && ++mismatches <= 3) {
            std::string point;
            for (const auto& c : p.coordinates) {
                // std::to_string prints six decimals, so 5e-324 appears as 0.000000; the index in
                // the message is what identifies such a point.
                point += std::to_string(c[i]) + " ";
            }
            ADD_FAILURE() << "point " << i << " (" << point << "): batched " << batched[i] << ", one-point "
                          << expected;
        }
    }
    return mismatches;
}

// --- Simplex noise ---

// The widest blocks this processor runs, the four-lane ones of AVX2 and the two-lane ones of
// processors without AVX2.
TEST(NoiseBatch, SimplexMatchesTheOnePointNoiseBitForBit) {
    const std::vector<std::pair<std::string, noise::BlockWidth>> widths = {
        {"widest blocks", noise::BlockWidth::widest},
        {"four-lane blocks", noise::BlockWidth::fourLanes},
        {"two-lane blocks", noise::BlockWidth::twoLanes}};
    for (const auto& [widthName, width] : widths) {
        for (std::size_t dimensions : {2u, 3u, 4u}) {
            for (const PointSet& set : pointSets()) {
                SCOPED_TRACE(widthName + ", " + std::to_string(dimensions) + "D " + set.name);
                const Points points = generate(dimensions, set.count, set.coordinate);
                EXPECT_EQ(countMismatches(points, batchSimplex(points, width),
                                          [&](std::size_t i) { return scalarSimplex(points, i); }),
                          0);
            }
        }
    }
}

// The noise must not be flat where it is compared: a batch that returned zeros everywhere
// would agree with the one-point noise only at the lattice points.
TEST(NoiseBatch, SimplexOfOrdinaryPointsVaries) {
    for (std::size_t dimensions : {2u, 3u, 4u}) {
        SCOPED_TRACE(std::to_string(dimensions) + "D");
        const Points points = generate(dimensions, 200, uniform(-4.0, 4.0));
        const std::vector<double> values = batchSimplex(points);
        int nonZero = 0;
        for (double v : values) {
            nonZero += v != 0.0 ? 1 : 0;
        }
        // Allows up to nine zeros among the 200 values, since a few points may fall on a zero of
        // the noise.
        EXPECT_GT(nonZero, 190);
    }
}

TEST(NoiseBatch, EmptyArraysGiveNoResults) {
    const std::vector<double> none;
    std::vector<double> out;
    EXPECT_NO_THROW(noise::simplexBatch(none, none, out));
    EXPECT_NO_THROW(noise::simplexFBMBatch(3, 1.0, 0.5, 2.0, none, none, none, out));
}

TEST(NoiseBatch, ArraysOfDifferentLengthsAreRefused) {
    const std::vector<double> three(3, 0.5);
    const std::vector<double> four(4, 0.5);
    std::vector<double> out(4);
    // The short input stands first here, then third, fourth and second in the calls below, so a
    // length check that leaves out one position is noticed.
    EXPECT_THROW(noise::simplexBatch(three, four, out), std::invalid_argument);
    EXPECT_THROW(noise::simplexBatch(four, four, three, out), std::invalid_argument);
    EXPECT_THROW(noise::simplexBatch(four, four, four, three, out), std::invalid_argument);
    EXPECT_THROW(noise::simplexFBMBatch(1, 1.0, 0.5, 2.0, four, three, out), std::invalid_argument);
    // Here the inputs agree and the output is the short one, which must be refused before anything
    // is written past its end.
    std::vector<double> shortOut(3);
    EXPECT_THROW(noise::simplexFBMBatch(1, 1.0, 0.5, 2.0, four, four, four, shortOut), std::invalid_argument);
}

// --- Fractal noise ---

TEST(NoiseBatch, FractalNoiseMatchesTheOnePointSumBitForBit) {
    // The rows aim at the ends of the sum: no layer at all, weights that are 0 from the second
    // layer on, and scaled coordinates that are all zero, huge or NaN. With persistence 0.001 the
    // amplitude reaches 0 after about 108 layers, so four billion octaves finish in reasonable
    // time only if the sum stops there.
    const std::vector<Fractal> fractals = {
        {"one octave", 1, 1.0, 0.5, 2.0},
        {"one octave, odd frequency", 1, 0.37, 0.5, 2.0},
        {"zero octaves", 0, 1.0, 0.5, 2.0},
        {"two octaves", 2, 1.3, 0.6, 2.1},
        {"five octaves", 5, 0.25, 0.5, 2.0},
        {"zero persistence", 4, 0.9, 0.0, 2.0},
        {"negative lacunarity", 3, 1.1, 0.7, -1.5},
        {"amplitude underflows", 4000000000u, 1.0, 0.001, 1.0},
        {"zero frequency", 3, 0.0, 0.5, 2.0},
        {"huge frequency", 2, 1e20, 0.5, 2.0},
        {"NaN frequency", 2, nan, 0.5, 2.0},
    };
    // 90 points are 22 blocks of four and 2 over, so incomplete blocks are covered for the sums
    // too.
    const std::vector<PointSet> sets = {
        {"ordinary", uniform(-6.0, 6.0), 90},
        {"with special values", mixed({nan, inf, -inf, 0.0, -0.0, 1e30, 268435456.0}), 90},
    };
    for (std::size_t dimensions : {2u, 3u, 4u}) {
        for (const Fractal& fractal : fractals) {
            for (const PointSet& set : sets) {
                SCOPED_TRACE(std::to_string(dimensions) + "D " + fractal.name + ", " + set.name);
                const Points points = generate(dimensions, set.count, set.coordinate);
                EXPECT_EQ(countMismatches(points, batchFractal(fractal, points),
                                          [&](std::size_t i) { return scalarFractal(fractal, points, i); }),
                          0);
            }
        }
    }
}

}
