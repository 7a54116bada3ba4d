/*
 * Compares the particle pipeline with the same modifier stages applied by hand and expects equal
 * arrays. The fixture builds an effect with one emitter and one type and prepares the pipeline;
 * the tests then run it on one set of particles and the stages on an identical second set. Stages
 * change the arrays in place and later ones build on earlier results, so their order is part of
 * what is compared. Each test runs for a 2D and a 3D effect.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/engine/EngineTestSupport.h"
#include "engine/effect/AttractionField.h"
#include "engine/effect/Effect.h"
#include "engine/effect/LineCollider.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleType.h"
#include "engine/effect/PlaneCollider.h"
#include "engine/engine/ParticleModifierPipeline.h"

using namespace emberlume;
using emberlume::test::keyframed;
using emberlume::test::sameParticles;
using emberlume::test::variedParticles;

namespace {

// An emitter away from the origin and a type whose properties all vary over life, so that a
// stage run out of order or at the wrong place shows in the arrays.
class ParticleModifierPipelineTest : public ::testing::TestWithParam<bool> {
protected:
    // `prepare` comes last, once the type and the emitter are complete. A test that adds nodes
    // later has to prepare again.
    ParticleModifierPipelineTest() : effect(GetParam()) {
        ParticleType& type = effect.particleTypes().add();
        type.size() = keyframed<glm::dvec3>({{0.0, glm::dvec3(1, 2, 3)}, {1.0, glm::dvec3(3, 2, 1)}});
        type.stretch() = AnimatedProperty<glm::dvec3>(glm::dvec3(0.1, 0.2, 0.3));
        type.color() = keyframed<glm::dvec4>({{0.0, glm::dvec4(1, 0.5, 0, 1)}, {1.0, glm::dvec4(0, 0.2, 1, 0.5)}});
        type.acceleration() = keyframed<double>({{0.0, 2.0}, {1.0, -1.0}});
        type.radialAcceleration() = AnimatedProperty<double>(1.5);
        type.motionPath() = keyframed<glm::dvec3>({{0.0, glm::dvec3(0.0)}, {1.0, glm::dvec3(4, 5, 6)}});
        type.motionPathForce() = StaticProperty<double>(0.5);
        type.rotation() = keyframed<glm::dvec3>({{0.0, glm::dvec3(0.0)}, {1.0, glm::dvec3(90, 45, 10)}});
        type.rotationBySpeed() = AnimatedProperty<glm::dvec3>(glm::dvec3(1, 2, 3));
        type.rotationMode(RotationMode::velocity);
        type.positionRelative(true);
        auto& emitter = effect.sceneGraph().add<ParticleEmitter>(emberlume::id_t());
        emitter.position() = AnimatedProperty<glm::dvec3>(glm::dvec3(3, -2, 1));
        emitter.particleTypes({type.id()});
        pipeline.prepare(effect, context);
    }

    const ParticleType& type() const { return effect.particleTypes().at(0); }

    Effect effect;
    ParticleModifierPipeline pipeline;
    // The second value, 0.02, must equal the `dt` given to the hand-run stages, or rotation,
    // integration and life would differ.
    RuntimeContext context{0.5, 0.02};
    ParticleRuntimeId id{0, 0};
};


TEST_P(ParticleModifierPipelineTest, RunsTheStagesInTheirOrderWithTheStepsTime) {
    ParticleCollection piped = variedParticles(64);
    pipeline.run(&effect, context, id, piped.writePtr(0), 64);

    // The same stages one by one: 2D flattening before integration and life.
    ParticleCollection staged = variedParticles(64);
    // Force and collision stages are left out of this sequence because the scene holds no field
    // and no collider for them to apply.
    auto p = staged.writePtr(0);
    const glm::dvec3 emitter(3, -2, 1);
    const double dt = 0.02;
    SizeModifier::apply(type(), p, 64);
    ColorModifier::apply(type(), p, 64);
    AccelerationModifier::apply(type(), emitter, p, 64);
    MotionPathModifier::apply(type(), p, 64);
    RotationModifier::apply(type(), dt, p, 64);
    Coordinate2dModifier::apply(effect.is3d(), p, 64);
    IntegrationModifier::apply(type(), emitter, dt, p, 64);
    LifeModifier::apply(dt, p, 64);
    EXPECT_TRUE(sameParticles(piped, staged, 64));
}

TEST_P(ParticleModifierPipelineTest, EachStageRunsThroughTheModifierInterfaceAlike) {
    ParticleCollection piped = variedParticles(16);
    pipeline.run(&effect, context, id, piped.writePtr(0), 16);
    ParticleCollection staged = variedParticles(16);
    // Base-class pointers exercise the virtual `prepare` and `run` instead of the static `apply`
    // calls above. Force and collision are in this list, and without fields or colliders they must
    // leave the particles unchanged.
    std::vector<std::unique_ptr<ParticleModifier>> stages;
    stages.push_back(std::make_unique<SizeModifier>());
    stages.push_back(std::make_unique<ColorModifier>());
    stages.push_back(std::make_unique<AccelerationModifier>());
    stages.push_back(std::make_unique<ForceModifier>());
    stages.push_back(std::make_unique<CollisionModifier>());
    stages.push_back(std::make_unique<MotionPathModifier>());
    stages.push_back(std::make_unique<RotationModifier>());
    stages.push_back(std::make_unique<Coordinate2dModifier>());
    stages.push_back(std::make_unique<IntegrationModifier>());
    stages.push_back(std::make_unique<LifeModifier>());
    for (const auto& stage : stages) {
        stage->prepare(effect, context);
        stage->run(&effect, context, id, staged.writePtr(0), 16);
    }
    EXPECT_TRUE(sameParticles(piped, staged, 16));
}

TEST_P(ParticleModifierPipelineTest, ChunksGiveTheSameArraysAsOneCall) {
    ParticleCollection whole = variedParticles(200);
    ParticleCollection chunked = variedParticles(200);
    pipeline.run(&effect, context, id, whole.writePtr(0), 200);
    pipeline.run(&effect, context, id, chunked.writePtr(0), 100);
    // Index 0 of this call is particle 100 of the collection. A stage that relied on the index
    // within the call, or carried values over from the previous one, would make the second half
    // differ.
    pipeline.run(&effect, context, id, chunked.writePtr(100), 100);
    EXPECT_TRUE(sameParticles(whole, chunked, 200));
}

TEST_P(ParticleModifierPipelineTest, NoParticlesChangeNothingAndAMissingTypeEndsItsParticles) {
    ParticleCollection particles = variedParticles(8);
    // With a count of zero even `life` stays put, although the step is 0.02.
    pipeline.run(&effect, context, id, particles.writePtr(0), 0);
    EXPECT_TRUE(sameParticles(particles, variedParticles(8), 8));

    // A type the effect no longer holds: its particles end, nothing else of them changes.
    pipeline.run(&effect, context, ParticleRuntimeId(0, 9), particles.writePtr(0), 8);
    ParticleCollection expected = variedParticles(8);
    for (std::uint32_t i = 0; i < 8; ++i) {
        // `life` is set to the constant, not advanced by the step. All other arrays keep their
        // starting values, so no stage may have touched them.
        expected.writePtr(0).life[i] = ParticleModifierPipeline::endedLife;
    }
    EXPECT_TRUE(sameParticles(particles, expected, 8));
    // The fixture's keyframes span a life from 0 to 1, so a value above 1 lies past the end.
    EXPECT_GT(ParticleModifierPipeline::endedLife, 1.0);
}

// The stage order with a force field and a collider present, so that moving the force or the
// collision stage (both read and write velocity and force) shows in the arrays.
TEST_P(ParticleModifierPipelineTest, ForcesAndCollisionsRunBetweenAccelerationAndMotionPaths) {
    auto& field = effect.sceneGraph().add<AttractionField>(emberlume::id_t());
    field.infinite(true);
    field.scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(6.0));
    if (effect.is3d()) {
        effect.sceneGraph().add<PlaneCollider>(emberlume::id_t()).scale() =
            AnimatedProperty<glm::dvec3>(glm::dvec3(6.0));
    } else {
        auto& line = effect.sceneGraph().add<LineCollider>(emberlume::id_t());
        line.points() = {glm::dvec3(-3, -0.5, 0), glm::dvec3(3, 0.5, 0), glm::dvec3(3, -3, 0)};
    }
    // The constructor prepared the pipeline before the field and the collider existed, so it is
    // prepared again with the full scene.
    pipeline.prepare(effect, context);
    ParticleCollection piped = variedParticles(64);
    pipeline.run(&effect, context, id, piped.writePtr(0), 64);

    const glm::dvec3 emitter(3, -2, 1);
    const double dt = 0.02;
    // These two stages are applied through objects, not static calls, and need their own `prepare`
    // once the scene is complete.
    ForceModifier force;
    CollisionModifier collision;
    force.prepare(effect, context);
    collision.prepare(effect, context);
    // Builds the expected arrays in one of two orders. With false, force and collision follow
    // acceleration, as in the pipeline; with true they act only after integration. Each call
    // starts from fresh particles, so the two results stay independent.
    auto staged = [&](bool forcesAfterIntegration) {
        ParticleCollection particles = variedParticles(64);
        auto p = particles.writePtr(0);
        SizeModifier::apply(type(), p, 64);
        ColorModifier::apply(type(), p, 64);
        AccelerationModifier::apply(type(), emitter, p, 64);
        if (!forcesAfterIntegration) {
            force.apply(effect, context, type(), p, 64);
            collision.apply(context, type(), p, 64);
        }
        MotionPathModifier::apply(type(), p, 64);
        RotationModifier::apply(type(), dt, p, 64);
        Coordinate2dModifier::apply(effect.is3d(), p, 64);
        IntegrationModifier::apply(type(), emitter, dt, p, 64);
        if (forcesAfterIntegration) {
            force.apply(effect, context, type(), p, 64);
            collision.apply(context, type(), p, 64);
        }
        LifeModifier::apply(dt, p, 64);
        return particles;
    };
    EXPECT_TRUE(sameParticles(piped, staged(false), 64));
    // Control for the check above: if field and collider had no effect, both orders would agree
    // and the first comparison would say nothing about their place.
    EXPECT_FALSE(sameParticles(piped, staged(true), 64)) << "the fields leave the particles unchanged";
}

// The lambda turns false into the suffix Effect2d and true into Effect3d; gtest needs these
// suffixes to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Dimensions, ParticleModifierPipelineTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Effect3d" : "Effect2d"; });

}
