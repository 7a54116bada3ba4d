/*
 * Checks that the size stage can hand the speeds it measures to the acceleration stage without
 * changing a result. One run passes a buffer from stage to stage, the other lets each stage work
 * without it, and the particles must come out the same. The size stage has to run first, because
 * it fills the buffer that the acceleration stage reads.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/engine/engine/EngineTestSupport.h"
#include "engine/effect/ParticleType.h"
#include "engine/engine/AccelerationModifier.h"
#include "engine/engine/SizeModifier.h"

using namespace emberlume;
using emberlume::test::keyframed;
using emberlume::test::sameParticles;
using emberlume::test::variedParticles;

namespace {

constexpr std::uint32_t count = 300;

ParticleType acceleratingType() {
    ParticleType type(0);
    type.acceleration() = keyframed<double>({{0.0, 2.0}, {1.0, -1.0}});
    type.radialAcceleration() = keyframed<double>({{0.0, -0.5}, {1.0, 3.0}});
    type.stretch() = AnimatedProperty<glm::dvec3>(glm::dvec3(0.5, 0.0, 2.0));
    return type;
}

// Some particles at rest, whose speed 0 must still give no direction.
ParticleCollection particlesWithSomeAtRest() {
    ParticleCollection particles = variedParticles(count, 3);
    ParticleCollection::WritePtr p = particles.writePtr(0);
    // Indices 0, 9, 18 and so on up to 297 are at rest, which includes particle 9 used below.
    for (std::uint32_t i = 0; i < count; i += 9) {
        p.velocity[i] = glm::dvec3(0.0);
    }
    return particles;
}

}

TEST(SharedSpeed, TheSizeStageRecordsEachParticlesSpeed) {
    const ParticleType type = acceleratingType();
    ParticleCollection particles = particlesWithSomeAtRest();
    // No length is negative, so an entry the stage failed to write would show up as -1.
    std::vector<double> speeds(count, -1.0);
    SizeModifier::apply(type, particles.writePtr(0), count, speeds.data());
    const ParticleCollection::ReadPtr p = particles.readPtr(0);
    for (std::uint32_t i = 0; i < count; ++i) {
        ASSERT_EQ(speeds[i], glm::length(p.velocity[i])) << "particle " << i;
    }

    // The buffer is optional; leaving it out must not alter the particles.
    ParticleCollection unrecorded = particlesWithSomeAtRest();
    SizeModifier::apply(type, unrecorded.writePtr(0), count);
    EXPECT_TRUE(sameParticles(particles, unrecorded, count));
}

TEST(SharedSpeed, AccelerationFromRecordedSpeedsEqualsAccelerationMeasuringThemBitForBit) {
    const ParticleType type = acceleratingType();
    const glm::dvec3 emitter(0.25, -0.5, 1.0);
    ParticleCollection shared = particlesWithSomeAtRest();
    // A particle at rest right on the emitter.
    shared.writePtr(0).globalPosition[9] = emitter;
    std::vector<double> speeds(count);
    SizeModifier::apply(type, shared.writePtr(0), count, speeds.data());
    AccelerationModifier::apply(type, emitter, shared.writePtr(0), count, speeds.data());

    ParticleCollection measured = particlesWithSomeAtRest();
    measured.writePtr(0).globalPosition[9] = emitter;
    // The size stage runs here too, so the two sets differ only in where the acceleration stage
    // gets its speeds.
    SizeModifier::apply(type, measured.writePtr(0), count);
    AccelerationModifier::apply(type, emitter, measured.writePtr(0), count);

    EXPECT_TRUE(sameParticles(shared, measured, count));
    const ParticleCollection::ReadPtr p = shared.readPtr(0);
    // At rest and on the emitter: neither direction contributes.
    EXPECT_EQ(p.force[9], glm::dvec3(0.0)) << ::testing::PrintToString(p.force[9]);
    // Particle 1 keeps its velocity, as 1 is not a multiple of 9. Its force shows that the stage
    // did act.
    EXPECT_NE(p.force[1], glm::dvec3(0.0));
}
