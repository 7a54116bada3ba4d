/*
 * Feeds the rotation stage velocities from zero to infinity and NaN while the rotation-by-speed
 * curve is zero, in both rotation modes, and compares each result with the full formula written
 * out in the test. The old rotations are saved first, since the stage overwrites them in place.
 * Life and velocity are read back after the stage has run, so the comparison relies on the stage
 * leaving them unchanged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/engine/EdgeValues.h"
#include "tests/engine/engine/EngineTestSupport.h"
#include "engine/effect/ParticleType.h"
#include "engine/engine/RotationModifier.h"

using namespace emberlume;
using emberlume::test::keyframed;
using emberlume::test::variedParticles;

// The rotation stage skips the square root of the speed when the rotation-by-speed curve is zero
// everywhere. It must still give exactly what the full formula gives, sign of zero and NaN
// included, for velocities at the edges of the arithmetic.

namespace {

using emberlume::test::inf;
using emberlume::test::nan;
using emberlume::test::sameBits;

// The squares of 1e200 overflow, so the length is infinite and zero times it is NaN, although the
// velocity itself is finite. The squares of 1e-200 underflow, so the length is 0 and the term
// stays zero.
const std::vector<glm::dvec3>& edgeVectors() {
    static const std::vector<glm::dvec3> vectors = {
        {1.0, -2.0, 0.5},      {0.0, 0.0, 0.0},    {-0.0, 0.0, -0.0}, {-3.0, -0.0, 0.0},
        {1e-200, -1e-200, 0.0}, {5e-324, 0.0, -0.0}, {1e200, -1e200, 3.0}, {inf, 1.0, -2.0},
        {-inf, 0.0, 0.0},       {nan, 1.0, 0.0},    {0.0, -0.0, nan}};
    return vectors;
}

}

TEST(RotationBySpeedShortcut, RotationBySpeedWithAZeroCurveEqualsTheFullFormulaBitForBit) {
    const std::vector<glm::dvec3>& vectors = edgeVectors();
    const auto n = static_cast<std::uint32_t>(vectors.size());
    // Both curves compare equal to zero, but the signs of their zeros differ by axis.
    const std::vector<std::pair<std::string, AnimatedProperty<glm::dvec3>>> curves = {
        {"+0", AnimatedProperty<glm::dvec3>(glm::dvec3(0.0))},
        {"mixed signs", AnimatedProperty<glm::dvec3>(glm::dvec3(-0.0, 0.0, -0.0))}};
    const double deltaTime = 0.25;
    for (const RotationMode mode : {RotationMode::angle, RotationMode::velocity}) {
        for (const auto& [name, bySpeed] : curves) {
            SCOPED_TRACE(name + (mode == RotationMode::angle ? " in angle mode" : " in velocity mode"));
            ParticleType type(0);
            type.rotationMode(mode);
            type.rotation() = keyframed<glm::dvec3>({{0.0, glm::dvec3(0.0)}, {1.0, glm::dvec3(0, 0, 360)}});
            type.rotationBySpeed() = bySpeed;
            ParticleCollection particles = variedParticles(n, 5);
            ParticleCollection::WritePtr p = particles.writePtr(0);
            for (std::uint32_t i = 0; i < n; ++i) {
                p.velocity[i] = vectors[i];
                // Rotations that are zero themselves, so the sign of the added zero shows.
                if (i % 2 == 0) {
                    p.rotation[i] = glm::dvec3(-0.0);
                    p.initialRotation[i] = glm::dvec3(-0.0);
                    p.angularVelocity[i] = glm::dvec3(-0.0);
                    // At life 0 the rotation curve sits on its first key, which is zero on all
                    // axes.
                    p.life[i] = 0.0;
                }
            }
            // Velocity mode adds to the previous rotation, so a copy is needed once the stage has
            // replaced it.
            std::vector<glm::dvec3> before(p.rotation, p.rotation + n);
            RotationModifier::apply(type, deltaTime, p, n);
            for (std::uint32_t i = 0; i < n; ++i) {
                const double life = p.life[i];
                const glm::dvec3 bySpeedTerm = type.rotationBySpeed().at(life) * glm::length(p.velocity[i]);
                // The order of the additions is part of the expectation: grouping them differently
                // could round differently.
                const glm::dvec3 expected =
                    mode == RotationMode::angle
                        ? type.rotation().at(life) + p.initialRotation[i] + bySpeedTerm
                        : before[i] + (type.rotation().at(life) + p.angularVelocity[i]) * deltaTime +
                              bySpeedTerm * deltaTime;
                // Plain equality would accept 0.0 for -0.0 and reject NaN against NaN.
                ASSERT_TRUE(sameBits(p.rotation[i], expected))
                    << "velocity " << ::testing::PrintToString(p.velocity[i]) << ": "
                    << ::testing::PrintToString(p.rotation[i]) << " instead of "
                    << ::testing::PrintToString(expected);
            }
        }
    }
}
