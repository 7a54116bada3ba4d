#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/engine/common/GlmPrint.h"
#include "tests/engine/engine/EngineTestSupport.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleType.h"
#include "engine/effect/ParticleTypeCollection.h"
#include "engine/effect/SceneGraph.h"
#include "engine/engine/ParticleEmission.h"
#include "engine/engine/ParticleRuntimeInstanceCollection.h"

using namespace emberlume;
using emberlume::test::keyframed;

namespace {

constexpr std::uint32_t nullId = 0xFFFFFFFFu;

// A scene, its particle types and the runtime instances of one engine, stepped by hand the
// way an engine does: match, then emission.
class ParticleEmissionTest : public ::testing::Test {
protected:
    EmissionScene scene() const { return EmissionScene{sceneGraph, types, is3d}; }

    ParticleEmitter& addEmitter(std::vector<emberlume::id_t> typeIds) {
        auto& emitter = sceneGraph.add<ParticleEmitter>(emberlume::id_t());
        emitter.particleTypes(typeIds);
        return emitter;
    }

    ParticleType& addType(double count) {
        ParticleType& type = types.add();
        type.count() = AnimatedProperty<double>(count);
        return type;
    }

    void step(double time, double dt, const RuntimeContext::TriggerActivationTimes& triggers = {}) {
        instances.match(sceneGraph, capacity);
        emission.generate(scene(), RuntimeContext(time, dt, triggers));
    }

    // Steps of length dt from time 0; returns the count of the first instance after each.
    std::vector<std::uint32_t> run(int steps, double dt) {
        std::vector<std::uint32_t> counts;
        for (int k = 0; k < steps; ++k) {
            step(k * dt, dt);
            counts.push_back(instances.begin()->particles().count());
        }
        return counts;
    }

    ParticleRuntimeInstance& first() { return *instances.begin(); }

    SceneGraph sceneGraph;
    ParticleTypeCollection types;
    ParticleRuntimeInstanceCollection instances;
    ParticleEmission emission{instances};
    bool is3d = true;
    std::uint32_t capacity = 100;
};


// --- primary emission ---

TEST_F(ParticleEmissionTest, ContinuousEmissionCarriesFractionsOver) {
    addType(2.0);
    addEmitter({0});
    step(0.0, 0.25);
    EXPECT_EQ(first().particles().count(), 0u);
    EXPECT_EQ(first().emissionCount(), 0.5);
    step(0.25, 0.25);
    EXPECT_EQ(first().particles().count(), 1u);
    EXPECT_EQ(first().emissionCount(), 0.0);
}

TEST_F(ParticleEmissionTest, TenPerSecondAtSixtyStepsPerSecondEmitsInTheSixthStep) {
    addType(10.0);
    addEmitter({0}).duration(100.0);
    // Six steps of 1/60 s at 10 per second sum to 0.9999999999999999, which exact arithmetic
    // makes 1: the first particle comes in the sixth step, not a step late.
    const std::vector<std::uint32_t> counts = run(7, 1.0 / 60.0);
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 1, 1}));
}

TEST_F(ParticleEmissionTest, BurstAtStartOnceOrAtEveryLifetimeStart) {
    addType(3.0);
    ParticleEmitter& emitter = addEmitter({0});
    emitter.emissionMode(ParticleEmitter::EmissionMode::burst_start);
    emitter.repeat(false);
    EXPECT_EQ(run(30, 0.1), (std::vector<std::uint32_t>(30, 3)));

    instances.remove(instances.begin());
    emitter.repeat(true);
    const std::vector<std::uint32_t> counts = run(25, 0.1);
    EXPECT_EQ(counts[0], 3u);
    EXPECT_EQ(counts[9], 3u);
    EXPECT_EQ(counts[10], 6u);
    EXPECT_EQ(counts[24], 9u);
}

TEST_F(ParticleEmissionTest, BurstAtEndFiresInTheLastStepOfTheLifetime) {
    addType(4.0);
    ParticleEmitter& emitter = addEmitter({0});
    emitter.emissionMode(ParticleEmitter::EmissionMode::burst_end);
    emitter.repeat(false);
    const std::vector<std::uint32_t> counts = run(12, 0.25);
    // tau > duration - dt first holds in the step starting at 1.0, which the inclusive end of
    // the lifetime still counts as active; at 0.75, 0.75 > 0.75 fails.
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{0, 0, 0, 0, 4, 4, 4, 4, 4, 4, 4, 4}));
}

