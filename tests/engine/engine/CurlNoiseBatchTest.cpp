/*
 * Checks that curl noise directions computed in blocks equal those of the one-point functions in
 * ForceModifier. Each case builds one batch from its settings and feeds it blocks of every
 * permitted length, with ordinary, special and non-finite coordinates mixed, then compares the
 * results bit for bit. A second test makes sure that ordinary settings give directions that are
 * not empty, and a third that blocks of a wrong size are refused with an exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/engine/engine/EdgeValues.h"
#include "engine/engine/CurlNoiseBatch.h"
#include "engine/engine/ForceModifier.h"

using namespace emberlume;

namespace {

using emberlume::test::inf;
using emberlume::test::nan;
using emberlume::test::sameBits;

// The one-point direction the noise field took for every particle before batching.
glm::dvec3 onePointDirection(const CurlNoiseBatch::Settings& s, bool is3d, const glm::dvec3& offset) {
    if (is3d) {
        return s.animated ? ForceModifier::computeAnimatedCurlNoise3d(offset, s.time, s.octaves, s.frequency,
                                                                      s.persistence, s.lacunarity)
                          : ForceModifier::computeStaticCurlNoise3d(offset, s.octaves, s.frequency, s.persistence,
                                                                    s.lacunarity);
    }
    // The planar noise takes x and y only, so the z of an offset, even a NaN, has no influence on
    // the expected direction.
    const glm::dvec2 planar(offset);
    return s.animated ? ForceModifier::computeAnimatedCurlNoise2d(planar, s.time, s.octaves, s.frequency,
                                                                  s.persistence, s.lacunarity)
                      : ForceModifier::computeStaticCurlNoise2d(planar, s.octaves, s.frequency, s.persistence,
                                                                s.lacunarity);
}

// Random offsets with lattice points, zeros and non-finite values mixed in.
std::vector<glm::dvec3> offsets(std::size_t count, unsigned seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> coordinate(-8.0, 8.0);
    const std::vector<double> specials = {0.0, -0.0, 1.0, -3.0, 0.5, nan, inf, -inf, 1e30, 268435456.0};
    std::uniform_int_distribution<std::size_t> pick(0, specials.size() - 1);
    std::vector<glm::dvec3> result(count);
    for (glm::dvec3& offset : result) {
        for (int c = 0; c < 3; ++c) {
            // About one component in five is a special value. The choice is made per component, so
            // one point can mix a NaN or an infinity with ordinary coordinates.
            offset[c] = random() % 5 == 0 ? specials[pick(random)] : coordinate(random);
        }
    }
    return result;
}

struct Case {
    std::string name;
    bool is3d;
    CurlNoiseBatch::Settings settings;
};

TEST(CurlNoiseBatch, DirectionsMatchTheOnePointFunctionsBitForBit) {
    // In the settings the octaves come first, the animated flag fifth and the time last. The time
    // matters only in the animated rows, as the static functions do not take it.
    const std::vector<Case> cases = {
        {"2D static, one octave", false, {1, 1.0, 0.5, 2.0, false, 0.0}},
        {"2D static, three octaves", false, {3, 0.7, 0.5, 2.0, false, 0.0}},
        {"2D animated", false, {2, 1.2, 0.6, 2.1, true, 1.75}},
        {"3D static, one octave", true, {1, 1.0, 0.5, 2.0, false, 0.0}},
        {"3D static, four octaves", true, {4, 0.4, 0.5, 2.0, false, 0.0}},
        {"3D animated", true, {1, 0.9, 0.5, 2.0, true, -3.5}},
        {"3D zero octaves", true, {0, 1.0, 0.5, 2.0, false, 0.0}},
        {"2D animated at a non-finite time", false, {1, 1.0, 0.5, 2.0, true, nan}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // One batch serves all block lengths of a case, so a call that left something behind for
        // the next one would show as a difference.
        const CurlNoiseBatch batch(row.settings, row.is3d);
        // Every block length from empty to full.
        for (std::size_t count = 0; count <= CurlNoiseBatch::maxPoints; ++count) {
            // The seed depends on the length and the dimension, so each length gets its own points
            // and a failure can be repeated: length 3 uses seed 93 in 2D and 94 in 3D.
            const std::vector<glm::dvec3> points = offsets(count, static_cast<unsigned>(count * 31 + row.is3d));
            // The filler shows entries that the batch did not write: -7 cannot be a component of a
            // unit vector, nor the zero z of a planar direction.
            std::vector<glm::dvec3> directions(count, glm::dvec3(-7.0));
            batch.directions(points, directions);
            for (std::size_t i = 0; i < count; ++i) {
                const glm::dvec3 expected = onePointDirection(row.settings, row.is3d, points[i]);
                // Equality of bits also covers NaN results, which would fail an ordinary
                // comparison even when both paths agree.
                EXPECT_TRUE(sameBits(directions[i], expected))
                    << "block of " << count << ", point " << i << " (" << points[i].x << ", " << points[i].y << ", "
                    << points[i].z << "): batched (" << directions[i].x << ", " << directions[i].y << ", "
                    << directions[i].z << "), one-point (" << expected.x << ", " << expected.y << ", " << expected.z
                    << ")";
            }
        }
    }
}

// A flat noise (no octaves) must still give finite zero directions, and ordinary settings
// unit (3D) or non-zero (2D) ones, so the comparison above is not between empty results.
TEST(CurlNoiseBatch, DirectionsAreUnitVectorsIn3dAndGradientsIn2d) {
    const std::vector<glm::dvec3> points = {{0.3, 0.2, 0.1}, {-1.7, 2.4, 0.6}, {5.1, -0.2, -3.3}};
    std::vector<glm::dvec3> directions(points.size());
    CurlNoiseBatch({2, 1.0, 0.5, 2.0, false, 0.0}, true).directions(points, directions);
    for (const glm::dvec3& d : directions) {
        EXPECT_NEAR(glm::length(d), 1.0, 1e-12);
    }
    // The same points and output array are used again, so z must be written as 0 over the values
    // left from the 3D call.
    CurlNoiseBatch({2, 1.0, 0.5, 2.0, false, 0.0}, false).directions(points, directions);
    for (const glm::dvec3& d : directions) {
        EXPECT_GT(glm::length(d), 0.0);
        EXPECT_EQ(d.z, 0.0);
    }
}

TEST(CurlNoiseBatch, MoreThanABlockOrMismatchedArraysAreRefused) {
    const CurlNoiseBatch batch({1, 1.0, 0.5, 2.0, false, 0.0}, true);
    // Both arrays have the same length, so only the limit on the block size can cause the
    // exception.
    std::vector<glm::dvec3> tooMany(CurlNoiseBatch::maxPoints + 1, glm::dvec3(0.5));
    std::vector<glm::dvec3> out(CurlNoiseBatch::maxPoints + 1);
    EXPECT_THROW(batch.directions(tooMany, out), std::invalid_argument);
    std::vector<glm::dvec3> two(2, glm::dvec3(0.5));
    // The output has room for both points, yet the call is refused: the lengths must be equal, not
    // merely sufficient.
    std::vector<glm::dvec3> three(3);
    EXPECT_THROW(batch.directions(two, three), std::invalid_argument);
}

}
