/*
 * Holds the colour modifier's prepared path to the exact bits of a plain conversion done for each
 * particle. A reference function samples the type's colour and opacity curves, shifts the colour
 * in HSV and converts it back. The tests call prepare first, then run or applyPrepared on a
 * particle collection, and compare the written colours with the reference. They cover varied
 * offsets, a type that was added after prepare, and particles whose hue, saturation and value
 * offsets are zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tests/engine/engine/EngineTestSupport.h"
#include "engine/effect/Effect.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleType.h"
#include "engine/engine/ColorConversion.h"
#include "engine/engine/ColorModifier.h"

using namespace emberlume;
using emberlume::test::keyframed;
using emberlume::test::variedParticles;

namespace {

// The colour of one particle converted the long way: the sampled RGBA colour to HSV, shifted,
// and back.
glm::dvec4 referenceColor(const ParticleType& type, double life, const glm::dvec4& offset) {
    glm::dvec4 hsva = rgb2hsv(type.color().at(life));
    // The comparison is bit for bit, so the order of the floating-point operations in this
    // function is part of the expected result. Rearranging them can change the last bit and fail
    // the tests.
    hsva.x = std::fmod(hsva.x + offset.x, 360.0);
    // fmod keeps the sign of its first argument, so a negative sum needs one more turn: hue 30
    // with offset -100 gives -70, which becomes 290.
    if (hsva.x < 0.0) {
        hsva.x += 360.0;
    }
    // Saturation and value are limited to 0 to 1, while hue wraps and alpha below is only
    // multiplied, so an alpha offset of 2 may take it above 1.
    hsva.y = std::clamp(hsva.y + offset.y, 0.0, 1.0);
    hsva.z = std::clamp(hsva.z + offset.z, 0.0, 1.0);
    hsva.w = offset.w * hsva.w * type.opacity().at(life);
    return hsv2rgb(hsva);
}

// Colours through every hue sector, grey and black, and particles with hue shifts beyond a turn.
void colourful(ParticleType& type, ParticleCollection& particles, std::uint32_t n) {
    type.color() = keyframed<glm::dvec4>({{0.0, glm::dvec4(1, 0, 0, 1)},
                                          {0.3, glm::dvec4(0.2, 0.9, 0.4, 0.5)},
                                          {0.6, glm::dvec4(0.5, 0.5, 0.5, 1)},
                                          {0.8, glm::dvec4(0.1, 0.2, 1.0, 0.8)},
                                          {1.0, glm::dvec4(0, 0, 0, 1)}});
    type.opacity() = keyframed<double>({{0.0, 1.0}, {1.0, 0.25}});
    ParticleCollection::WritePtr p = particles.writePtr(0);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Only the hue offset is scaled up. The collection must hold at least n particles, as the
        // loop writes through the raw pointers.
        p.colorVariance[i].x *= 200.0;
    }
}

// Comparing the bytes tells -0 from +0 and lets a NaN equal an identical NaN, neither of which ==
// would do.
bool sameColor(const glm::dvec4& a, const glm::dvec4& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

}

TEST(ColorModifierPrepared, ColoursEqualTheConversionOfEachSampledColourBitForBit) {
    constexpr std::uint32_t n = 500;
    Effect effect(false);
    ParticleType& type = effect.particleTypes().add();
    effect.sceneGraph().add<ParticleEmitter>(emberlume::id_t()).particleTypes({type.id()});
    ParticleCollection particles = variedParticles(n);
    colourful(type, particles, n);
    // A second collection, filled the same way, supplies the inputs of the reference, so nothing
    // that run writes can leak into the expected values. This needs variedParticles to give the
    // same particles for the same n.
    ParticleCollection expected = variedParticles(n);
    colourful(type, expected, n);

    ColorModifier modifier;
    const RuntimeContext context(0.5, 0.016);
    modifier.prepare(effect, context);
    modifier.run(&effect, context, ParticleRuntimeId(0, type.id()), particles.writePtr(0), n);

    const ParticleCollection::ReadPtr p = particles.readPtr(0);
    const ParticleCollection::ReadPtr e = expected.readPtr(0);
    for (std::uint32_t i = 0; i < n; ++i) {
        const glm::dvec4 reference = referenceColor(type, e.life[i], e.colorVariance[i]);
        ASSERT_TRUE(sameColor(p.color[i], reference))
            << "particle " << i << ": " << ::testing::PrintToString(p.color[i]) << " instead of "
            << ::testing::PrintToString(reference);
    }
}

TEST(ColorModifierPrepared, ATypeAddedAfterPrepareIsConvertedForTheCall) {
    constexpr std::uint32_t n = 64;
    Effect effect(false);
    effect.particleTypes().add();
    ColorModifier modifier;
    const RuntimeContext context(0.5, 0.016);
    modifier.prepare(effect, context);

    // The modifier was prepared while the effect held only the first type, so nothing can have
    // been prepared for this one.
    ParticleType& late = effect.particleTypes().add();
    ParticleCollection particles = variedParticles(n);
    colourful(late, particles, n);
    ParticleCollection expected = variedParticles(n);
    colourful(late, expected, n);
    modifier.applyPrepared(late, particles.writePtr(0), n);
    ColorModifier::apply(late, expected.writePtr(0), n);
    EXPECT_TRUE(emberlume::test::sameParticles(particles, expected, n));
    // The check above compares two paths of the modifier with each other. Comparing one particle
    // with the reference as well shows an error that both paths share.
    EXPECT_TRUE(sameColor(particles.readPtr(0).color[7],
                          referenceColor(late, expected.readPtr(0).life[7], expected.readPtr(0).colorVariance[7])));
}

// Particles without hue, saturation and value offsets take their colour from the cache converted
// back once per step; it must be the colour the full conversion gives, for zero offsets of
// either sign and for colours at the edges of the conversion (negative zeros, components out
// of range, grey and black).
TEST(ColorModifierPrepared, ParticlesWithoutOffsetsGetTheColoursOfTheFullConversion) {
    // The first five rows have zero hue, saturation and value offsets with differing signs and
    // alpha factors. The last two have real offsets, so both kinds of particle occur in the same
    // run.
    const glm::dvec4 offsets[] = {{0.0, 0.0, 0.0, 1.0},  {0.0, 0.0, 0.0, 0.5},    {-0.0, 0.0, 0.0, 1.0},
                                  {0.0, -0.0, -0.0, 1.0}, {-0.0, -0.0, -0.0, 2.0}, {30.0, 0.0, 0.0, 1.0},
                                  {0.0, 0.1, -0.2, 1.0}};
    constexpr std::uint32_t perOffset = 101;
    const auto n = static_cast<std::uint32_t>(std::size(offsets)) * perOffset;
    Effect effect(false);
    ParticleType& type = effect.particleTypes().add();
    // The life values below go in steps of 0.01, so they hit these keys as well as the blends
    // between them: index 40 of a group reads the grey key at 0.4.
    type.color() = keyframed<glm::dvec4>({{0.0, glm::dvec4(-0.0, 0.0, -0.0, 1)},
                                          {0.2, glm::dvec4(1.5, -0.2, 0.3, 1)},
                                          {0.4, glm::dvec4(0.3, 0.3, 0.3, 0.7)},
                                          {0.6, glm::dvec4(0.0, 0.7, 0.7, 1)},
                                          {0.8, glm::dvec4(0.9, 0.1, 0.6, 0.2)},
                                          {1.0, glm::dvec4(0.2, 0.2, 1.0, 1)}});
    type.opacity() = keyframed<double>({{0.0, 1.0}, {1.0, 0.25}});
    ParticleCollection particles = variedParticles(n);
    ParticleCollection::WritePtr p = particles.writePtr(0);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Each offset gets 101 consecutive particles whose life goes from 0 to 1 inclusive.
        // Particle 250 takes offset 250 / 101 = 2 and life 48 / 100 = 0.48.
        p.colorVariance[i] = offsets[i / perOffset];
        p.life[i] = static_cast<double>(i % perOffset) / (perOffset - 1);
    }

    ColorModifier modifier;
    const RuntimeContext context(0.5, 0.016);
    modifier.prepare(effect, context);
    modifier.run(&effect, context, ParticleRuntimeId(0, type.id()), p, n);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Life and offsets are read back after the run, so the reference relies on the modifier
        // leaving both as they were set above.
        const glm::dvec4 reference = referenceColor(type, p.life[i], p.colorVariance[i]);
        ASSERT_TRUE(sameColor(p.color[i], reference))
            << "offsets " << ::testing::PrintToString(p.colorVariance[i]) << " at life " << p.life[i] << ": "
            << ::testing::PrintToString(p.color[i]) << " instead of " << ::testing::PrintToString(reference);
    }
}