TEST_F(ParticleEmissionTest, AFullCollectionDeliversABurstAsRoomFrees) {
    capacity = 3;
    addType(5.0);
    ParticleEmitter& emitter = addEmitter({0});
    emitter.emissionMode(ParticleEmitter::EmissionMode::burst_start);
    emitter.repeat(false);
    step(0.0, 0.1);
    EXPECT_EQ(first().particles().count(), 3u);
    EXPECT_EQ(first().emissionCount(), 2.0);
    first().particles().remove(0);
    step(0.1, 0.1);
    EXPECT_EQ(first().particles().count(), 3u);
    EXPECT_EQ(first().emissionCount(), 1.0);
}

TEST_F(ParticleEmissionTest, AStartTriggerHoldsEmissionBackUntilItFires) {
    addType(10.0);
    ParticleEmitter& emitter = addEmitter({0});
    emitter.startTrigger(4);
    step(0.0, 0.5);
    step(0.5, 0.5);
    EXPECT_EQ(first().particles().count(), 0u);
    EXPECT_EQ(first().emissionCount(), 0.0);
    step(1.0, 0.5, {{4, 0.75}});
    EXPECT_EQ(first().particles().count(), 5u);
}

TEST_F(ParticleEmissionTest, SecondaryEmittersDoNotEmitOnTheirOwn) {
    addType(10.0);
    addEmitter({0}).primary(false);
    step(0.0, 1.0);
    EXPECT_EQ(first().particles().count(), 0u);
    EXPECT_EQ(first().emissionCount(), 0.0);
}

// --- what a new particle gets from its emitter ---

TEST_F(ParticleEmissionTest, NewParticlesSitAtTheEmitterAndCarryRunningIds) {
    addType(3.0).positionRelative(false);
    addType(3.0).positionRelative(true);
    ParticleEmitter& emitter = addEmitter({0, 1});
    emitter.emissionMode(ParticleEmitter::EmissionMode::burst_start);
    emitter.position() = AnimatedProperty<glm::dvec3>(glm::dvec3(1, 2, 3));
    step(0.0, 0.1);
    const auto absolute = instances.at(0, 0).particles().readPtr(0);
    const auto relative = instances.at(0, 1).particles().readPtr(0);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(absolute.id[i], i);
        EXPECT_EQ(relative.id[i], i + 3);
        EXPECT_EQ(absolute.parentId[i], nullId);
        EXPECT_EQ(absolute.position[i], glm::dvec3(1, 2, 3));
        EXPECT_EQ(relative.position[i], glm::dvec3(0.0));
        EXPECT_EQ(relative.globalPosition[i], glm::dvec3(1, 2, 3));
    }
    EXPECT_EQ(emission.nextParticleId(), 6u);
}

TEST_F(ParticleEmissionTest, InheritedVelocityFollowsTheEmitterOverItsLastTenthOfASecond) {
    ParticleType& type = addType(1.0);
    type.inheritedVelocity() = AnimatedProperty<double>(1.0);
    ParticleEmitter& emitter = addEmitter({0});
    emitter.emissionMode(ParticleEmitter::EmissionMode::burst_start);
    emitter.directionMode(ParticleEmitter::DirectionMode::inherit);
    emitter.spread() = AnimatedProperty<double>(0.0);
    emitter.duration(2.0);
    // Moves along x by 4 per lifetime (2 per second); the estimate divides by 0.1 times the
    // duration, not by 0.1 alone.
    emitter.position() = keyframed<glm::dvec3>({{0.0, glm::dvec3(0.0)}, {1.0, glm::dvec3(4, 0, 0)}});
    step(1.0, 2.0);
    const glm::dvec3 velocity = first().particles().readPtr(0).velocity[0];
    EXPECT_NEAR(velocity.x, 0.2 / 0.2, 0.02);
    EXPECT_NEAR(velocity.y, 0.0, 1e-12);
}

// --- emission from parent particles ---

class SecondaryEmissionTest : public ParticleEmissionTest {
protected:
    SecondaryEmissionTest() {
        addType(0.0);
        ParticleType& childType = addType(2.0);
        childType.parent(0);
        addEmitter({0}).emissionMode(ParticleEmitter::EmissionMode::burst_start);
        childEmitter = &addEmitter({1});
        childEmitter->primary(false);
        childEmitter->emissionMode(ParticleEmitter::EmissionMode::burst_end);
        instances.match(sceneGraph, capacity);
    }

    // Parent particles with the given lives, lifespan 1, at (k, 0, 0) moving along y.
    void setParents(const std::vector<double>& lives) {
        ParticleCollection& parents = instances.at(0, 0).particles();
        parents.clear();
        parents.add(static_cast<std::uint32_t>(lives.size()));
        auto p = parents.writePtr(0);
        for (std::uint32_t k = 0; k < lives.size(); ++k) {
            p.id[k] = 100 + k;
            p.life[k] = lives[k];
            p.lifespan[k] = 1.0;
            p.globalPosition[k] = glm::dvec3(k, 0, 0);
            p.velocity[k] = glm::dvec3(0, 1, 0);
        }
    }

