/*
 * Checks the forces and velocity changes that a ForceModifier writes into particles, mostly
 * against values worked out by hand. The fixtures hold an effect with one particle type; a test
 * adds fields to its scene, calls prepare to snapshot the active ones for a time, and calls run to
 * apply the snapshot to a range of particles. Fields of one kind are applied together, and vector
 * fields act before drag, which reads the velocity they leave. The tests for acceleration and
 * noise passes recompute each particle through the one-point sampling functions and demand
 * identical bits. The last tests feed in NaN, infinite and flattened input.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <glm/gtx/euler_angles.hpp>

#include "tests/engine/engine/EngineTestSupport.h"
#include "tests/engine/engine/VectorExpectations.h"
#include "engine/common/Transform.h"
#include "engine/effect/Effect.h"
#include "engine/effect/ParticleType.h"
#include "engine/engine/CurveReader.h"
#include "engine/engine/ForceModifier.h"
#include "engine/engine/Noise.h"

using namespace emberlume;
using emberlume::test::keyframed;
using emberlume::test::sameParticles;
using emberlume::test::variedParticles;

namespace {

using emberlume::test::expectNear;
using emberlume::test::tolerance;

// Particles at the given positions with life 0.5, unit size and neither velocity nor force.
ParticleCollection particlesAt(const std::vector<glm::dvec3>& positions, const glm::dvec3& velocity = glm::dvec3(0.0)) {
    const auto n = static_cast<std::uint32_t>(positions.size());
    ParticleCollection particles(n);
    particles.add(n);
    ParticleCollection::WritePtr p = particles.writePtr(0);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Midway through life, so a type's animated weight is read at 0.5 unless a test sets
        // another life.
        p.life[i] = 0.5;
        // Both positions get the same value, as for particles whose emitter adds no transform of
        // its own.
        p.globalPosition[i] = positions[i];
        p.position[i] = positions[i];
        p.velocity[i] = velocity;
        p.size[i] = glm::dvec3(1.0);
    }
    return particles;
}

// The x angle goes in as the roll about the z axis, y as the yaw about y, and z as the pitch about
// x. That is why an x angle turns a vector within the xy plane: (90, 0, 0) takes up, (0, 1, 0), to
// (-1, 0, 0).
glm::dmat4 yawPitchRollDegrees(const glm::dvec3& rotation) {
    const double k = Transform::degreesToRadians;
    return glm::yawPitchRoll(rotation.y * k, rotation.z * k, rotation.x * k);
}

// GoogleTest constructs a new fixture for each test, so fields, triggers and snapshots do not leak
// from one test into the next. The type is remembered by id and looked up again through type().
class ForceModifierTest : public ::testing::Test {
protected:
    explicit ForceModifierTest(bool is3d = false) : effect(is3d) {
        ParticleType& type = effect.particleTypes().add();
        typeId = type.id();
    }

    // Adds a field with constant position, scale and strength, and returns the node in the scene
    // so a test can go on configuring it. Since the scale is the full extent of the box, a scale
    // of 2 at the origin reaches from -1 to 1.
    template <typename Field>
    Field& addField(const glm::dvec3& position, const glm::dvec3& scale, double strength = 1.0) {
        Field& field = effect.sceneGraph().add<Field>(emberlume::id_t());
        field.position() = AnimatedProperty<glm::dvec3>(position);
        field.scale() = AnimatedProperty<glm::dvec3>(scale);
        field.strength() = AnimatedProperty<double>(strength);
        return field;
    }

    ParticleType& type() { return effect.particleTypes().at(typeId); }

    // One whole step: the snapshot is taken with the same context that is then applied. Tests that
    // need something to happen between the two calls use the modifier directly.
    void run(ParticleCollection& particles, const RuntimeContext& context) {
        modifier.prepare(effect, context);
        modifier.run(&effect, context, ParticleRuntimeId(0, typeId), particles.writePtr(0), particles.count());
    }
    void run(ParticleCollection& particles) { run(particles, context); }

    // Measures a field with a single resting particle that starts without force, so the result is
    // just what the fields added. Drag does not show here, because it needs a velocity.
    glm::dvec3 forceAt(const glm::dvec3& position) {
        ParticleCollection particles = particlesAt({position});
        run(particles);
        return particles.readPtr(0).force[0];
    }

    Effect effect;
    emberlume::id_t typeId;
    ForceModifier modifier;
    // The first value is the time at which fields are evaluated, and the tests that care about
    // time pass their own context instead.
    RuntimeContext context{0.25, 0.02};
};

// The same fixture with a 3D effect, for behaviour that differs between the two modes, such as the
// grid layers read or the noise used.
class ForceModifier3dTest : public ForceModifierTest {
protected:
    ForceModifier3dTest() : ForceModifierTest(true) {}
};

// --- Snapshots ---------------------------------------------------------------------------------

TEST_F(ForceModifierTest, PrepareCopiesTheActiveFieldsOfEachKindInSceneOrder) {
    // The drag field between the two attraction fields shows that the order is kept within a kind
    // even when other kinds are interleaved.
    auto& first = addField<AttractionField>(glm::dvec3(0.0), glm::dvec3(1.0));
    addField<DragField>(glm::dvec3(0.0), glm::dvec3(1.0));
    auto& second = addField<AttractionField>(glm::dvec3(0.0), glm::dvec3(1.0));
    addField<NoiseField>(glm::dvec3(0.0), glm::dvec3(1.0));
    addField<AccelerationField>(glm::dvec3(0.0), glm::dvec3(1.0));
    addField<VectorField>(glm::dvec3(0.0), glm::dvec3(1.0));
    modifier.prepare(effect, context);

    // An ASSERT, because the next two lines index the list.
    ASSERT_EQ(modifier.attractionFields().size(), 2u);
    EXPECT_EQ(modifier.attractionFields()[0].id(), first.id());
    EXPECT_EQ(modifier.attractionFields()[1].id(), second.id());
    EXPECT_EQ(modifier.accelerationFields().size(), 1u);
    EXPECT_EQ(modifier.vectorFields().size(), 1u);
    EXPECT_EQ(modifier.noiseFields().size(), 1u);
    EXPECT_EQ(modifier.dragFields().size(), 1u);
    // Compares addresses: the modifier refers to the effect's own resources instead of holding a
    // copy, so the effect has to outlive its use.
    EXPECT_EQ(modifier.resources(), &effect.resources());
    EXPECT_FALSE(modifier.is3d());
}

TEST_F(ForceModifierTest, InactiveFieldsHaveNoEffectInThatStep) {
    const emberlume::id_t trigger = 7;
    struct Row {
        std::string name;
        double start;
        double duration;
        bool repeat;
        emberlume::id_t startTrigger;
        emberlume::id_t stopTrigger;
        RuntimeContext context;
        bool acts;
    };
    const std::vector<Row> rows = {
        {"plain", 0.0, 1.0, false, {}, {}, RuntimeContext(0.5, 0.02), true},
        {"before its start", 1.0, 1.0, false, {}, {}, RuntimeContext(0.5, 0.02), false},
        {"after its lifetime", 0.0, 1.0, false, {}, {}, RuntimeContext(1.5, 0.02), false},
        {"after its lifetime, repeating", 0.0, 1.0, true, {}, {}, RuntimeContext(1.5, 0.02), true},
        {"start trigger not fired", 0.0, 1.0, true, trigger, {}, RuntimeContext(0.5, 0.02), false},
        {"start trigger fired", 0.0, 1.0, true, trigger, {}, RuntimeContext(0.5, 0.02, {{trigger, 0.25}}), true},
        {"stop trigger fired", 0.0, 1.0, true, {}, trigger, RuntimeContext(0.5, 0.02, {{trigger, 0.25}}), false},
    };
    // The particle at the origin is 1 away, well within the radius of 5, so an active field gives
    // a clearly nonzero force in each acting row.
    auto& field = addField<AttractionField>(glm::dvec3(1.0, 0.0, 0.0), glm::dvec3(10.0));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        field.start(row.start);
        field.duration(row.duration);
        field.repeat(row.repeat);
        field.startTrigger(row.startTrigger);
        field.stopTrigger(row.stopTrigger);
        ParticleCollection particles = particlesAt({glm::dvec3(0.0)});
        // Every row edits the same field and prepares again, so a snapshot left over from the row
        // before would be noticed. With a duration of 1, time 1.5 is past the end unless the field
        // repeats.
        run(particles, row.context);
        // Inactive fields are dropped in prepare, so the snapshot is already empty before any
        // particle is looked at.
        EXPECT_EQ(modifier.attractionFields().size(), row.acts ? 1u : 0u);
        EXPECT_EQ(particles.readPtr(0).force[0] != glm::dvec3(0.0), row.acts);
    }
}

TEST_F(ForceModifierTest, EditsAfterPrepareReachOnlyTheNextStep) {
    auto& field = addField<AttractionField>(glm::dvec3(1.0, 0.0, 0.0), glm::dvec3(10.0), 2.0);
    modifier.prepare(effect, context);
    field.strength() = AnimatedProperty<double>(5.0);
    ParticleCollection particles = particlesAt({glm::dvec3(0.0)});
    // Calls the modifier directly because the fixture's run would prepare again and pick up the
    // new strength. At distance 1 the snapshot's strength of 2 gives a force of 2, where the
    // edited field would give 5.
    modifier.run(&effect, context, ParticleRuntimeId(0, typeId), particles.writePtr(0), 1);
    expectNear(particles.readPtr(0).force[0], glm::dvec3(2.0, 0.0, 0.0));
}

TEST_F(ForceModifierTest, AnExcludedTypeIsUntouchedByThatFieldAndStillPulledByOthers) {
    auto& excluding = addField<AttractionField>(glm::dvec3(1.0, 0.0, 0.0), glm::dvec3(10.0));
    // Only this field is switched off for the type. The other one pulls from distance 2 with 1 /
    // 2, while the excluded field would have added 1 along x.
    excluding.exclusionSet().insert(typeId);
    addField<AttractionField>(glm::dvec3(0.0, -2.0, 0.0), glm::dvec3(10.0));
    expectNear(forceAt(glm::dvec3(0.0)), glm::dvec3(0.0, -0.5, 0.0));
}

TEST_F(ForceModifierTest, NoParticlesAreReadOrWrittenForCountZero) {
    addField<AttractionField>(glm::dvec3(1.0, 0.0, 0.0), glm::dvec3(10.0));
    addField<DragField>(glm::dvec3(0.0), glm::dvec3(10.0));
    ParticleCollection particles = variedParticles(4);
    // The same size and seed as the line above, so this is a copy of the input to compare with.
    ParticleCollection untouched = variedParticles(4);
    modifier.prepare(effect, context);
    modifier.run(&effect, context, ParticleRuntimeId(0, typeId), particles.writePtr(0), 0);
    EXPECT_TRUE(sameParticles(particles, untouched, 4));
}

// --- Attraction --------------------------------------------------------------------------------

TEST_F(ForceModifierTest, AttractionPullsWithTheInverseDistanceInsideItsSphere) {
    struct Row {
        std::string name;
        glm::dvec3 particle;
        bool infinite;
        glm::dvec3 expected;
    };
    // Field at (1, 2, 0) with scale x 4 (radius 2), strength 3 and weight 0.5.
    const std::vector<Row> rows = {
        {"at the centre", glm::dvec3(1, 2, 0), false, glm::dvec3(0.0)},
        {"distance 0.005: length 50", glm::dvec3(1.005, 2, 0), false, glm::dvec3(-50 * 1.5, 0, 0)},
        {"distance 1: length 1", glm::dvec3(1, 1, 0), false, glm::dvec3(0, 1.5, 0)},
        {"exactly at the radius", glm::dvec3(1, 4, 0), false, glm::dvec3(0, -0.5 * 1.5, 0)},
        {"beyond the radius", glm::dvec3(4, 2, 0), false, glm::dvec3(0.0)},
        {"beyond the radius, infinite", glm::dvec3(5, 2, 0), true, glm::dvec3(-0.25 * 1.5, 0, 0)},
    };
    // The radius is half the x scale, 4 / 2 = 2. The tiny y and z scales would exclude the
    // particle at (1, 1, 0) if they mattered. Strength and weight multiply to 3 * 0.5 = 1.5, the
    // factor in the expected values. Close to the centre the pull is damped: at distance 0.005 it
    // is 0.005 / 0.0001 = 50 instead of 1 / 0.005 = 200, and at the centre it is 0.
    auto& field = addField<AttractionField>(glm::dvec3(1, 2, 0), glm::dvec3(4, 0.1, 0.1), 3.0);
    type().weight() = AnimatedProperty<double>(0.5);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        field.infinite(row.infinite);
        expectNear(forceAt(row.particle), row.expected, 1e-9);
    }
}

TEST_F(ForceModifierTest, ForcesAddToTheForceAlreadyThere) {
    addField<AttractionField>(glm::dvec3(2, 0, 0), glm::dvec3(10.0));
    ParticleCollection particles = particlesAt({glm::dvec3(0.0)});
    // The field at distance 2 contributes 1 / 2 along x, so 1 becomes 1.5 and the other components
    // stay as they were.
    particles.writePtr(0).force[0] = glm::dvec3(1, 1, 1);
    run(particles);
    expectNear(particles.readPtr(0).force[0], glm::dvec3(1.5, 1, 1));
}

TEST_F(ForceModifierTest, WeightIsReadAtTheParticlesLife) {
    addField<AttractionField>(glm::dvec3(1, 0, 0), glm::dvec3(10.0));
    // At distance 1 with strength 1 the force equals the weight, so the two particles read the
    // ends of this curve directly: 0 at life 0 and 2 at life 1.
    type().weight() = keyframed<double>({{0.0, 0.0}, {1.0, 2.0}});
    ParticleCollection particles = particlesAt({glm::dvec3(0.0), glm::dvec3(0.0)});
    particles.writePtr(0).life[0] = 0.0;
    particles.writePtr(0).life[1] = 1.0;
    run(particles);
    expectNear(particles.readPtr(0).force[0], glm::dvec3(0.0));
    expectNear(particles.readPtr(0).force[1], glm::dvec3(2, 0, 0));
}

// --- Field frame -------------------------------------------------------------------------------

TEST_F(ForceModifier3dTest, TheInverseOrientationNegatesTheAnglesAndIsNotTheTranspose) {
    // All three angles are nonzero on purpose of the comparison: the orientation is a product of
    // three turns, and negating the angles keeps their order while a transpose reverses it. For a
    // turn about a single axis the two would be the same matrix.
    const glm::dvec3 rotation(30, 40, 25);
    auto& field = addField<DragField>(glm::dvec3(1, 2, 3), glm::dvec3(2, 4, 6));
    field.rotation() = AnimatedProperty<glm::dvec3>(rotation);
    const ForceModifier::FieldFrame frame = ForceModifier::fieldFrame(field, effect.sceneGraph(), context);

    const Transform transform = effect.sceneGraph().globalTransform(field.id(), context, true);
    const glm::dvec3 angles = transform.rotation();
    const glm::dmat4 negated = yawPitchRollDegrees(-angles);
    const glm::dmat4 orientation = yawPitchRollDegrees(angles);
    // Exact equality holds because the frame is expected to build its matrices by the same
    // operations from the same angles.
    EXPECT_EQ(frame.orientation, orientation);
    EXPECT_EQ(frame.inverseOrientation, negated);
    // Confirms that the chosen angles really separate the two matrices, without which the search
    // below could find no telling particles.
    EXPECT_GT(glm::length(glm::dvec3(negated[0] - glm::transpose(orientation)[0])), 0.1);
    expectNear(frame.position, glm::dvec3(1, 2, 3));
    // Half of the scale (2, 4, 6).
    expectNear(frame.halfSize, glm::dvec3(1, 2, 3));

    // A particle whose offset falls inside the box in the negated frame but outside it in the
    // transposed one is dragged, and one the other way round is not.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> coordinate(-4.0, 4.0);
    int insideOnlyNegated = 0;
    int insideOnlyTransposed = 0;
    // The attempt limit ends the loop even if no suitable points turn up, and the two checks after
    // the loop then fail.
    for (int attempt = 0; attempt < 20000 && (insideOnlyNegated < 3 || insideOnlyTransposed < 3); ++attempt) {
        const glm::dvec3 p(coordinate(rng) + 1, coordinate(rng) + 2, coordinate(rng) + 3);
        const glm::dvec3 byNegated(negated * glm::dvec4(p - frame.position, 1.0));
        const glm::dvec3 byTranspose(glm::transpose(orientation) * glm::dvec4(p - frame.position, 1.0));
        // The margins of 1 percent on both sides leave out points so near a face that rounding
        // could decide the outcome.
        auto inside = [&](const glm::dvec3& q) { return glm::all(glm::lessThan(glm::abs(q), frame.halfSize * 0.99)); };
        auto outside = [&](const glm::dvec3& q) { return !glm::all(glm::lessThan(glm::abs(q), frame.halfSize * 1.01)); };
        const bool expectDrag = inside(byNegated) && outside(byTranspose);
        const bool expectNone = outside(byNegated) && inside(byTranspose);
        if (!expectDrag && !expectNone) {
            continue;
        }
        // The velocity is needed because drag on a resting particle is zero, inside the box or
        // not.
        ParticleCollection particles = particlesAt({p}, glm::dvec3(1, 0, 0));
        run(particles);
        EXPECT_EQ(particles.readPtr(0).force[0] != glm::dvec3(0.0), expectDrag);
        (expectDrag ? insideOnlyNegated : insideOnlyTransposed)++;
    }
    EXPECT_GE(insideOnlyNegated, 3);
    EXPECT_GE(insideOnlyTransposed, 3);
}

TEST_F(ForceModifierTest, TheBoxIncludesItsBounds) {
    // The box spans x from 0 to 2, y from -1 to 3 and z from -1 to 1. The z bound holds in this 2D
    // effect too, which is why the last row at z = 1.5 is outside.
    auto& field = addField<DragField>(glm::dvec3(1, 1, 0), glm::dvec3(2, 4, 2));
    // With both influences at 0 the drag is a unit vector against the motion, so a velocity of (0,
    // 2, 0) gives (0, -1, 0) wherever the particle is inside.
    field.velocityInfluence() = StaticProperty<double>(0.0);
    field.sizeInfluence() = StaticProperty<double>(0.0);
    struct Row {
        std::string name;
        glm::dvec3 particle;
        bool inside;
    };
    const std::vector<Row> rows = {
        {"centre", glm::dvec3(1, 1, 0), true},
        {"on the x bound", glm::dvec3(2, 1, 0), true},
        {"on the lower y bound", glm::dvec3(1, -1, 0), true},
        {"beyond x", glm::dvec3(2.001, 1, 0), false},
        {"beyond z", glm::dvec3(1, 1, 1.5), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ParticleCollection particles = particlesAt({row.particle}, glm::dvec3(0, 2, 0));
        run(particles);
        expectNear(particles.readPtr(0).force[0], row.inside ? glm::dvec3(0, -1, 0) : glm::dvec3(0.0));
    }
}

// --- Acceleration ------------------------------------------------------------------------------

TEST_F(ForceModifierTest, AccelerationOfAPlainFieldPointsUp) {
    addField<AccelerationField>(glm::dvec3(0.0), glm::dvec3(2.0), 3.0);
    type().weight() = AnimatedProperty<double>(0.5);
    // Strength 3 times weight 0.5 gives 1.5 along the default up direction, wherever the particle
    // sits in the box. The next particle, at x = 3, lies beyond the half size of 1.
    expectNear(forceAt(glm::dvec3(0.5, 0.5, 0)), glm::dvec3(0, 1.5, 0));
    expectNear(forceAt(glm::dvec3(3, 0, 0)), glm::dvec3(0.0));
}

TEST_F(ForceModifierTest, AccelerationDirectionAndFieldRotationTurnTheUpVector) {
    struct Row {
        std::string name;
        glm::dvec3 direction;
        glm::dvec3 rotation;
        glm::dvec3 expected;
    };
    const std::vector<Row> rows = {
        {"x angle turns within the plane", glm::dvec3(90, 0, 0), glm::dvec3(0.0), glm::dvec3(-1, 0, 0)},
        {"field rotated the other way", glm::dvec3(0.0), glm::dvec3(-90, 0, 0), glm::dvec3(1, 0, 0)},
        {"both", glm::dvec3(90, 0, 0), glm::dvec3(90, 0, 0), glm::dvec3(0, -1, 0)},
        {"z angle tips towards z", glm::dvec3(0, 0, 90), glm::dvec3(0.0), glm::dvec3(0, 0, 1)},
    };
    auto& field = addField<AccelerationField>(glm::dvec3(0.0), glm::dvec3(2.0));
    // An infinite field acts on the particle whatever the rotation, so the rows test the direction
    // alone.
    field.infinite(true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        field.accelerationDirection() = AnimatedProperty<glm::dvec3>(row.direction);
        // The field's rotation and the acceleration direction add up when both turn about the same
        // axis: 90 and 90 degrees in the third row make 180, so up becomes down.
        field.rotation() = AnimatedProperty<glm::dvec3>(row.rotation);
        const glm::dvec3 expected = row.expected;
        expectNear(forceAt(glm::dvec3(0.1, 0.1, 0)), expected);
    }
}

TEST_F(ForceModifierTest, AccelerationGridCellsVaryDirectionAndStrength) {
    // 2 x 1 x 1 cells over the box from x = -1 to 1: the left cell turns by 90 degrees and
    // doubles, the right cell keeps the direction and halves.
    auto& field = addField<AccelerationField>(glm::dvec3(0.0), glm::dvec3(2.0));
    // Each cell value is multiplied by the matching variance. The left cell turns by 1 * 90
    // degrees and is scaled by 1 + 1 * 1 = 2, which makes (-2, 0, 0); the right cell is scaled by
    // 1 - 0.5 * 1 = 0.5.
    field.accelerationGrid(2, 1, 1, {glm::dvec3(1, 0, 0), glm::dvec3(0, 0, 0)}, {1.0, -0.5});
    field.accelerationDirectionVariance() = AnimatedProperty<double>(90.0);
    field.accelerationStrengthVariance() = AnimatedProperty<double>(1.0);
    struct Row {
        std::string name;
        glm::dvec3 particle;
        bool infinite;
        glm::dvec3 expected;
    };
    // The last two rows lie so far out that their cell coordinate does not fit an integer, so it
    // has to be limited to the grid before it is converted to an index.
    const std::vector<Row> rows = {
        {"left cell", glm::dvec3(-0.5, 0, 0), false, glm::dvec3(-2, 0, 0)},
        {"right cell", glm::dvec3(0.5, 0, 0), false, glm::dvec3(0, 0.5, 0)},
        {"upper bound belongs to the last cell", glm::dvec3(1, 0, 0), false, glm::dvec3(0, 0.5, 0)},
        {"outside a finite field", glm::dvec3(-3, 0, 0), false, glm::dvec3(0.0)},
        {"far left of an infinite field: edge cell", glm::dvec3(-1e30, 0, 0), true, glm::dvec3(-2, 0, 0)},
        {"far right of an infinite field: edge cell", glm::dvec3(1e300, 0, 0), true, glm::dvec3(0, 0.5, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        field.infinite(row.infinite);
        expectNear(forceAt(row.particle), row.expected);
    }
}

TEST_F(ForceModifierTest, AccelerationVariancesAreReadAtTheStartOfTheirCurves) {
    auto& field = addField<AccelerationField>(glm::dvec3(0.0), glm::dvec3(2.0));
    field.accelerationGrid(1, 1, 1, {glm::dvec3(1, 0, 0)}, {1.0});
    field.accelerationDirectionVariance() = keyframed<double>({{0.0, 0.0}, {1.0, 90.0}});
    field.accelerationStrengthVariance() = keyframed<double>({{0.0, 0.0}, {1.0, 1.0}});
    // With a duration of 1 the field is at 0.9 of its life in this run. Reading the variances
    // there would turn the force by 81 degrees and scale it by 1.9, whereas their values at 0
    // leave it at (0, 1, 0).
    field.duration(1.0);
    ParticleCollection particles = particlesAt({glm::dvec3(0.0)});
    run(particles, RuntimeContext(0.9, 0.02));
    expectNear(particles.readPtr(0).force[0], glm::dvec3(0, 1, 0));
}

TEST_F(ForceModifierTest, AccelerationGridWithoutCellsActsUnvaried) {
    auto& field = addField<AccelerationField>(glm::dvec3(0.0), glm::dvec3(2.0));
    field.accelerationGrid(0, 3, 0);
    field.accelerationDirectionVariance() = AnimatedProperty<double>(90.0);
    field.accelerationStrengthVariance() = AnimatedProperty<double>(1.0);
    // Checks the premise: 0 * 3 * 0 cells leave nothing to index. The variances set above must
    // then have no effect, because there is no cell value to multiply them with.
    ASSERT_TRUE(field.accelerationDirectionGrid().empty());
    expectNear(forceAt(glm::dvec3(0.5, 0.5, 0)), glm::dvec3(0, 1, 0));
}

TEST_F(ForceModifier3dTest, AccelerationGridIndexRunsXFastestThenYThenZ) {
    auto& field = addField<AccelerationField>(glm::dvec3(0.0), glm::dvec3(2.0));
    std::vector<double> strengths(8);
    for (std::size_t i = 0; i < strengths.size(); ++i) {
        // Eight different strengths let the force tell which cell was read, so any mix-up of the
        // axes gives a wrong length.
        strengths[i] = static_cast<double>(i) / 8.0;
    }
    // The direction grid is all zeros, so the force stays along y and only its length varies.
    field.accelerationGrid(2, 2, 2, std::vector<glm::dvec3>(8, glm::dvec3(0.0)), strengths);
    field.accelerationStrengthVariance() = AnimatedProperty<double>(1.0);
    for (int x = 0; x < 2; ++x) {
        for (int y = 0; y < 2; ++y) {
            for (int z = 0; z < 2; ++z) {
                SCOPED_TRACE(testing::Message() << "cell " << x << ", " << y << ", " << z);
                const glm::dvec3 particle(x - 0.5, y - 0.5, z - 0.5);
                // Cell (1, 0, 1), for example, has index 4 + 0 + 1 = 5 and strength 0.625, so the
                // force there is 1.625.
                const double k = 1.0 + strengths[static_cast<std::size_t>(z * 4 + y * 2 + x)];
                expectNear(forceAt(particle), glm::dvec3(0, k, 0));
            }
        }
    }
}

// A pass works each cell's acceleration out once and reuses it; every particle must still get
// exactly the acceleration of its own cell, also when more cells are met than are kept, and
// particles outside the field must still add their zero sample (a force of -0 becomes +0).
TEST_F(ForceModifier3dTest, AccelerationPassGivesEachParticleItsCellsSampleBitForBit) {
    struct Case {
        std::string name;
        std::int32_t size;
        std::uint32_t particles;
    };
    // The sizes step from a single shared cell, through a grid small enough to meet many particles
    // per cell, to one with 1000 cells.
    const std::vector<Case> cases = {{"one cell", 1, 40}, {"27 cells", 3, 300}, {"1000 cells", 10, 3000}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Removes the previous row's field, which would otherwise act as well and add its force to
        // the result. References to that field end here.
        effect.sceneGraph().clear();
        auto& field = addField<AccelerationField>(glm::dvec3(0.1, -0.2, 0.3), glm::dvec3(3.0, 3.5, 2.5), 1.25);
        field.rotation() = AnimatedProperty<glm::dvec3>(glm::dvec3(15.0, -30.0, 5.0));
        // The cast on the first factor makes the whole product a std::size_t calculation.
        const auto cells = static_cast<std::size_t>(row.size) * row.size * row.size;
        std::vector<glm::dvec3> directions(cells);
        std::vector<double> strengths(cells);
        std::mt19937 random(11);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        for (std::size_t c = 0; c < cells; ++c) {
            directions[c] = glm::dvec3(unit(random), unit(random), unit(random));
            strengths[c] = unit(random);
        }
        field.accelerationGrid(row.size, row.size, row.size, directions, strengths);
        field.accelerationDirectionVariance() = AnimatedProperty<double>(40.0);
        field.accelerationStrengthVariance() = AnimatedProperty<double>(0.5);
        type().weight() = AnimatedProperty<double>(0.8);

        const auto makeParticles = [&] {
            ParticleCollection made = variedParticles(row.particles, 3);
            // Particle 0 is the outside case: its position at 50 is far beyond the box, and its
            // force starts as -0 in each component.
            made.writePtr(0).force[0] = glm::dvec3(-0.0);
            made.writePtr(0).globalPosition[0] = glm::dvec3(50.0);
            return made;
        };
        ParticleCollection particles = makeParticles();
        // Kept separately because run overwrites the forces, and the expected value needs each
        // particle's force from before the pass.
        const ParticleCollection before = makeParticles();
        run(particles);

        const ForceModifier::FieldFrame frame = ForceModifier::fieldFrame(field, effect.sceneGraph(), context);
        const glm::dvec3 direction = field.accelerationDirection().at(frame.fieldLife);
        // The w component of 0 makes this a direction, which a translation would not affect.
        const glm::dvec4 directionUp = yawPitchRollDegrees(direction) * glm::dvec4(0, 1, 0, 0);
        const CurveReader<double> weight(type().weight());
        int mismatches = 0;
        for (std::uint32_t i = 0; i < row.particles; ++i) {
            const ParticleCollection::ReadPtr p = before.readPtr(0);
            // The variances 40 and 0.5 repeat the constants set on the field above and have to be
            // changed together with them.
            const glm::dvec3 sample =
                ForceModifier::sampleAccelerationField(field, frame, directionUp, 40.0, 0.5, p.globalPosition[i]);
            // Floating-point multiplication is not associative, so the order sample, strength,
            // weight has to be that of the pass for the bits to agree.
            const glm::dvec3 expected = p.force[i] + sample * frame.strength * weight.at(p.life[i]);
            const glm::dvec3 actual = particles.readPtr(0).force[i];
            // Counting and checking once keeps a broken pass from printing thousands of failures.
            // Comparing bytes also tells -0 from +0, which operator== would not.
            mismatches += std::memcmp(&actual, &expected, sizeof(glm::dvec3)) == 0 ? 0 : 1;
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_FALSE(std::signbit(particles.readPtr(0).force[0].x))
            << "the outside particle's force of -0 gains a zero sample";
    }
}

// --- Vector fields -----------------------------------------------------------------------------

class VectorFieldTest : public ForceModifierTest {
protected:
    // Strength 2 times weight 0.5 is 1, so with tightness 0 a sampled grid vector appears
    // unchanged as the force. The differing magnitudes of x, y and z reveal the cell: (2, 10, 200)
    // can only be cell (1, 0, 1). The box runs from -1 to 1, which makes each cell 1 wide.
    explicit VectorFieldTest(bool is3d = false) : ForceModifierTest(is3d) {
        // Cell (x, y, z) holds (x + 1, 10 (y + 1), 100 (z + 1)).
        Grid3d<glm::dvec3> grid(2, 2, 2);
        for (std::size_t z = 0; z < 2; ++z) {
            for (std::size_t y = 0; y < 2; ++y) {
                for (std::size_t x = 0; x < 2; ++x) {
                    grid.cell(x, y, z) = glm::dvec3(x + 1.0, 10.0 * (y + 1.0), 100.0 * (z + 1.0));
                }
            }
        }
        effect.resources().vectorFields()["wind"] = VectorFieldResource("wind", grid);
        field = &addField<VectorField>(glm::dvec3(0.0), glm::dvec3(2.0), 2.0);
        field->vectorFieldResourceId("wind");
        type().weight() = AnimatedProperty<double>(0.5);
    }

    struct Result {
        glm::dvec3 force;
        glm::dvec3 velocity;
    };

    // Runs one moving particle through the field and returns both outputs, since tightness decides
    // how the grid vector is divided between them. The tightness stays set on the field for later
    // calls.
    Result sample(const glm::dvec3& position, double tightness, const glm::dvec3& velocity = glm::dvec3(4, 0, 0)) {
        field->tightness() = AnimatedProperty<double>(tightness);
        ParticleCollection particles = particlesAt({position}, velocity);
        run(particles);
        return {particles.readPtr(0).force[0], particles.readPtr(0).velocity[0]};
    }

    // Points at the node in the effect's scene graph, which owns it.
    VectorField* field = nullptr;
};

// Reads the same grid in a 3D effect, where the z layer of the particle counts.
class VectorField3dTest : public VectorFieldTest {
protected:
    VectorField3dTest() : VectorFieldTest(true) {}
};

TEST_F(VectorFieldTest, TightnessSplitsBetweenForceAndVelocity) {
    const glm::dvec3 v(1, 10, 100);  // cell (0, 0, 0) in a 2D effect
    const glm::dvec3 at(-0.5, -0.5, 0);
    const Result loose = sample(at, 0.0);
    expectNear(loose.force, v);
    expectNear(loose.velocity, glm::dvec3(4, 0, 0));
    const Result tight = sample(at, 1.0);
    expectNear(tight.force, glm::dvec3(0.0));
    expectNear(tight.velocity, v);
    // At 0.25 the force takes 0.75 of the grid vector, and the velocity blends 0.75 * (4, 0, 0)
    // with 0.25 of the vector, so x becomes 3 + 0.25.
    const Result half = sample(at, 0.25);
    expectNear(half.force, 0.75 * v);
    expectNear(half.velocity, glm::dvec3(3, 0, 0) + 0.25 * v);
    // Tightness is clamped into [0, 1].
    expectNear(sample(at, 7.0).force, glm::dvec3(0.0));
    // Unclamped, a tightness of -3 would multiply the old velocity by 4 instead of leaving it
    // alone.
    expectNear(sample(at, -3.0).velocity, glm::dvec3(4, 0, 0));
}

TEST_F(VectorFieldTest, WithoutItsResourceTheFieldDoesNothing) {
    field->vectorFieldResourceId("gone");
    // A nonzero tightness matters here: treating the lost resource as a field of zero vectors
    // would halve the velocity to (2, 0, 0).
    const Result result = sample(glm::dvec3(0.5, 0.5, 0), 0.5);
    expectNear(result.force, glm::dvec3(0.0));
    expectNear(result.velocity, glm::dvec3(4, 0, 0));
}

TEST_F(VectorFieldTest, BeforeTheFirstPrepareNoVectorFieldActs) {
    ForceModifier fresh;
    EXPECT_EQ(fresh.resources(), nullptr);
    ParticleCollection particles = particlesAt({glm::dvec3(0.5, 0.5, 0)}, glm::dvec3(4, 0, 0));
    // run is called without prepare, so the snapshot lists are empty and the field in the effect's
    // scene is not seen.
    fresh.run(&effect, context, ParticleRuntimeId(0, typeId), particles.writePtr(0), 1);
    expectNear(particles.readPtr(0).velocity[0], glm::dvec3(4, 0, 0));
}

TEST_F(VectorFieldTest, OutsideAFiniteFieldNothingChangesAndFarOutsideAnInfiniteOneVelocityLoosens) {
    const Result outside = sample(glm::dvec3(5, 0, 0), 0.25);
    expectNear(outside.force, glm::dvec3(0.0));
    expectNear(outside.velocity, glm::dvec3(4, 0, 0));
    field->infinite(true);
    // An infinite field still acts outside its grid, with a zero sample. The velocity is therefore
    // blended towards zero, 0.75 * 4 = 3, while the finite field above skipped the particle
    // entirely.
    const Result far = sample(glm::dvec3(500, 0, 0), 0.25);
    expectNear(far.force, glm::dvec3(0.0));
    expectNear(far.velocity, glm::dvec3(3, 0, 0));
}

TEST_F(VectorFieldTest, NearestFilterPicksTheCellOfLayerZeroIn2d) {
    struct Row {
        std::string name;
        glm::dvec3 particle;
        glm::dvec3 expected;
    };
    // The third row has z = 0.9, in the upper half of the box, yet still reads layer 0. In the
    // last row x = 1 gives cell index 2 of a grid 2 wide, which samples as zero; the acceleration
    // grid, by contrast, counts its upper bound as part of the last cell.
    const std::vector<Row> rows = {
        {"lower left", glm::dvec3(-0.5, -0.5, 0), glm::dvec3(1, 10, 100)},
        {"lower right", glm::dvec3(0.5, -0.5, 0), glm::dvec3(2, 10, 100)},
        {"upper right", glm::dvec3(0.5, 0.5, 0.9), glm::dvec3(2, 20, 100)},
        {"upper bound: outside the grid", glm::dvec3(1, 0.5, 0), glm::dvec3(0.0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectNear(sample(row.particle, 0.0).force, row.expected);
    }
}

TEST_F(VectorField3dTest, NearestFilterPicksTheCellIn3d) {
    // Now z selects the layer: 0.5 falls in layer 1 with 200, and -0.5 in layer 0 with 100.
    expectNear(sample(glm::dvec3(0.5, -0.5, 0.5), 0.0).force, glm::dvec3(2, 10, 200));
    expectNear(sample(glm::dvec3(-0.5, 0.5, -0.5), 0.0).force, glm::dvec3(1, 20, 100));
}

TEST_F(VectorFieldTest, LinearFilterBlendsTowardsTheNearerBorderAndZeroOutsideTheGrid) {
    field->vectorFieldFilter(VectorField::Filter::linear);
    // Box coordinate u = (x + 1) / 2; cells are 0.5 wide in u.
    struct Row {
        std::string name;
        double x;
        double y;
        glm::dvec3 expected;
    };
    const glm::dvec3 v00(1, 10, 100), v10(2, 10, 100), v01(1, 20, 100), v11(2, 20, 100);
    // Cell centres lie at x = -0.5 and 0.5, and the weights follow the distance to them. At x =
    // -0.25 the particle is a quarter of the way to the right cell. At x = -0.875 it is 0.375 to
    // the left of the first centre, where the neighbour is outside the grid and counts as zero, so
    // 0.625 of the cell remains.
    const std::vector<Row> rows = {
        {"cell centre", -0.5, -0.5, v00},
        {"between the x cells", 0.0, -0.5, 0.5 * v10 + 0.5 * v00},
        {"a quarter towards x cell 1", -0.25, -0.5, 0.25 * v10 + 0.75 * v00},
        {"between all four", 0.0, 0.0, 0.5 * (0.5 * v11 + 0.5 * v01) + 0.5 * (0.5 * v10 + 0.5 * v00)},
        {"near the left border blends with zero", -0.875, -0.5, 0.625 * v00},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectNear(sample(glm::dvec3(row.x, row.y, 0), 0.0).force, row.expected, 1e-9);
    }
}

TEST_F(VectorField3dTest, LinearFilterIsTrilinearIn3d) {
    field->vectorFieldFilter(VectorField::Filter::linear);
    const glm::dvec3 force = sample(glm::dvec3(0.0), 0.0).force;
    // The mean of all eight cells.
    expectNear(force, glm::dvec3(1.5, 15, 150), 1e-9);
    // x and y sit on a cell centre, so only z blends: -0.25 is a quarter of the way to the upper
    // layer, and 0.75 * 100 + 0.25 * 200 = 125.
    const glm::dvec3 quarter = sample(glm::dvec3(-0.5, -0.5, -0.25), 0.0).force;
    expectNear(quarter, glm::dvec3(1, 10, 125), 1e-9);
}

TEST_F(VectorFieldTest, TheGridVectorTurnsWithTheField) {
    field->rotation() = AnimatedProperty<glm::dvec3>(glm::dvec3(90, 0, 0));
    // After the turn the particle at (0.5, 0.5) lies in the box's lower right cell (x 1, y 0).
    const glm::dvec3 force = sample(glm::dvec3(0.5, 0.5, 0), 0.0).force;
    // The cell holds (2, 10, 100). Turning it by 90 degrees about z with the field gives (-10, 2,
    // 100).
    expectNear(force, glm::dvec3(-10, 2, 100), 1e-9);
}

// --- Noise -------------------------------------------------------------------------------------

TEST_F(ForceModifier3dTest, NoiseIn3dGivesUnitVectorsTimesStrengthAndWeight) {
    // The strength of 2 and the weight of 0.5 cancel out, so a unit noise vector yields a force of
    // length 1. Positions within 2 of the origin all lie inside this box, which reaches to 5.
    auto& field = addField<NoiseField>(glm::dvec3(0.0), glm::dvec3(10.0), 2.0);
    field.noiseOctaves() = StaticProperty<std::int64_t>(3);
    type().weight() = AnimatedProperty<double>(0.5);
    ParticleCollection particles = variedParticles(64);
    for (std::uint32_t i = 0; i < 64; ++i) {
        // variedParticles fills the forces with random values, and these would otherwise be part
        // of the measured length.
        particles.writePtr(0).force[i] = glm::dvec3(0.0);
    }
    run(particles);
    for (std::uint32_t i = 0; i < 64; ++i) {
        EXPECT_NEAR(glm::length(particles.readPtr(0).force[i]), 1.0, 1e-9) << "particle " << i;
    }
}

TEST_F(ForceModifierTest, NoiseIn2dIsThePlainGradientWithZeroZ) {
    auto& field = addField<NoiseField>(glm::dvec3(1, 1, 0), glm::dvec3(10.0));
    field.noiseOctaves() = StaticProperty<std::int64_t>(2);
    field.noiseFrequency() = AnimatedProperty<double>(0.7);
    field.noisePersistence() = AnimatedProperty<double>(0.5);
    field.noiseLacunarity() = AnimatedProperty<double>(2.0);
    const glm::dvec3 force = forceAt(glm::dvec3(1.3, 0.4, 0.2));
    // The oracle: central differences of the fractal noise at the offset in the field's frame.
    const double x = 1.3 - 1.0, y = 0.4 - 1.0, e = 1e-4;
    auto n = [](double px, double py) { return noise::simplexFBM(2, 0.7, 0.5, 2.0, px, py); };
    // Dividing by e and then halving mirrors the order of the modifier's operations.
    // EXPECT_DOUBLE_EQ allows just 4 units in the last place.
    EXPECT_DOUBLE_EQ(force.x, (n(x + e, y) - n(x - e, y)) / e * 0.5);
    EXPECT_DOUBLE_EQ(force.y, (n(x, y + e) - n(x, y - e)) / e * 0.5);
    EXPECT_EQ(force.z, 0.0);
    // A force of zero would satisfy the checks on z and could hide a field that never acted.
    EXPECT_NE(force, glm::dvec3(0.0));
}

TEST_F(ForceModifierTest, AnimatedNoiseTakesScaledAndShiftedTimeAsItsLastCoordinate) {
    auto& field = addField<NoiseField>(glm::dvec3(0.0), glm::dvec3(10.0));
    field.noiseAnimated(true);
    field.noiseAnimationTimeScale() = StaticProperty<double>(2.0);
    field.noiseAnimationTimeBase() = StaticProperty<double>(0.5);
    ParticleCollection particles = particlesAt({glm::dvec3(0.3, 0.2, 0)});
    run(particles, RuntimeContext(0.75, 0.02));
    // The time coordinate is 0.75 * 2 + 0.5 = 2. The remaining arguments are the octaves,
    // frequency, persistence and lacunarity; the test does not set them on the field, so they have
    // to match its defaults.
    const glm::dvec3 expected = ForceModifier::computeAnimatedCurlNoise2d(glm::dvec2(0.3, 0.2), 2.0, 4, 1.0, 0.5, 2.0);
    const glm::dvec3 force = particles.readPtr(0).force[0];
    expectNear(force, expected);
    // Rules out that the animated flag was ignored and the static noise used.
    EXPECT_NE(force, ForceModifier::computeStaticCurlNoise2d(glm::dvec2(0.3, 0.2), 4, 1.0, 0.5, 2.0));
}

// The pass takes the particles inside the field through the noise in blocks; each particle's
// force must still gain exactly its own one-point sample, whatever block it fell into.
class NoiseFieldPassTest : public ::testing::TestWithParam<bool> {};

// The parameter chooses a 2D or 3D effect. Each row builds its own effect and modifier, since this
// fixture carries no state.
TEST_P(NoiseFieldPassTest, EveryParticleGainsItsOnePointSampleBitForBit) {
    struct Case {
        std::string name;
        bool animated;
        std::int64_t octaves;
    };
    const std::vector<Case> cases = {{"static, one octave", false, 1},
                                     {"static, three octaves", false, 3},
                                     {"animated", true, 2}};
    const bool is3d = GetParam();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Effect effect(is3d);
        ParticleType& type = effect.particleTypes().add();
        type.weight() = AnimatedProperty<double>(0.75);
        auto& field = effect.sceneGraph().add<NoiseField>(emberlume::id_t());
        // A turned box of 4 by 3.6 by 3.2 around (0.2, -0.1, 0.3): some particles lie outside.
        field.position() = AnimatedProperty<glm::dvec3>(glm::dvec3(0.2, -0.1, 0.3));
        field.scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(4.0, 3.6, 3.2));
        field.rotation() = AnimatedProperty<glm::dvec3>(glm::dvec3(10.0, 25.0, -15.0));
        field.strength() = AnimatedProperty<double>(1.5);
        field.noiseOctaves() = StaticProperty<std::int64_t>(row.octaves);
        field.noiseAnimated(row.animated);
        const RuntimeContext context(0.4, 0.02);

        ForceModifier modifier;
        modifier.prepare(effect, context);
        const std::uint32_t count = 80;
        ParticleCollection particles = variedParticles(count, 7);
        // The same seed gives the input values again, because the run below overwrites the forces
        // in the first collection.
        const ParticleCollection before = variedParticles(count, 7);
        modifier.run(&effect, context, ParticleRuntimeId(0, type.id()), particles.writePtr(0), count);

        const ForceModifier::FieldFrame frame = ForceModifier::fieldFrame(field, effect.sceneGraph(), context);
        const CurveReader<double> weight(type.weight());
        int inside = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            SCOPED_TRACE("particle " + std::to_string(i));
            const ParticleCollection::ReadPtr p = before.readPtr(0);
            glm::dvec3 expected = p.force[i];
            // Outside particles must keep their force bit for bit. The noise pass adds nothing to
            // them, unlike the acceleration pass, which adds a zero sample.
            if (frame.contains(frame.localOffset(p.globalPosition[i]))) {
                ++inside;
                const glm::dvec3 sample = modifier.sampleNoiseField(field, frame, p.globalPosition[i], context.time());
                expected += sample * frame.strength * weight.at(p.life[i]);
            }
            const glm::dvec3 actual = particles.readPtr(0).force[i];
            // Comparing the bit patterns as integers also catches a zero whose sign differs, which
            // a floating-point comparison accepts.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(actual.x), std::bit_cast<std::uint64_t>(expected.x));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(actual.y), std::bit_cast<std::uint64_t>(expected.y));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(actual.z), std::bit_cast<std::uint64_t>(expected.z));
        }
        // More than two blocks inside and some particles outside.
        EXPECT_GT(inside, 32);
        EXPECT_LT(inside, static_cast<int>(count));
    }
}

// The last argument names the two instances 2d and 3d, so test output shows the mode instead of an
// index.
INSTANTIATE_TEST_SUITE_P(Dimensions, NoiseFieldPassTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "3d" : "2d"; });

TEST_F(ForceModifier3dTest, ZeroOctavesGiveNoForceRatherThanNaN) {
    auto& field = addField<NoiseField>(glm::dvec3(0.0), glm::dvec3(10.0));
    // In 3D the noise is brought to unit length, and a sum over no octaves has length 0, so
    // dividing by it would give 0 / 0. The negative count covers the static noise, and the 0 below
    // covers the animated one.
    field.noiseOctaves() = StaticProperty<std::int64_t>(-4);
    expectNear(forceAt(glm::dvec3(0.3, 0.2, 0.1)), glm::dvec3(0.0));
    field.noiseOctaves() = StaticProperty<std::int64_t>(0);
    field.noiseAnimated(true);
    expectNear(forceAt(glm::dvec3(0.3, 0.2, 0.1)), glm::dvec3(0.0));
}

TEST_F(ForceModifier3dTest, AHugeOctaveCountIsCappedInsteadOfStallingTheStep) {
    auto& field = addField<NoiseField>(glm::dvec3(0.0), glm::dvec3(10.0));
    // With persistence and lacunarity both at 1 the octaves neither fade nor rise in frequency, so
    // the sum stays finite and each further octave would still change it.
    field.noisePersistence() = AnimatedProperty<double>(1.0);
    field.noiseLacunarity() = AnimatedProperty<double>(1.0);
    // This count needs more than 32 bits, so cutting it down to a narrower type before applying
    // the cap would give a different number of octaves.
    field.noiseOctaves() = StaticProperty<std::int64_t>(4000000000);
    const glm::dvec3 capped = forceAt(glm::dvec3(0.3, 0.2, 0.1));
    field.noiseOctaves() = StaticProperty<std::int64_t>(ForceModifier::maxNoiseOctaves);
    // The cap itself must give exactly the same force, which shows that the count was limited to
    // maxNoiseOctaves.
    EXPECT_EQ(capped, forceAt(glm::dvec3(0.3, 0.2, 0.1)));
}

// --- Drag --------------------------------------------------------------------------------------

TEST_F(ForceModifierTest, DragOpposesTheMotionWeighedBySpeedAndSize) {
    // The expected force is minus the direction of motion times 3 * 0.5 = 1.5 and two factors. An
    // influence blends its factor from 1 to the full value, which is the squared speed or the
    // physical size times the largest size component. In the last row the speed factor is halfway
    // from 1 to 4, or 2.5, and the size factor halfway from 1 to 2, or 1.5.
    struct Row {
        std::string name;
        double velocityInfluence;
        double sizeInfluence;
        glm::dvec3 velocity;
        glm::dvec3 size;
        glm::dvec3 expected;
    };
    // Physical size 2, strength 3, weight 0.5.
    const std::vector<Row> rows = {
        {"at rest", 1.0, 1.0, glm::dvec3(0.0), glm::dvec3(1.0), glm::dvec3(0.0)},
        {"no influence: unit vector", 0.0, 0.0, glm::dvec3(0, 4, 0), glm::dvec3(1.0), glm::dvec3(0, -1.5, 0)},
        {"speed squared", 1.0, 0.0, glm::dvec3(3, 0, 0), glm::dvec3(1.0), glm::dvec3(-9 * 1.5, 0, 0)},
        {"largest size component", 0.0, 1.0, glm::dvec3(0, 0, 2), glm::dvec3(0.5, 2, 1), glm::dvec3(0, 0, -4 * 1.5)},
        {"half influence", 0.5, 0.5, glm::dvec3(2, 0, 0), glm::dvec3(1.0), glm::dvec3(-2.5 * 1.5 * 1.5, 0, 0)},
    };
    auto& field = addField<DragField>(glm::dvec3(0.0), glm::dvec3(100.0), 3.0);
    type().weight() = AnimatedProperty<double>(0.5);
    type().physicalSize() = AnimatedProperty<double>(2.0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        field.velocityInfluence() = StaticProperty<double>(row.velocityInfluence);
        field.sizeInfluence() = StaticProperty<double>(row.sizeInfluence);
        ParticleCollection particles = particlesAt({glm::dvec3(0.0)}, row.velocity);
        // Replaces the unit size from particlesAt, and has to happen before the run that reads it.
        particles.writePtr(0).size[0] = row.size;
        run(particles);
        expectNear(particles.readPtr(0).force[0], row.expected, 1e-9);
    }
}

TEST_F(ForceModifierTest, DragReadsTheVelocityThatVectorFieldsLeft) {
    Grid3d<glm::dvec3> grid(1, 1, 1);
    grid.cell(0, 0, 0) = glm::dvec3(0, 5, 0);
    effect.resources().vectorFields()["up"] = VectorFieldResource("up", grid);
    // The drag field comes first in the scene, so it is the fixed order of the passes, not scene
    // order, that lets drag see the new velocity.
    auto& drag = addField<DragField>(glm::dvec3(0.0), glm::dvec3(10.0));
    drag.velocityInfluence() = StaticProperty<double>(0.0);
    drag.sizeInfluence() = StaticProperty<double>(0.0);
    auto& vector = addField<VectorField>(glm::dvec3(0.0), glm::dvec3(10.0));
    vector.vectorFieldResourceId("up");
    // At full tightness the grid vector replaces the velocity and adds no force, so the force
    // checked below comes from drag alone.
    vector.tightness() = AnimatedProperty<double>(1.0);
    ParticleCollection particles = particlesAt({glm::dvec3(0.0)}, glm::dvec3(7, 0, 0));
    run(particles);
    expectNear(particles.readPtr(0).velocity[0], glm::dvec3(0, 5, 0));
    // Drag on the original velocity (7, 0, 0) would have given (-1, 0, 0).
    expectNear(particles.readPtr(0).force[0], glm::dvec3(0, -1, 0));
}

// --- Ranges ------------------------------------------------------------------------------------

TEST_F(ForceModifier3dTest, TwoRangesGiveTheSameArraysAsOneCall) {
    // One field of each kind takes part, so a pass that let state or a block boundary carry over
    // from one range to the next would show up.
    addField<AttractionField>(glm::dvec3(0.5), glm::dvec3(3.0)).infinite(true);
    auto& acceleration = addField<AccelerationField>(glm::dvec3(0.0), glm::dvec3(3.0));
    acceleration.accelerationGrid(2, 2, 2, std::vector<glm::dvec3>(8, glm::dvec3(0.3, -0.2, 0.7)),
                                  std::vector<double>(8, 0.4));
    acceleration.accelerationDirectionVariance() = AnimatedProperty<double>(30.0);
    Grid3d<glm::dvec3> grid(2, 2, 2);
    grid.cell(1, 1, 1) = glm::dvec3(1, 2, 3);
    effect.resources().vectorFields()["v"] = VectorFieldResource("v", grid);
    auto& vector = addField<VectorField>(glm::dvec3(0.0), glm::dvec3(3.0));
    vector.vectorFieldResourceId("v");
    vector.vectorFieldFilter(VectorField::Filter::linear);
    vector.tightness() = AnimatedProperty<double>(0.3);
    addField<NoiseField>(glm::dvec3(0.0), glm::dvec3(3.0)).noiseAnimated(true);
    addField<DragField>(glm::dvec3(0.0), glm::dvec3(3.0));

    ParticleCollection whole = variedParticles(200);
    ParticleCollection split = variedParticles(200);
    // One prepare serves all three runs: a snapshot can be applied to any number of ranges.
    modifier.prepare(effect, context);
    const ParticleRuntimeId id(0, typeId);
    modifier.run(&effect, context, id, whole.writePtr(0), 200);
    modifier.run(&effect, context, id, split.writePtr(0), 100);
    // The pointer starts at particle 100, and the count is that of the range, not of the
    // collection.
    modifier.run(&effect, context, id, split.writePtr(100), 100);
    EXPECT_TRUE(sameParticles(whole, split, 200));
    // Without this check the test would also pass if no field had touched the particles.
    EXPECT_FALSE(sameParticles(whole, variedParticles(200), 200));
}

}

namespace {

// Non-finite particles and degenerate fields reach no integer conversion or index: UBSan in the
// test build would stop the program, and nothing may throw.
TEST_F(ForceModifier3dTest, NonFiniteParticlesAndDegenerateFieldsNeitherThrowNorTrap) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Zero scale gives a radius of 0, and the infinite flag stops the radius test from turning the
    // particles away before the force is worked out.
    addField<AttractionField>(glm::dvec3(0.0), glm::dvec3(0.0)).infinite(true);
    auto& acceleration = addField<AccelerationField>(glm::dvec3(1e300), glm::dvec3(1e-300));
    acceleration.infinite(true);
    acceleration.accelerationGrid(100, 100, 1);
    acceleration.accelerationDirectionVariance() = AnimatedProperty<double>(nan);
    Grid3d<glm::dvec3> grid(3, 2, 1);
    effect.resources().vectorFields()["v"] = VectorFieldResource("v", grid);
    // Both filters turn positions into grid indices by their own route, so one field of each is
    // added and both act in the same run.
    for (const auto filter : {VectorField::Filter::none, VectorField::Filter::linear}) {
        auto& vector = addField<VectorField>(glm::dvec3(0.0), glm::dvec3(0.0));
        vector.vectorFieldResourceId("v");
        vector.vectorFieldFilter(filter);
        vector.infinite(true);
        vector.tightness() = AnimatedProperty<double>(nan);
    }
    auto& noise = addField<NoiseField>(glm::dvec3(0.0), glm::dvec3(inf));
    noise.noiseAnimated(true);
    noise.noiseAnimationTimeScale() = StaticProperty<double>(inf);
    noise.infinite(true);
    auto& drag = addField<DragField>(glm::dvec3(0.0), glm::dvec3(nan));
    drag.infinite(true);
    drag.rotation() = AnimatedProperty<glm::dvec3>(glm::dvec3(1e308));

    ParticleCollection particles = variedParticles(12);
    ParticleCollection::WritePtr p = particles.writePtr(0);
    // The loop below takes these values at shifted positions, so one particle mixes several of
    // them. Particle 0 gets the position (NaN, inf, -inf), velocity 1e308, life -1e308 and size 0.
    const double odd[] = {nan, inf, -inf, 1e308, -1e308, 0.0};
    for (std::uint32_t i = 0; i < 12; ++i) {
        p.globalPosition[i] = glm::dvec3(odd[i % 6], odd[(i + 1) % 6], odd[(i + 2) % 6]);
        p.velocity[i] = glm::dvec3(odd[(i + 3) % 6]);
        p.life[i] = odd[(i + 4) % 6];
        p.size[i] = glm::dvec3(odd[(i + 5) % 6]);
    }
    // Only the absence of an exception or trap is checked; the resulting values are not compared
    // with anything.
    EXPECT_NO_THROW(run(particles, RuntimeContext(inf, nan)));
    // Repeats the step along the 2D code paths with the particles as the first run left them, so
    // values it turned non-finite go in as well.
    effect.enable3d(false);
    EXPECT_NO_THROW(run(particles, RuntimeContext(-inf, 0.0)));
}

// A field flattened to no depth along an axis holds the particles that lie on it; they read the
// grid at its middle along that axis, as with a tiny depth, instead of at 0 / 0.
TEST_F(ForceModifier3dTest, AFlattenedVectorFieldReadsItsGridAsATinyDepthDoes) {
    Grid3d<glm::dvec3> grid(3, 3, 3);
    for (std::size_t z = 0; z < 3; ++z) {
        for (std::size_t y = 0; y < 3; ++y) {
            for (std::size_t x = 0; x < 3; ++x) {
                // The x component is at least 1, so no cell holds a zero vector, and a sample that
                // fell outside the grid can be told from a real one.
                grid.cell(x, y, z) = glm::dvec3(double(x) + 1.0, double(y) - 1.0, 2.0 * double(z));
            }
        }
    }
    effect.resources().vectorFields()["v"] = VectorFieldResource("v", grid);
    auto& field = addField<VectorField>(glm::dvec3(0.5, -0.25, 1.0), glm::dvec3(2.0));
    field.vectorFieldResourceId("v");
    // Puts the whole grid vector into the force, which is what forceAt returns.
    field.tightness() = AnimatedProperty<double>(0.0);
    for (const auto filter : {VectorField::Filter::none, VectorField::Filter::linear}) {
        field.vectorFieldFilter(filter);
        for (int axis = 0; axis < 3; ++axis) {
            SCOPED_TRACE(std::string(filter == VectorField::Filter::linear ? "linear" : "nearest") + ", flat along " +
                         "xyz"[axis]);
            glm::dvec3 onField(0.5 + 0.3, -0.25 - 0.4, 1.0 + 0.2);
            // Moves the particle onto the field's plane along the flattened axis, since a box
            // without depth contains nothing beside it. The middle of a grid 3 wide is cell 1.
            onField[axis] = glm::dvec3(0.5, -0.25, 1.0)[axis];
            glm::dvec3 scale(2.0);
            scale[axis] = 1e-12;
            field.scale() = AnimatedProperty<glm::dvec3>(scale);
            const glm::dvec3 tiny = forceAt(onField);
            scale[axis] = 0.0;
            field.scale() = AnimatedProperty<glm::dvec3>(scale);
            const glm::dvec3 flat = forceAt(onField);
            // If the tiny box had missed the particle, both forces would be zero and their
            // comparison would say nothing.
            ASSERT_NE(tiny, glm::dvec3(0.0));
            expectNear(flat, tiny);
        }
    }
}

}
