/*
 * Runs a whole effect through the single-threaded engine and compares the particles with stored
 * results. The effect is built from three particle types and four emitters that together use many
 * of the engine's features, in a 3D and a 2D variant. A run seeds the engine, advances it by fixed
 * steps and reduces the particles to a hash and a count. The last test runs the same effect twice,
 * which separates a changed simulation from one that does not repeat.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/engine/engine/EngineTestSupport.h"
#include "engine/effect/Effect.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleType.h"
#include "engine/engine/SingleThreadedEffectEngine.h"

using namespace emberlume;
using emberlume::test::keyframed;

namespace {

// Builds the type with the most settings: curves over time, variances that draw on the random
// numbers, accelerations and rotation along the velocity. It returns the id and not the reference,
// which would not survive the adding of further types. Changing any value here changes the stored
// results.
emberlume::id_t addSparkType(Effect& effect) {
    ParticleType& type = effect.particleTypes().add();
    type.count() = keyframed<double>({{0.0, 60.0}, {1.0, 180.0}});
    type.lifespan() = AnimatedProperty<double>(1.5);
    type.lifespanVariance() = StaticProperty<double>(0.3);
    type.initialVelocity() = keyframed<double>({{0.0, 2.0}, {1.0, 4.0}});
    type.velocityVariance() = StaticProperty<double>(0.5);
    type.inheritedVelocity() = AnimatedProperty<double>(0.25);
    type.size() = keyframed<glm::dvec3>({{0.0, glm::dvec3(0.2)}, {1.0, glm::dvec3(0.05, 0.1, 0.2)}});
    type.sizeVariance() = StaticProperty<double>(0.05);
    type.stretch() = AnimatedProperty<glm::dvec3>(glm::dvec3(0.1, 0.0, 0.0));
    type.color() = keyframed<glm::dvec4>({{0.0, glm::dvec4(1, 0.6, 0.1, 1)}, {1.0, glm::dvec4(0.4, 0.1, 0.8, 0.3)}});
    type.colorVariance() = StaticProperty<glm::dvec4>(glm::dvec4(20, 0.1, 0.1, 0));
    type.opacityVariance() = StaticProperty<double>(0.2);
    type.acceleration() = AnimatedProperty<double>(-0.5);
    type.radialAcceleration() = keyframed<double>({{0.0, 0.0}, {1.0, 1.0}});
    type.rotationMode(RotationMode::velocity);
    type.rotation() = AnimatedProperty<glm::dvec3>(glm::dvec3(10, 20, 30));
    type.angularVelocityVariance() = StaticProperty<glm::dvec3>(glm::dvec3(90, 45, 10));
    type.rotationVariance() = StaticProperty<glm::dvec3>(glm::dvec3(180, 0, 30));
    return type.id();
}

// Four emitters over three types: a moving continuous emitter, a secondary emitter bursting
// from dying sparks along a motion path, an ordered grid bursting at every lifetime start
// and a moving emitter whose particles inherit its motion.
Effect goldenEffect(bool is3d, ParticleEmitter::Shape continuousShape, ParticleEmitter::Shape inheritShape) {
    Effect effect(is3d);
    // Adding a type may move the others, so they are held by id.
    const emberlume::id_t spark = addSparkType(effect);

    ParticleType& ember = effect.particleTypes().add();
    // The id is taken while the reference is still good, as adding the ring type below may move
    // this one.
    const emberlume::id_t emberId = ember.id();
    // The parent type must be the one the fountain emits, since the secondary emitter below bursts
    // when particles of that type die.
    ember.parent(spark);
    ember.count() = AnimatedProperty<double>(2.0);
    ember.lifespan() = AnimatedProperty<double>(0.5);
    ember.motionPathForce() = StaticProperty<double>(0.5);
    ember.motionPath() = keyframed<glm::dvec3>({{0.0, glm::dvec3(0.0)}, {1.0, glm::dvec3(0, 2, 1)}});

    ParticleType& ring = effect.particleTypes().add();
    const emberlume::id_t ringId = ring.id();
    ring.count() = AnimatedProperty<double>(30.0);
    ring.positionRelative(true);
    ring.rotationBySpeed() = AnimatedProperty<glm::dvec3>(glm::dvec3(5, 0, 0));
    ring.opacity() = keyframed<double>({{0.0, 1.0}, {1.0, 0.0}});

    SceneGraph& scene = effect.sceneGraph();
    // The order in which the emitters are added matters: runGolden names them by the ids 0 to 3,
    // in the order fountain, embers, grid, trail.
    auto& fountain = scene.add<ParticleEmitter>(emberlume::id_t());
    fountain.particleTypes({spark});
    fountain.shape(continuousShape);
    fountain.distribution(ParticleEmitter::Distribution::hole);
    fountain.duration(2.0);
    fountain.position() = keyframed<glm::dvec3>({{0.0, glm::dvec3(-1, 0, 0)}, {1.0, glm::dvec3(1, 0.5, 0)}});
    fountain.rotation() = keyframed<glm::dvec3>({{0.0, glm::dvec3(0.0)}, {1.0, glm::dvec3(90, 30, 15)}});
    fountain.scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(0.5, 0.25, 0.75));
    fountain.spread() = AnimatedProperty<double>(30.0);
    fountain.direction() = AnimatedProperty<glm::dvec3>(glm::dvec3(10, 0, 20));

    auto& embers = scene.add<ParticleEmitter>(emberlume::id_t());
    embers.particleTypes({emberId});
    // Not being primary, this emitter depends on the particles of its parent, the fountain, and
    // burst_end ties its bursts to the end of their lives.
    embers.primary(false);
    embers.emissionMode(ParticleEmitter::EmissionMode::burst_end);
    embers.parent(fountain.id());

    auto& grid = scene.add<ParticleEmitter>(emberlume::id_t());
    grid.particleTypes({ringId});
    grid.shape(is3d ? ParticleEmitter::Shape::ellipsoid : ParticleEmitter::Shape::ellipse);
    grid.distribution(ParticleEmitter::Distribution::grid_ordered);
    grid.gridOrder(ParticleEmitter::GridOrder::z_x_y);
    // The grid has 3 * 4 * 5 = 60 cells while the ring type has a count of 30, so the chosen grid
    // order decides which cells a burst reaches first.
    grid.gridSize(3, 4, 5);
    grid.emissionMode(ParticleEmitter::EmissionMode::burst_start);
    // With a duration of 0.5 the emitter starts anew several times in the run of four seconds, so
    // the burst at the start is repeated.
    grid.duration(0.5);
    grid.directionMode(ParticleEmitter::DirectionMode::outwards);

    auto& trail = scene.add<ParticleEmitter>(emberlume::id_t());
    // Two types in one emitter give two groups of particles, which is why emitter 3 appears twice
    // in the list of pairs in runGolden.
    trail.particleTypes({spark, ringId});
    trail.shape(inheritShape);
    trail.distribution(ParticleEmitter::Distribution::center);
    trail.emissionMode(ParticleEmitter::EmissionMode::continuous);
    trail.directionMode(ParticleEmitter::DirectionMode::inherit);
    // The path ends where it began, so the emitter does not jump when its lifetime starts over.
    // The inherited direction needs this movement.
    trail.position() = keyframed<glm::dvec3>({{0.0, glm::dvec3(0, -2, 0)}, {0.5, glm::dvec3(2, 0, 1)}, {1.0, glm::dvec3(0, -2, 0)}});
    return effect;
}

struct GoldenRun {
    std::uint64_t hash;
    std::uint32_t particles;
};

// The result depends on the seed, the particle limit of 2000, the step length and the number of
// steps. Changing one of them calls for new expected values.
GoldenRun runGolden(const Effect& effect) {
    SingleThreadedEffectEngine engine(effect, 2000);
    engine.seed(20240613);
    // 240 steps of 1/60 make four seconds, twice the fountain's duration of 2, so the run also
    // covers an emitter starting its lifetime again.
    for (int step = 0; step < 240; ++step) {
        engine.advance(1.0 / 60.0);
    }
    // Each pair is an emitter id and a type id, and together they name every combination the
    // effect can emit. A new emitter or type needs its pair here, or its particles stay out of the
    // hash.
    const std::vector<ParticleRuntimeId> pairs = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {3, 2}};
    return {test::hashParticles(engine, pairs), engine.particleCount()};
}

}

// The expected values were computed once from this code and reviewed; a change means that the
// simulation of stored effects changes for every user.
TEST(EffectEngineGoldenRun, A3dEffectGivesTheReviewedParticles) {
    const GoldenRun run = runGolden(goldenEffect(true, ParticleEmitter::Shape::cuboid, ParticleEmitter::Shape::cylinder));
    // The count is checked apart from the hash, so a failure shows whether the number of particles
    // changed or only their values.
    EXPECT_EQ(run.particles, 684u);
    EXPECT_EQ(run.hash, 0x410684c46641bbf5ull);
}

TEST(EffectEngineGoldenRun, A2dEffectGivesTheReviewedParticles) {
    // The 2D variant replaces the solid shapes with flat ones, and goldenEffect picks an ellipse
    // for the grid in the same way.
    const GoldenRun run = runGolden(goldenEffect(false, ParticleEmitter::Shape::rectangle, ParticleEmitter::Shape::line));
    EXPECT_EQ(run.particles, 696u);
    EXPECT_EQ(run.hash, 0x45effa540798bda8ull);
}

TEST(EffectEngineGoldenRun, RunsAgainAlikeInOneProcess) {
    const Effect effect = goldenEffect(true, ParticleEmitter::Shape::cuboid, ParticleEmitter::Shape::cylinder);
    const GoldenRun first = runGolden(effect);
    // Each run creates its own engine with the same seed, so a difference would mean that state
    // outside the engine, or left in the effect, affects the simulation.
    const GoldenRun second = runGolden(effect);
    EXPECT_EQ(first.hash, second.hash);
    // Two runs without particles would also have equal hashes, so the test requires that there are
    // some.
    EXPECT_GT(first.particles, 0u);
}
