/*
 * Checks how a particle slot is filled at birth: the values written to its arrays and the random
 * draws behind them. The fixture holds the engine, instance, emitter, type and source; tests
 * adjust these, run the initializer and read the arrays back. Draw order is checked by replaying
 * it on a twin engine with the same seed. The engine state and the instance's grid index move on
 * between calls, so a test that calls twice must reset them or not depend on them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/common/GlmPrint.h"
#include "tests/engine/engine/EngineTestSupport.h"
#include "tests/engine/engine/VectorExpectations.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleType.h"
#include "engine/engine/EmissionShapes.h"
#include "engine/engine/ParticleInitialization.h"
#include "engine/engine/ParticleRuntimeInstance.h"
#include "engine/engine/Random.h"

using emberlume::AnimatedProperty;
using emberlume::EmissionShapes;
using emberlume::EmissionSource;
using emberlume::ParticleCollection;
using emberlume::ParticleEmitter;
using emberlume::ParticleRuntimeInstance;
using emberlume::ParticleType;
using emberlume::StaticProperty;
using emberlume::test::keyframed;
namespace rnd = emberlume::random;

namespace {

using emberlume::test::expectNear;

// One runtime instance and an engine; `initialize` fills slot 0 of it.
class ParticleInitializationTest : public ::testing::Test {
protected:
    ParticleInitializationTest() : instance(0, 0, 4) {
        instance.particles().add(1);
        // Zero spread takes the jitter out of the direction, so velocities can be compared with
        // plain vectors. The jitter draws are still made, so the draw counts hold with this
        // setting.
        emitter.spread() = AnimatedProperty<double>(0.0);
    }

    // The returned pointers refer to the instance's own arrays, so a later call overwrites what an
    // earlier result shows. Check one result before asking for the next.
    ParticleCollection::ReadPtr initialize(bool is3d, std::uint32_t id = 0, std::uint32_t parentId = 0xFFFFFFFFu) {
        emberlume::initializeParticle(rng, is3d, id, instance, instance.particles().writePtr(0), 0, parentId, emitter,
                                      type, source);
        return instance.particles().readPtr(0);
    }

    // Default-seeded for each test, since gtest builds a new fixture every time; a default-built
    // twin therefore starts level with it.
    std::mt19937 rng;
    ParticleRuntimeInstance instance;
    ParticleEmitter emitter;
    ParticleType type{3};
    EmissionSource source;
};


// --- the number and order of draws ---

TEST_F(ParticleInitializationTest, DrawsFourteenTimesIn2dAndSixteenIn3dBesidesTheShape) {
    struct Row {
        std::string name;
        bool is3d;
        int canonicalDraws;
    };
    // The 16 draws in 3D are lifespan 1, direction 3, speed 1, rotation 3, angular velocity 3,
    // size 1, opacity 1 and colour 3. They are made even where the variance is left at its
    // default.
    for (const Row& row : std::vector<Row>{{"2D", false, 14}, {"3D", true, 16}}) {
        SCOPED_TRACE(row.name);
        rng.seed(77);
        initialize(row.is3d);
        std::mt19937 twin(77);
        // A canonical draw takes two engine outputs, so the twin skips 28 in 2D and 32 in 3D.
        // Equal engines then prove the count, whatever values were drawn.
        twin.discard(2 * row.canonicalDraws);
        EXPECT_EQ(rng, twin);
    }
}

TEST_F(ParticleInitializationTest, EveryArrayFollowsTheDrawOrderIn3d) {
    type.lifespan() = AnimatedProperty<double>(2.0);
    type.lifespanVariance() = StaticProperty<double>(0.5);
    type.initialVelocity() = AnimatedProperty<double>(4.0);
    type.velocityVariance() = StaticProperty<double>(1.0);
    type.initialRotation() = AnimatedProperty<glm::dvec3>(glm::dvec3(10, 20, 30));
    type.rotationVariance() = StaticProperty<glm::dvec3>(glm::dvec3(1, 2, 3));
    type.angularVelocityVariance() = StaticProperty<glm::dvec3>(glm::dvec3(4, 5, 6));
    type.initialSize() = AnimatedProperty<double>(0.5);
    type.sizeVariance() = StaticProperty<double>(0.25);
    type.size() = AnimatedProperty<glm::dvec3>(glm::dvec3(1, 2, 3));
    type.initialOpacity() = AnimatedProperty<double>(0.75);
    type.opacityVariance() = StaticProperty<double>(0.125);
    // The fourth component, 9, must have no effect: the particle's w slot takes the start opacity
    // instead.
    type.colorVariance() = StaticProperty<glm::dvec4>(glm::dvec4(30, 0.2, 0.3, 9));
    type.color() = AnimatedProperty<glm::dvec4>(glm::dvec4(0.1, 0.2, 0.3, 0.4));
    type.opacity() = AnimatedProperty<double>(0.6);
    emitter.shape(ParticleEmitter::Shape::rectangle);
    emitter.direction() = AnimatedProperty<glm::dvec3>(glm::dvec3(10, 20, 30));
    // A spread of 40 moves each angle by up to 20 either way, so the x angle of 10 lands between
    // -10 and 30.
    emitter.spread() = AnimatedProperty<double>(40.0);
    source.emitterScale = glm::dvec3(2, 4, 1);
    source.emitterRotation = glm::dvec3(0, 0, 90);
    source.positionOffset = glm::dvec3(5, 6, 7);

    const auto p = initialize(true, 42, 9);

    std::mt19937 twin;
    // Maps a draw to an offset between -v and v: 0.75 with v = 0.5 gives 0.75 * 1 - 0.5 = 0.25.
    // Each call advances `twin`, so the order of the statements below is the draw order.
    auto V = [&](double v) { return rnd::canonical(twin) * (v + v) - v; };
    const double lifespan = 2.0 + V(0.5);
    // The shape point draws y before x. Both are halved afterwards, so y from -4 to 4 becomes -2
    // to 2 for an emitter scale of 4.
    const double y = rnd::uniform(twin, -4, 4);
    const double x = rnd::uniform(twin, -2, 2);
    const glm::dvec3 point = EmissionShapes::rotate3d(glm::dvec3(x * 0.5, y * 0.5, 0), source.emitterRotation);
    // These angles are drawn x, z, y, while the vectors further down go z, y, x. Separate
    // assignments fix the order; the language leaves the evaluation order of constructor arguments
    // open.
    glm::dvec3 jitter;
    jitter.x = 10 + (rnd::canonical(twin) - 0.5) * 40;
    jitter.z = 30 + (rnd::canonical(twin) - 0.5) * 40;
    jitter.y = 20 + (rnd::canonical(twin) - 0.5) * 40;
    const glm::dvec3 direction =
        EmissionShapes::rotate3d(EmissionShapes::rotate3d(glm::dvec3(0, 1, 0), jitter), source.emitterRotation);
    const double speed = V(1.0) + 4.0;
    glm::dvec3 rotation;
    rotation.z = V(3);
    rotation.y = V(2);
    rotation.x = V(1);
    glm::dvec3 angular;
    angular.z = V(6);
    angular.y = V(5);
    angular.x = V(4);
    const double initialSize = 0.5 + V(0.25);
    const double opacity = 0.75 + V(0.125);
    glm::dvec3 colorOffset;
    colorOffset.z = V(0.3);
    colorOffset.y = V(0.2);
    colorOffset.x = V(30);

    EXPECT_EQ(rng, twin);
    EXPECT_EQ(p.id[0], 42u);
    EXPECT_EQ(p.parentId[0], 9u);
    EXPECT_EQ(p.life[0], 0.0);
    EXPECT_DOUBLE_EQ(p.lifespan[0], lifespan);
    expectNear(p.position[0], point + source.positionOffset);
    expectNear(p.globalPosition[0], point + source.positionOffset);
    expectNear(p.velocity[0], direction * speed);
    EXPECT_EQ(p.force[0], glm::dvec3(0.0));
    expectNear(p.initialRotation[0], glm::dvec3(10, 20, 30) + rotation);
    expectNear(p.rotation[0], p.initialRotation[0]);
    expectNear(p.angularVelocity[0], angular);
    EXPECT_DOUBLE_EQ(p.initialSize[0], initialSize);
    expectNear(p.size[0], glm::dvec3(1, 2, 3) * initialSize);
    expectNear(glm::dvec3(p.colorVariance[0]), colorOffset);
    EXPECT_DOUBLE_EQ(p.colorVariance[0].w, opacity);
    // Alpha is the 0.6 of the opacity property, not the 0.4 of the colour property. The random
    // offsets stay in `colorVariance` and are not mixed in here.
    EXPECT_EQ(p.color[0], glm::dvec4(0.1, 0.2, 0.3, 0.6));
}

// Alternating the calls between two instances would expose state shared outside engine and
// instance, as each call would disturb the other's sequence. The comparison allows no tolerance.
TEST_F(ParticleInitializationTest, TwoEnginesSeededAlikeGiveBitIdenticalParticles) {
    type.lifespanVariance() = StaticProperty<double>(0.5);
    type.rotationVariance() = StaticProperty<glm::dvec3>(glm::dvec3(1, 2, 3));
    emitter.shape(ParticleEmitter::Shape::cylinder);
    emitter.spread() = AnimatedProperty<double>(90.0);
    ParticleRuntimeInstance other(0, 0, 4);
    other.particles().add(4);
    // The fixture already added one particle; three more make the four slots that `k` runs over.
    instance.particles().add(3);
    std::mt19937 otherRng(123);
    rng.seed(123);
    for (std::uint32_t k = 0; k < 4; ++k) {
        emberlume::initializeParticle(rng, true, k, instance, instance.particles().writePtr(0), k, 0, emitter, type,
                                      source);
        emberlume::initializeParticle(otherRng, true, k, other, other.particles().writePtr(0), k, 0, emitter, type,
                                      source);
    }
    const auto a = instance.particles().readPtr(0);
    const auto b = other.particles().readPtr(0);
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(a.position[k], b.position[k]);
        EXPECT_EQ(a.velocity[k], b.velocity[k]);
        EXPECT_EQ(a.lifespan[k], b.lifespan[k]);
        EXPECT_EQ(a.rotation[k], b.rotation[k]);
    }
}

// --- lifespan and sampling ---

TEST_F(ParticleInitializationTest, ALifespanOfZeroBecomesOneMicrosecond) {
    type.lifespan() = AnimatedProperty<double>(0.0);
    EXPECT_EQ(initialize(true).lifespan[0], 1e-6);
    // The floor catches negative lifespans too, so -3 ends at the same 1e-6 as 0.
    type.lifespan() = AnimatedProperty<double>(-3.0);
    EXPECT_EQ(initialize(true).lifespan[0], 1e-6);
}

TEST_F(ParticleInitializationTest, EmitterLifeOutsideTheUnitIntervalSamplesTheEnds) {
    // The lifespan rises from 1 to 3 over the emitter's life, so the result tells which point was
    // sampled. NaN has no place on that line and must land on the first key.
    type.lifespan() = keyframed<double>({{0.0, 1.0}, {1.0, 3.0}});
    struct Row {
        std::string name;
        double life;
        double lifespan;
    };
    for (const Row& row : std::vector<Row>{{"before", -5.0, 1.0}, {"after", 7.0, 3.0}, {"NaN", std::nan(""), 1.0}}) {
        SCOPED_TRACE(row.name);
        source.emitterLife = row.life;
        EXPECT_DOUBLE_EQ(initialize(true).lifespan[0], row.lifespan);
    }
}

// --- position ---

TEST_F(ParticleInitializationTest, PositionRelativeTypesAddTheEmitterPositionOnlyToTheGlobalPosition) {
    source.emitterPosition = glm::dvec3(10, 20, 30);
    source.positionOffset = glm::dvec3(1, 2, 3);
    type.positionRelative(true);
    auto p = initialize(true);
    EXPECT_EQ(p.position[0], glm::dvec3(1, 2, 3));
    EXPECT_EQ(p.globalPosition[0], glm::dvec3(11, 22, 33));
    type.positionRelative(false);
    // With the flag off, the emitter position still set in the source is ignored, and the global
    // position falls from (11, 22, 33) to the bare offset.
    p = initialize(true);
    EXPECT_EQ(p.globalPosition[0], glm::dvec3(1, 2, 3));
}

TEST_F(ParticleInitializationTest, In2dTheShapePointLosesItsDepth) {
    emitter.shape(ParticleEmitter::Shape::cuboid);
    emitter.distribution(ParticleEmitter::Distribution::grid_ordered);
    emitter.gridSize(2, 2, 2);
    source.emitterScale = glm::dvec3(2.0);
    // Index 7 is the last of the 2 * 2 * 2 cells, the corner (1, 1, 1) at a scale of 2. Using it
    // wraps the index back to 0.
    instance.emitterGridIndex() = 7;
    const auto p = initialize(false);
    EXPECT_EQ(p.position[0], glm::dvec3(1, 1, 0));
    EXPECT_EQ(instance.emitterGridIndex(), 0u);
}

// --- direction and speed ---

TEST_F(ParticleInitializationTest, DirectionModes) {
    struct Row {
        std::string name;
        bool is3d;
        ParticleEmitter::DirectionMode mode;
        ParticleEmitter::Shape shape;
        glm::dvec3 sourceVelocity;
        glm::dvec3 direction;
    };
    using Mode = ParticleEmitter::DirectionMode;
    using Shape = ParticleEmitter::Shape;
    // In 3D, up turns onto (0, 0, 1), which the emitter's turn about z leaves alone; the fallback
    // for a zero vector ends there too. Inherited directions are not turned, so (2, 0, 0) stays on
    // x. In 2D, fixed turns up by the emitter's 90 degrees onto (-1, 0, 0), while the fallback
    // stays at (0, 1, 0).
    const std::vector<Row> rows = {
        // The emitter turns 90 degrees about z (x angle) and its direction property 90 about x (z angle).
        {"3D fixed turns by direction, then by the emitter", true, Mode::fixed, Shape::point, {}, {0, 0, 1}},
        {"3D outwards from the origin falls back to up", true, Mode::outwards, Shape::point, {}, {0, 0, 1}},
        {"3D inherit follows the source", true, Mode::inherit, Shape::point, {2, 0, 0}, {1, 0, 0}},
        {"3D inherit_inverse opposes it", true, Mode::inherit_inverse, Shape::point, {2, 0, 0}, {-1, 0, 0}},
        {"3D inherit at rest falls back to up", true, Mode::inherit, Shape::point, {}, {0, 0, 1}},
        {"3D inherit_inverse at rest is not negated", true, Mode::inherit_inverse, Shape::point, {}, {0, 0, 1}},
        {"unknown modes act as fixed", true, static_cast<Mode>(9), Shape::point, {}, {0, 0, 1}},
        {"2D fixed adds the emitter angle", false, Mode::fixed, Shape::point, {}, {-1, 0, 0}},
        {"2D outwards from the origin turns up", false, Mode::outwards, Shape::point, {}, {0, 1, 0}},
        {"2D inherit turns the source direction", false, Mode::inherit, Shape::point, {3, 4, 0}, {0.6, 0.8, 0}},
        {"2D inherit normalises by the 3D length", false, Mode::inherit, Shape::point, {1, 0, 5}, {1 / std::sqrt(26.0), 0, 0}},
        {"2D inherit_inverse", false, Mode::inherit_inverse, Shape::point, {0, -3, 0}, {0, 1, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emitter.directionMode(row.mode);
        emitter.shape(row.shape);
        emitter.direction() = AnimatedProperty<glm::dvec3>(row.is3d ? glm::dvec3(0, 0, 90) : glm::dvec3(0.0));
        source.emitterRotation = glm::dvec3(90, 0, 0);
        source.sourceVelocity = row.sourceVelocity;
        // At speed 1 the velocity equals the direction.
        type.initialVelocity() = AnimatedProperty<double>(1.0);
        expectNear(initialize(row.is3d).velocity[0], row.direction);
    }
}

TEST_F(ParticleInitializationTest, OutwardsAndInwardsFollowTheRotatedShapePoint) {
    emitter.shape(ParticleEmitter::Shape::line);
    emitter.distribution(ParticleEmitter::Distribution::grid_ordered);
    emitter.gridSize(2, 2, 2);
    source.emitterScale = glm::dvec3(2.0);
    // The line's first cell is (0, -1, 0); the emitter turns it onto (1, 0, 0).
    source.emitterRotation = glm::dvec3(90, 0, 0);
    emitter.directionMode(ParticleEmitter::DirectionMode::outwards);
    expectNear(initialize(true).velocity[0], glm::dvec3(1, 0, 0));
    // The first call moved the grid index on. Back at 0, the second call gets the same cell, so
    // the sign change comes from the mode.
    instance.emitterGridIndex() = 0;
    emitter.directionMode(ParticleEmitter::DirectionMode::inwards);
    expectNear(initialize(false).velocity[0], glm::dvec3(-1, 0, 0));
}

TEST_F(ParticleInitializationTest, InheritedVelocityBlendsTheSpeedsNotTheDirection) {
    struct Row {
        std::string name;
        double inherited;
        double speed;
    };
    // The source moves along z with length 10, yet the particle still flies along y. For the half
    // row the speed is 4 + 0.5 * (10 - 4) = 7.
    source.sourceVelocity = glm::dvec3(0, 0, 10);
    type.initialVelocity() = AnimatedProperty<double>(4.0);
    for (const Row& row : std::vector<Row>{{"initial only", 0.0, 4.0}, {"source only", 1.0, 10.0}, {"half", 0.5, 7.0}}) {
        SCOPED_TRACE(row.name);
        type.inheritedVelocity() = AnimatedProperty<double>(row.inherited);
        expectNear(initialize(true).velocity[0], glm::dvec3(0, row.speed, 0));
    }
}

}