    ParticleRuntimeInstance& children() { return instances.at(1, 1); }

    ParticleEmitter* childEmitter = nullptr;
};

TEST_F(SecondaryEmissionTest, BurstAtEndEmitsFromEachDyingParentAtItsPosition) {
    setParents({0.5, 1.01, 0.2, 1.2});
    step(5.0, 0.1);
    const auto c = children().particles().readPtr(0);
    ASSERT_EQ(children().particles().count(), 4u);
    EXPECT_EQ(c.parentId[0], 101u);
    EXPECT_EQ(c.parentId[1], 101u);
    EXPECT_EQ(c.parentId[2], 103u);
    EXPECT_EQ(c.position[0], glm::dvec3(1, 0, 0));
    EXPECT_EQ(c.position[2], glm::dvec3(3, 0, 0));
}

TEST_F(SecondaryEmissionTest, ContinuousEmissionFollowsEachParentsAge) {
    childEmitter->emissionMode(ParticleEmitter::EmissionMode::continuous);
    setParents({0.5, 0.5, 0.5});
    step(0.0, 0.25);
    // 2 per second over 0.25 s per parent: the fraction carries over from parent to parent.
    EXPECT_EQ(children().particles().count(), 1u);
    EXPECT_EQ(children().emissionCount(), 0.5);
}

TEST_F(SecondaryEmissionTest, ContinuousEmissionReadsTheCountOverTheParentEmittersDuration) {
    // Count 0 to 10 per second over the curve; the parent emitter lasts 1 s, the child's own
    // 4 s only wraps the parent's age.
    types.at(1).count() = keyframed<double>({{0.0, 0.0}, {1.0, 10.0}});
    static_cast<ParticleEmitter&>(sceneGraph.at(0)).duration(1.0);
    childEmitter->duration(4.0);
    childEmitter->emissionMode(ParticleEmitter::EmissionMode::continuous);
    setParents({0.5});
    step(0.0, 0.25);
    // Age 0.5 s: count at 0.5 / 1 is 5 per second, 1.25 over the step. Over the child's
    // duration it would be count at 0.125, 0.3125 over the step and no particle.
    EXPECT_EQ(children().particles().count(), 1u);
    // The count curve is read from its sampled cache, so only nearly 0.25.
    EXPECT_NEAR(children().emissionCount(), 0.25, 0.02);
}

// The step that ages a parent first is the step of its birth: a parent of life 0.05 was aged
// by an earlier step, which burst for it, whatever that step's length.
TEST_F(SecondaryEmissionTest, BurstAtStartForParentsNotAgedYet) {
    childEmitter->emissionMode(ParticleEmitter::EmissionMode::burst_start);
    setParents({0.0, 0.05, 0.5});
    step(0.0, 0.1);
    const auto c = children().particles().readPtr(0);
    ASSERT_EQ(children().particles().count(), 2u);
    EXPECT_EQ(c.parentId[0], 100u);
    EXPECT_EQ(c.parentId[1], 100u);
}

TEST_F(SecondaryEmissionTest, AStartTriggerHoldsEmissionFromParentsBack) {
    childEmitter->startTrigger(2);
    setParents({1.5});
    step(0.0, 0.1);
    EXPECT_EQ(children().particles().count(), 0u);
    step(0.1, 0.1, {{2, 0.0}});
    EXPECT_EQ(children().particles().count(), 2u);
}

TEST_F(SecondaryEmissionTest, ANonRepeatingEmitterStopsAfterItsDurationOfParentAge) {
    childEmitter->emissionMode(ParticleEmitter::EmissionMode::continuous);
    childEmitter->repeat(false);
    childEmitter->duration(0.5);
    // Parents aged 0.6 s and 0.9 s (lifespan 1): beyond the duration.
    setParents({0.6, 0.9});
    step(0.0, 1.0);
    EXPECT_EQ(children().particles().count(), 0u);
    EXPECT_EQ(children().emissionCount(), 0.0);
}

// Parent types in a loop have no order of parents before children: the earliest instance in
// the list emits first, and the other emits from its parents and from those it just gained.
TEST_F(ParticleEmissionTest, ParentTypesInALoopEmitFromEachOtherInListOrder) {
    addType(10.0);
    addType(10.0);
    types.at(0).parent(1);
    types.at(1).parent(0);
    addEmitter({0}).primary(false);
    addEmitter({1}).primary(false);
    instances.match(sceneGraph, capacity);
    for (ParticleRuntimeInstance& instance : instances) {
        instance.particles().add(1);
        ParticleCollection::WritePtr p = instance.particles().writePtr(0);
        p.life[0] = 0.5;
        p.lifespan[0] = 1.0;
    }
    // 10 per second over 0.1 s: one particle from each parent.
    step(0.0, 0.1);
    EXPECT_EQ(instances.at(1, 1).particles().count(), 2u);
    EXPECT_EQ(instances.at(0, 0).particles().count(), 3u);
}

