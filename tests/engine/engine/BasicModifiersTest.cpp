/*
 * Checks eight kernels that update a run of particles in place. Each takes a write pointer and a
 * count, and the tests read the results back through the particle arrays. One test runs every
 * kernel from allKernels() for what they share, which is the handling of ranges and empty calls.
 * The others overwrite values from variedParticles() with inputs of their own and compare with
 * results worked out by hand. Kernels hand data on through the arrays: acceleration and motion
 * path write the force that integration consumes, so their order matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/common/GlmPrint.h"
#include "tests/engine/engine/EngineTestSupport.h"
#include "tests/engine/engine/VectorExpectations.h"
#include "engine/effect/ParticleType.h"
#include "engine/engine/AccelerationModifier.h"
#include "engine/engine/ColorModifier.h"
#include "engine/engine/Coordinate2dModifier.h"
#include "engine/engine/IntegrationModifier.h"
#include "engine/engine/LifeModifier.h"
#include "engine/engine/MotionPathModifier.h"
#include "engine/engine/RotationModifier.h"
#include "engine/engine/SizeModifier.h"

using namespace emberlume;
using emberlume::test::keyframed;
using emberlume::test::sameParticles;
using emberlume::test::variedParticles;

namespace {

using emberlume::test::expectNear;

// A type whose every property varies over life, so that sampling at the wrong life shows.
ParticleType variedType(RotationMode mode, bool positionRelative) {
    ParticleType type(1);
    type.size() = keyframed<glm::dvec3>({{0.0, glm::dvec3(1, 2, 3)}, {1.0, glm::dvec3(3, 2, 1)}});
    type.stretch() = keyframed<glm::dvec3>({{0.0, glm::dvec3(0.5, 0, 0)}, {1.0, glm::dvec3(0, 0.5, 0)}});
    type.color() = keyframed<glm::dvec4>({{0.0, glm::dvec4(1, 0, 0, 1)}, {1.0, glm::dvec4(0, 0, 1, 0.5)}});
    type.opacity() = keyframed<double>({{0.0, 1.0}, {1.0, 0.0}});
    type.acceleration() = keyframed<double>({{0.0, 2.0}, {1.0, -1.0}});
    type.radialAcceleration() = keyframed<double>({{0.0, 1.0}, {1.0, 3.0}});
    type.motionPath() = keyframed<glm::dvec3>({{0.0, glm::dvec3(0.0)}, {1.0, glm::dvec3(4, 5, 6)}});
    // Constant, but well above the 0.1 from which the motion path steers; a lower value would turn
    // that kernel into a no-op and fail the check that each kernel changes something.
    type.motionPathForce() = StaticProperty<double>(0.5);
    type.rotation() = keyframed<glm::dvec3>({{0.0, glm::dvec3(0.0)}, {1.0, glm::dvec3(90, 45, 10)}});
    type.rotationBySpeed() = keyframed<glm::dvec3>({{0.0, glm::dvec3(1, 2, 3)}, {1.0, glm::dvec3(0.0)}});
    type.rotationMode(mode);
    type.positionRelative(positionRelative);
    return type;
}

// One kernel over `count` particles from `offset`.
using Kernel = std::function<void(ParticleCollection::WritePtr, std::uint32_t)>;

// Gives the kernels, whose parameters differ, one common call, with a name for the failure trace.
struct KernelRow {
    std::string name;
    Kernel kernel;
};

// The lambdas hold the type by reference, so it must outlive the returned rows; a temporary passed
// here would dangle. The emitter position and the step are locals of this function and are
// therefore captured by value.
std::vector<KernelRow> allKernels(const ParticleType& type) {
    const glm::dvec3 emitter(0.5, -1.0, 2.0);
    const double dt = 0.02;
    return {
        {"size", [&type](auto p, auto n) { SizeModifier::apply(type, p, n); }},
        {"colour", [&type](auto p, auto n) { ColorModifier::apply(type, p, n); }},
        {"acceleration", [&type, emitter](auto p, auto n) { AccelerationModifier::apply(type, emitter, p, n); }},
        {"motion path", [&type](auto p, auto n) { MotionPathModifier::apply(type, p, n); }},
        {"rotation", [&type, dt](auto p, auto n) { RotationModifier::apply(type, dt, p, n); }},
        {"2D coordinates", [](auto p, auto n) { Coordinate2dModifier::apply(false, p, n); }},
        {"integration", [&type, emitter, dt](auto p, auto n) { IntegrationModifier::apply(type, emitter, dt, p, n); }},
        {"life", [dt](auto p, auto n) { LifeModifier::apply(dt, p, n); }},
    };
}

}

// --- every kernel: ranges and empty calls ---

TEST(BasicModifiers, SplitRangesEqualOneCallAndNothingOutsideIsTouched) {
    // Both modes are run because rotation takes a different branch in each. Position-relative is
    // on, so integration also has to add the emitter position in the same way for both halves.
    for (RotationMode mode : {RotationMode::angle, RotationMode::velocity}) {
        const ParticleType type = variedType(mode, true);
        for (const KernelRow& row : allKernels(type)) {
            SCOPED_TRACE(row.name + (mode == RotationMode::angle ? ", angle mode" : ", velocity mode"));
            // variedParticles() gives equal particles for equal counts, so separate calls can
            // serve as the two subjects and, further down, as the untouched reference.
            ParticleCollection whole = variedParticles(250);
            ParticleCollection split = variedParticles(250);
            row.kernel(whole.writePtr(0), 200);
            row.kernel(split.writePtr(0), 100);
            // The pointer is already moved to particle 100, so the kernel counts from 0 again. A
            // kernel that took its index for the particle's absolute number would differ here.
            row.kernel(split.writePtr(100), 100);
            EXPECT_TRUE(sameParticles(whole, split, 250));
            // The call changed something, and nothing of particles 200 to 249, which were
            // outside every call.
            const ParticleCollection untouched = variedParticles(250);
            EXPECT_FALSE(sameParticles(whole, untouched, 200));
            // Whole and split being equal doesn't prove this, as both could overrun in the same
            // way. The last 50 particles are therefore compared byte by byte with fresh ones, in
            // five of the arrays.
            EXPECT_TRUE(std::memcmp(whole.readPtr(200).velocity, untouched.readPtr(200).velocity,
                                    50 * sizeof(glm::dvec3)) == 0);
            EXPECT_TRUE(std::memcmp(whole.readPtr(200).life, untouched.readPtr(200).life, 50 * sizeof(double)) == 0);
            EXPECT_TRUE(std::memcmp(whole.readPtr(200).color, untouched.readPtr(200).color,
                                    50 * sizeof(glm::dvec4)) == 0);
            EXPECT_TRUE(std::memcmp(whole.readPtr(200).rotation, untouched.readPtr(200).rotation,
                                    50 * sizeof(glm::dvec3)) == 0);
            EXPECT_TRUE(std::memcmp(whole.readPtr(200).position, untouched.readPtr(200).position,
                                    50 * sizeof(glm::dvec3)) == 0);
            ParticleCollection empty = variedParticles(10);
            // A count of 0 must leave the particles alone even though the pointer is valid and ten
            // particles lie behind it.
            row.kernel(empty.writePtr(0), 0);
            EXPECT_TRUE(sameParticles(empty, variedParticles(10), 10));
        }
    }
}

// --- size ---

TEST(SizeModifier, SizeOverLifeTimesFactorStretchedBySpeed) {
    const ParticleType type = variedType(RotationMode::angle, false);
    ParticleCollection particles = variedParticles(2);
    auto p = particles.writePtr(0);
    p.life[0] = 0.0;
    p.initialSize[0] = 2.0;
    p.velocity[0] = glm::dvec3(0.0);
    p.life[1] = 0.0;
    p.initialSize[1] = 2.0;
    p.velocity[1] = glm::dvec3(0, 3, 4);
    SizeModifier::apply(type, p, 2);
    EXPECT_EQ(p.size[0], glm::dvec3(2, 4, 6));  // at rest: no stretch
    // The speed is the length of (0, 3, 4), which is 5. The stretch of 0.5 in x multiplies both
    // the scaled size 2 and that speed, adding 5 for a width of 7; y and z have no stretch at life
    // 0.
    EXPECT_EQ(p.size[1], glm::dvec3(2 + 0.5 * 2 * 5, 4, 6));
}

// --- colour ---

TEST(ColorModifier, OffsetsShiftHueSaturationValueAndScaleOpacity) {
    struct Row {
        std::string name;
        glm::dvec4 color;
        glm::dvec4 offset;
        glm::dvec4 expected;
    };
    // Hue is in degrees, and a sixth of a channel is 10 of them: red 1 with blue 1/6 is hue 350,
    // red 1 with green 1/6 is hue 10. An offset of 740 is two full turns plus 20, so it must match
    // the row for 20. Grey of value 0.5 raised to saturation 0.5 keeps red at 0.5 and lowers the
    // others to 0.5 * (1 - 0.5) = 0.25.
    const std::vector<Row> rows = {
        {"hue 350 + 20 wraps to 10", {1, 0, 1.0 / 6.0, 1}, {20, 0, 0, 1}, {1, 1.0 / 6.0, 0, 1}},
        {"hue 10 - 20 wraps to 350", {1, 1.0 / 6.0, 0, 1}, {-20, 0, 0, 1}, {1, 0, 1.0 / 6.0, 1}},
        {"a shift beyond a full turn wraps as well", {1, 0, 1.0 / 6.0, 1}, {740, 0, 0, 1}, {1, 1.0 / 6.0, 0, 1}},
        {"so does one below", {1, 1.0 / 6.0, 0, 1}, {-740, 0, 0, 1}, {1, 0, 1.0 / 6.0, 1}},
        {"grey takes hue 0 when saturated", {0.5, 0.5, 0.5, 1}, {0, 0.5, 0, 1}, {0.5, 0.25, 0.25, 1}},
        {"saturation and value clamp", {1, 0, 0, 1}, {0, 2, -3, 1}, {0, 0, 0, 1}},
        {"opacity factor 2 is not clamped", {1, 1, 1, 1}, {0, 0, 0, 2}, {1, 1, 1, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ParticleType type(1);
        type.color() = AnimatedProperty<glm::dvec4>(row.color);
        ParticleCollection particles = variedParticles(1);
        auto p = particles.writePtr(0);
        // The first three components are added to hue, saturation and value; the fourth multiplies
        // the opacity.
        p.colorVariance[0] = row.offset;
        ColorModifier::apply(type, p, 1);
        // A tolerance is needed because sixths aren't exact in binary and the colour passes
        // through a conversion and back.
        expectNear(p.color[0], row.expected, 1e-9);
    }
}

TEST(ColorModifier, AlphaIsColourAlphaTimesOpacityOverLifeTimesFactor) {
    const ParticleType type = variedType(RotationMode::angle, false);
    ParticleCollection particles = variedParticles(1);
    auto p = particles.writePtr(0);
    p.life[0] = 1.0;
    p.colorVariance[0] = glm::dvec4(0, 0, 0, 0.5);
    ColorModifier::apply(type, p, 1);
    // At life 1 the alpha is 0.5 * 0 * 0.5 = 0, and at life 0 it is 1 * 1 * 0.5 = 0.5. The second
    // call starts from the curves again; had it built on the stored alpha of 0, it would stay 0.
    EXPECT_EQ(p.color[0], glm::dvec4(0, 0, 1, 0.0));
    p.life[0] = 0.0;
    ColorModifier::apply(type, p, 1);
    EXPECT_EQ(p.color[0], glm::dvec4(1, 0, 0, 0.5));
}

// --- acceleration ---

TEST(AccelerationModifier, OverwritesTheForceWithMotionAndRadialTerms) {
    struct Row {
        std::string name;
        glm::dvec3 velocity;
        glm::dvec3 globalPosition;
        glm::dvec3 force;
    };
    const glm::dvec3 emitter(1, 1, 1);
    // At life 0: acceleration 2, radial acceleration 1 (towards the emitter).
    const std::vector<Row> rows = {
        {"moving, away from the emitter", {0, 0, 3}, {1, 4, 1}, {0, -1, 2}},
        {"at rest: no directional term", {0, 0, 0}, {1, 1, 3}, {0, 0, -1}},
        {"on the emitter: no radial term", {4, 0, 0}, {1, 1, 1}, {2, 0, 0}},
        {"at rest on the emitter", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}},
        // Squared lengths that underflow to 0 or the smallest subnormal: no direction, as at
        // rest, instead of an infinite reciprocal that turns the force into NaN.
        {"speed below what a length holds", {1e-170, 0, 0}, {1, 1, 3}, {0, 0, -1}},
        {"smallest subnormal speed", {4.9e-324, 4.9e-324, 0}, {1, 1, 3}, {0, 0, -1}},
        {"a small speed still has its direction", {0, 1e-150, 0}, {1, 1, 1}, {0, 2, 0}},
    };
    const ParticleType type = variedType(RotationMode::angle, false);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ParticleCollection particles = variedParticles(1);
        auto p = particles.writePtr(0);
        p.life[0] = 0.0;
        // In the first row the velocity's direction (0, 0, 1) times 2 gives the z part, and the
        // unit vector from the emitter, (0, 1, 0), times -1 gives the y part. The speed of 1e-150
        // squares to 1e-300, which a double still holds, so it gets the full acceleration of 2
        // like any faster particle.
        p.velocity[0] = row.velocity;
        p.globalPosition[0] = row.globalPosition;
        AccelerationModifier::apply(type, emitter, p, 1);
        EXPECT_EQ(p.force[0], row.force);
    }
}

// --- motion path ---

TEST(MotionPathModifier, SteersOnlyFromAForceOfOneTenth) {
    ParticleType type = variedType(RotationMode::angle, false);
    // NaN fails every comparison, so a guard that returns on "force < 0.1" would let it through
    // and spoil the particle's force. It has to count as no steering.
    for (double force : {0.0, 0.09, std::nan("")}) {
        SCOPED_TRACE(force);
        type.motionPathForce() = StaticProperty<double>(force);
        ParticleCollection particles = variedParticles(5);
        MotionPathModifier::apply(type, particles.writePtr(0), 5);
        EXPECT_TRUE(sameParticles(particles, variedParticles(5), 5));
    }
    // The limit itself steers, so the comparison includes 0.1.
    type.motionPathForce() = StaticProperty<double>(0.1);
    ParticleCollection particles = variedParticles(1);
    auto p = particles.writePtr(0);
    // The path is sampled 0.01 ahead, which from 0.99 lands on its last keyframe. The predicted
    // point gains 1 in x from the velocity of 10 and 1 in y from the force of 100. The result is
    // (0, 100, 0) + (0.2, 0.3, 0.5) - (10, 0, 0) = (-9.8, 100.3, 0.5), so the existing force is
    // kept and added to.
    p.life[0] = 0.99;
    p.position[0] = glm::dvec3(1, 1, 1);
    p.velocity[0] = glm::dvec3(10, 0, 0);
    p.force[0] = glm::dvec3(0, 100, 0);
    MotionPathModifier::apply(type, p, 1);
    // Predicted (1 + 1, 1 + 1, 1); the path's end (4, 5, 6) at life 0.99 + 0.01.
    expectNear(p.force[0], glm::dvec3(0, 100, 0) + (glm::dvec3(4, 5, 6) - glm::dvec3(2, 2, 1)) * 0.1 -
                               glm::dvec3(10, 0, 0));
}

// --- rotation ---

TEST(RotationModifier, AngleModeSetsAndVelocityModeAccumulates) {
    ParticleType type = variedType(RotationMode::angle, false);
    ParticleCollection particles = variedParticles(1);
    auto p = particles.writePtr(0);
    p.life[0] = 1.0;
    // A value that angle mode must discard; any trace of it in the result would show accumulation.
    p.rotation[0] = glm::dvec3(1000.0);
    p.initialRotation[0] = glm::dvec3(1, 2, 3);
    p.angularVelocity[0] = glm::dvec3(10, 20, 30);
    p.velocity[0] = glm::dvec3(0, 0, 2);
    RotationModifier::apply(type, 0.5, p, 1);
    // The curve's (90, 45, 10) plus the initial (1, 2, 3). Rotation by speed is 0 at life 1, and
    // the angular velocity plays no part in this mode.
    EXPECT_EQ(p.rotation[0], glm::dvec3(91, 47, 13));

    p.life[0] = 0.0;
    RotationModifier::apply(type, 0.5, p, 1);
    // The curve is 0 here and the speed is 2, so (1, 2, 3) * 2 is added to the initial rotation.
    // The step of 0.5 isn't applied, unlike in velocity mode.
    EXPECT_EQ(p.rotation[0], glm::dvec3(1 + 2, 2 + 4, 3 + 6));

    type.rotationMode(RotationMode::velocity);
    p.rotation[0] = glm::dvec3(5, 5, 5);
    RotationModifier::apply(type, 0.5, p, 1);
    // + (0 + angular) * 0.5 + bySpeed (1, 2, 3) * 2 * 0.5
    EXPECT_EQ(p.rotation[0], glm::dvec3(5 + 5 + 1, 5 + 10 + 2, 5 + 15 + 3));

    // A mode outside the two enumerators leaves the rotation as the previous call set it.
    type.rotationMode(static_cast<RotationMode>(7));
    RotationModifier::apply(type, 0.5, p, 1);
    EXPECT_EQ(p.rotation[0], glm::dvec3(11, 17, 23));
}

TEST(RotationModifier, AParticleAtRestGetsNoRotationBySpeed) {
    const ParticleType type = variedType(RotationMode::angle, false);
    ParticleCollection particles = variedParticles(1);
    auto p = particles.writePtr(0);
    p.life[0] = 0.0;
    p.velocity[0] = glm::dvec3(0.0);
    p.initialRotation[0] = glm::dvec3(7, 8, 9);
    RotationModifier::apply(type, 0.1, p, 1);
    // Rotation by speed is (1, 2, 3) at life 0, but a speed of 0 cancels it and just the initial
    // rotation remains.
    EXPECT_EQ(p.rotation[0], glm::dvec3(7, 8, 9));
}

// --- 2D coordinates ---

TEST(Coordinate2dModifier, FlattensOnlyIn2d) {
    ParticleCollection particles = variedParticles(3);
    // The flag is true for 3D, where the kernel changes nothing, and false for 2D.
    Coordinate2dModifier::apply(true, particles.writePtr(0), 3);
    EXPECT_TRUE(sameParticles(particles, variedParticles(3), 3));

    Coordinate2dModifier::apply(false, particles.writePtr(0), 3);
    const ParticleCollection before = variedParticles(3);
    const auto a = particles.readPtr(0);
    const auto b = before.readPtr(0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a.velocity[i], glm::dvec3(b.velocity[i].x, b.velocity[i].y, 0));
        EXPECT_EQ(a.force[i], glm::dvec3(b.force[i].x, b.force[i].y, 0));
        // Rotation keeps x and loses y and z, whereas velocity and force lose z alone. Positions
        // aren't flattened, so a particle keeps the depth it was born with.
        EXPECT_EQ(a.rotation[i], glm::dvec3(b.rotation[i].x, 0, 0));
        EXPECT_EQ(a.position[i], b.position[i]);
        EXPECT_EQ(a.globalPosition[i], b.globalPosition[i]);
    }
}

// --- integration ---

TEST(IntegrationModifier, SemiImplicitEulerWithTheUpdatedVelocity) {
    const glm::dvec3 emitter(10, 20, 30);
    for (bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "position-relative" : "absolute");
        const ParticleType type = variedType(RotationMode::angle, relative);
        ParticleCollection particles = variedParticles(1);
        auto p = particles.writePtr(0);
        p.position[0] = glm::dvec3(1, 2, 3);
        p.velocity[0] = glm::dvec3(1, 0, 0);
        p.force[0] = glm::dvec3(0, 4, 0);
        IntegrationModifier::apply(type, emitter, 0.5, p, 1);
        // The velocity comes first: (1, 0, 0) + (0, 4, 0) * 0.5. The position then moves by the
        // new velocity, 2 + 2 * 0.5 = 3 in y; the old one would have left y at 2. The emitter
        // position is added just to the global position, and just for a position-relative type.
        EXPECT_EQ(p.velocity[0], glm::dvec3(1, 2, 0));
        EXPECT_EQ(p.position[0], glm::dvec3(1.5, 3, 3));
        EXPECT_EQ(p.globalPosition[0], relative ? glm::dvec3(11.5, 23, 33) : glm::dvec3(1.5, 3, 3));
    }
}

TEST(IntegrationModifier, A2dParticleFlattenedFirstKeepsItsDepth) {
    const ParticleType type = variedType(RotationMode::angle, false);
    ParticleCollection particles = variedParticles(1);
    auto p = particles.writePtr(0);
    p.position[0] = glm::dvec3(0, 0, 5);
    p.velocity[0] = glm::dvec3(1, 2, 3);
    // Flattening has to run before integration. Otherwise the velocity's z of 3 would move the
    // particle by 0.3, along with whatever the z of its force adds.
    Coordinate2dModifier::apply(false, p, 1);
    IntegrationModifier::apply(type, glm::dvec3(0.0), 0.1, p, 1);
    EXPECT_EQ(p.position[0].z, 5.0);
}

// --- life ---

TEST(LifeModifier, AgesByTheStepOverTheLifespan) {
    ParticleCollection particles = variedParticles(2);
    auto p = particles.writePtr(0);
    p.life[0] = 0.995;
    p.lifespan[0] = 1.0;
    p.life[1] = 0.0;
    p.lifespan[1] = 4.0;
    LifeModifier::apply(0.01, p, 2);
    // Life is a fraction of the lifespan and isn't clamped, so it can pass 1. The second particle
    // lives four times as long and gains 0.01 / 4 = 0.0025.
    EXPECT_DOUBLE_EQ(p.life[0], 1.005);
    EXPECT_GT(p.life[0], 1.0);
    EXPECT_EQ(p.life[1], 0.0025);
}