// --- seeds, reset and spawn requests ---

TEST_F(ParticleEmissionTest, SeededAlikeIsIdenticalAndAResetAloneIsNot) {
    addType(50.0).lifespanVariance() = StaticProperty<double>(0.5);
    addEmitter({0}).shape(ParticleEmitter::Shape::cuboid);
    ParticleRuntimeInstanceCollection otherInstances;
    ParticleEmission other(otherInstances);
    emission.seed(9);
    other.seed(9);
    for (int k = 0; k < 5; ++k) {
        step(k * 0.1, 0.1);
        otherInstances.match(sceneGraph, capacity);
        other.generate(scene(), RuntimeContext(k * 0.1, 0.1));
    }
    ASSERT_EQ(first().particles().count(), 25u);
    EXPECT_TRUE(test::sameParticles(first().particles(), otherInstances.begin()->particles(), 25));

    emission.reset();
    EXPECT_EQ(first().particles().count(), 0u);
    EXPECT_EQ(emission.nextParticleId(), 0u);
    step(0.0, 0.1);
    step(0.1, 0.1);
    otherInstances.begin()->reset();
    ParticleRuntimeInstanceCollection freshInstances;
    ParticleEmission fresh(freshInstances);
    fresh.seed(9);
    freshInstances.match(sceneGraph, capacity);
    fresh.generate(scene(), RuntimeContext(0.0, 0.1));
    fresh.generate(scene(), RuntimeContext(0.1, 0.1));
    EXPECT_EQ(first().particles().readPtr(0).id[0], 0u);
    EXPECT_NE(first().particles().readPtr(0).lifespan[0], freshInstances.begin()->particles().readPtr(0).lifespan[0]);
}

TEST_F(ParticleEmissionTest, SpawnRequestsReachOnlyExistingPairs) {
    addType(0.0);
    addEmitter({0});
    instances.match(sceneGraph, capacity);
    emission.generate(scene(), 0, 1, 5, 0.0);
    emission.generate(scene(), 3, 0, 5, 0.0);
    EXPECT_EQ(first().particles().count(), 0u);
    emission.generate(scene(), 0, 0, 5, 0.0);
    EXPECT_EQ(first().particles().count(), 5u);
    EXPECT_EQ(first().emissionCount(), 0.0);
}

// --- bad input ---

TEST_F(ParticleEmissionTest, ADanglingParticleTypeIsSkippedAndTheOthersStillEmit) {
    addType(10.0);
    addEmitter({7, 0});
    EXPECT_NO_THROW(step(0.0, 1.0));
    EXPECT_EQ(instances.at(0, 7).particles().count(), 0u);
    EXPECT_EQ(instances.at(0, 0).particles().count(), 10u);
    emission.generate(scene(), 0, 7, 3, 0.0);
    EXPECT_EQ(instances.at(0, 7).particles().count(), 0u);
}

TEST_F(ParticleEmissionTest, HugeAndNotANumberCountsStayWithinTheCapacity) {
    struct Row {
        std::string name;
        double count;
        std::uint32_t particles;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Row> rows = {
        {"huge", 1e30, 100}, {"infinite", inf, 100}, {"NaN", std::nan(""), 0}, {"negative", -5.0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        types.clear();
        sceneGraph.clear();
        instances.remove(instances.begin(), instances.end());
        addType(row.count);
        addEmitter({0});
        step(0.0, 0.5);
        step(0.5, 0.5);
        EXPECT_EQ(first().particles().count(), row.particles);
        EXPECT_FALSE(std::isnan(first().emissionCount()));
    }
}

TEST_F(ParticleEmissionTest, AZeroDurationEmitterGivesFiniteParticles) {
    ParticleType& type = addType(20.0);
    type.inheritedVelocity() = AnimatedProperty<double>(0.5);
    ParticleEmitter& emitter = addEmitter({0});
    emitter.duration(0.0);
    emitter.position() = keyframed<glm::dvec3>({{0.0, glm::dvec3(0.0)}, {1.0, glm::dvec3(4, 0, 0)}});
    step(0.0, 0.5);
    step(0.5, 0.5);
    const auto p = first().particles().readPtr(0);
    ASSERT_GT(first().particles().count(), 0u);
    for (std::uint32_t i = 0; i < first().particles().count(); ++i) {
        EXPECT_TRUE(std::isfinite(glm::length(p.velocity[i])));
        EXPECT_TRUE(std::isfinite(glm::length(p.position[i])));
        EXPECT_TRUE(std::isfinite(p.lifespan[i]));
    }
}

}
