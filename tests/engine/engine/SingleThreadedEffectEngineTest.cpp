/*
 * Drives a single-threaded engine step by step over a small effect and checks its clock, triggers,
 * spawning, restarts and handling of odd settings. The fixture builds the engine on a still empty
 * effect and then adds a type and an emitter, so particle instances exist only once a step has
 * run. Tests edit the effect between steps and look for the change after the next one. With the
 * count at zero nothing is emitted by itself; a test asks for a burst or spawns particles
 * directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/engine/common/GlmPrint.h"
#include "tests/engine/engine/EngineTestSupport.h"
#include "engine/effect/Effect.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleType.h"
#include "engine/engine/SingleThreadedEffectEngine.h"

using namespace emberlume;

namespace {

// An effect with one particle type and one primary emitter, and an engine on it.
class SingleThreadedEffectEngineTest : public ::testing::Test {
protected:
    SingleThreadedEffectEngineTest() {
        typeId = effect.particleTypes().add().id();
        // Without this, the emitter's own particles would mix with those a test spawns and counts.
        type().count() = AnimatedProperty<double>(0.0);
        emitter = &addEmitter({typeId});
    }

    ParticleEmitter& addEmitter(const std::vector<emberlume::id_t>& types) {
        auto& added = effect.sceneGraph().add<ParticleEmitter>(emberlume::id_t());
        added.particleTypes(types);
        return added;
    }

    // Emits the given number once, with no repeat, so later steps leave the total alone. The count
    // belongs to the type, so any other emitter of that type sees it as well.
    void burstAtStart(double count) {
        type().count() = AnimatedProperty<double>(count);
        emitter->emissionMode(ParticleEmitter::EmissionMode::burst_start);
        emitter->repeat(false);
    }

    // Declared before the engine, which refers to it: members are built in this order and
    // destroyed in reverse, so the effect outlives the engine.
    Effect effect{true};
    // Adding a type may move the others, so the fixture's type is looked up by id.
    ParticleType& type() { return effect.particleTypes().at(typeId); }

    emberlume::id_t typeId;
    // Tests go on using this pointer after adding more emitters, so it relies on the scene graph
    // keeping emitters in place.
    ParticleEmitter* emitter = nullptr;
    // The capacity of 50 applies to each pair of emitter and particle type, not to the whole
    // engine.
    SingleThreadedEffectEngine engine{effect, 50};
};


// --- time and context ---

TEST_F(SingleThreadedEffectEngineTest, AFreshEngineHasNoTimeNoTriggersAndNoInstances) {
    const RuntimeContext context = engine.runtimeContext();
    EXPECT_EQ(context.time(), 0.0);
    EXPECT_EQ(context.deltaTime(), 0.0);
    EXPECT_TRUE(context.triggerActivationTimes().empty());
    // The effect already has its emitter and type, but no step has created their instance yet.
    EXPECT_EQ(engine.particles(0, 0), nullptr);
    EXPECT_EQ(engine.particleCount(), 0u);
    EXPECT_EQ(engine.particleCapacity(), 50u);
    EXPECT_EQ(&engine.effect(), &effect);
}

TEST_F(SingleThreadedEffectEngineTest, EachStepSeesTheTimeAtItsStart) {
    // A burst at 0.1 is seen by the step starting at 0.1, the second one.
    burstAtStart(2.0);
    emitter->start(0.1);
    engine.advance(0.1);
    EXPECT_EQ(engine.particleCount(0, 0), 0u);
    engine.advance(0.1);
    EXPECT_EQ(engine.particleCount(0, 0), 2u);
    EXPECT_DOUBLE_EQ(engine.runtimeContext().time(), 0.2);
    EXPECT_EQ(engine.runtimeContext().deltaTime(), 0.1);
    // A step of zero length leaves the clock where it was.
    engine.advance(0.0);
    EXPECT_DOUBLE_EQ(engine.runtimeContext().time(), 0.2);
}

// The time reads the sum of the steps as exact arithmetic rounds it, however many there were:
// 100 steps of 0.01 s are 1 s, not 1.0000000000000007. Steps of n / d seconds, so that the
// expected time is a whole number of seconds.
TEST_F(SingleThreadedEffectEngineTest, TheTimeIsTheRoundedSumOfTheSteps) {
    struct Row {
        int numerator;
        int denominator;
        int steps;
        double seconds;
    };
    const std::vector<Row> rows = {
        {1, 100, 100, 1.0}, {1, 60, 60, 1.0}, {1, 60, 120, 2.0}, {1, 10, 10, 1.0},
        {1, 100, 1000, 10.0}, {1, 60, 3600, 60.0}, {3, 100, 100, 3.0}, {1, 30, 90, 3.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.steps << " steps of " << row.numerator << "/" << row.denominator);
        // Sets the clock back to zero, so that each row sums only its own steps.
        engine.restart(true);
        const double step = static_cast<double>(row.numerator) / static_cast<double>(row.denominator);
        for (int k = 0; k < row.steps; ++k) {
            engine.advance(step);
        }
        // Exact on purpose: 3600 steps of 1/60 must read 60.0, with no tolerance for accumulated
        // rounding.
        EXPECT_EQ(engine.runtimeContext().time(), row.seconds);
    }
}

// --- triggers ---

TEST_F(SingleThreadedEffectEngineTest, ATriggerFiresInTheMiddleOfTheComingStepOnce) {
    effect.triggers().emplace(5, Trigger{});
    // The effect has no trigger 9, so the request is ignored.
    engine.activateTrigger(9);
    EXPECT_TRUE(engine.runtimeContext().triggerActivationTimes().empty());

    engine.advance(0.1);
    engine.activateTrigger(5);
    // The clock is at 0.1 and the last step took 0.1; half of that is added, giving 0.15.
    EXPECT_DOUBLE_EQ(engine.runtimeContext().triggerActivationTime(5), 0.15);
    engine.advance(0.2);
    // The clock is now at 0.3 and a new activation would land at 0.4, but the first one stands
    // until a restart.
    engine.activateTrigger(5);
    EXPECT_DOUBLE_EQ(engine.runtimeContext().triggerActivationTime(5), 0.15);

    // Even a restart that keeps the particles forgets the activations.
    engine.restart(false);
    EXPECT_FALSE(engine.runtimeContext().triggerActivated(5));
    engine.activateTrigger(5);
    // The restart clears the step length too; half of the earlier 0.2 would otherwise give 0.1.
    EXPECT_EQ(engine.runtimeContext().triggerActivationTime(5), 0.0);
}

TEST_F(SingleThreadedEffectEngineTest, ATriggeredEmitterStartsAfterActivation) {
    effect.triggers().emplace(5, Trigger{});
    burstAtStart(3.0);
    emitter->startTrigger(5);
    engine.advance(0.1);
    engine.advance(0.1);
    EXPECT_EQ(engine.particleCount(), 0u);
    // Two steps have brought the clock to 0.2, so the activation falls at 0.25. The step starting
    // at 0.2 is too early for it, and the one starting at 0.3 emits the burst.
    engine.activateTrigger(5);
    engine.advance(0.1);
    EXPECT_EQ(engine.particleCount(), 0u);  // the burst is due at 0.25, inside the next step
    engine.advance(0.1);
    EXPECT_EQ(engine.particleCount(), 3u);
}

// --- spawning ---

TEST_F(SingleThreadedEffectEngineTest, SpawnRequestsReachPrimaryEmittersOnly) {
    const emberlume::id_t second = effect.particleTypes().add().id();
    emitter->particleTypes({typeId, second});
    ParticleEmitter& secondary = addEmitter({typeId});
    secondary.primary(false);
    // Creates the instances without moving the clock; spawning needs them to exist.
    engine.advance(0.0);

    // Without a type id the request goes to each type of the emitter, 30 particles apiece.
    engine.spawnParticles(emitter->id(), 30, 0.0);
    EXPECT_EQ(engine.particleCount(emitter->id(), typeId), 30u);
    EXPECT_EQ(engine.particleCount(emitter->id(), second), 30u);
    // 30 and 30 would make 60, so the second request is cut off at the capacity of 50.
    engine.spawnParticles(emitter->id(), 30, 0.0);
    EXPECT_EQ(engine.particleCount(emitter->id(), typeId), 50u);

    // Both forms of the call must refuse an emitter that is not primary.
    engine.spawnParticles(secondary.id(), 5, 0.0);
    engine.spawnParticles(secondary.id(), typeId, 5, 0.0);
    EXPECT_EQ(engine.particleCount(secondary.id(), typeId), 0u);
    engine.spawnParticles(77, 5, 0.0);
    // The unknown emitter 77 added nothing: two types at 50 each make 100.
    EXPECT_EQ(engine.particleCount(), 100u);
}

TEST_F(SingleThreadedEffectEngineTest, SpawnedParticlesAreFirstModifiedByTheNextStep) {
    engine.advance(0.1);
    engine.spawnParticles(emitter->id(), typeId, 2, 0.0);
    // The collection is read again through this pointer after the next step, so it must survive
    // that step.
    const ParticleCollection* particles = engine.particles(emitter->id(), typeId);
    ASSERT_NE(particles, nullptr);
    EXPECT_EQ(particles->count(), 2u);
    EXPECT_EQ(particles->readPtr(0).life[0], 0.0);
    engine.advance(0.1);
    EXPECT_GT(particles->readPtr(0).life[0], 0.0);
}

// --- restart and seeds ---

TEST_F(SingleThreadedEffectEngineTest, RestartWithResetRemovesParticlesAndRestartsIds) {
    burstAtStart(4.0);
    engine.advance(0.1);
    engine.restart(true);
    EXPECT_EQ(engine.particleCount(), 0u);
    EXPECT_EQ(engine.runtimeContext().time(), 0.0);
    engine.advance(0.1);
    // Numbering starts over at 0; without the reset of ids the new burst would go on from 4.
    EXPECT_EQ(engine.particles(0, 0)->readPtr(0).id[0], 0u);
}

TEST_F(SingleThreadedEffectEngineTest, RestartWithoutResetKeepsTheParticles) {
    burstAtStart(4.0);
    engine.advance(0.1);
    engine.restart(false);
    EXPECT_EQ(engine.particleCount(), 4u);
    EXPECT_EQ(engine.runtimeContext().time(), 0.0);
}

TEST_F(SingleThreadedEffectEngineTest, RestartDoesNotReseedButSeedDoes) {
    burstAtStart(5.0);
    // Makes the lifespan depend on the random numbers, so it reveals where the random sequence
    // stands.
    type().lifespanVariance() = StaticProperty<double>(0.5);
    auto firstLifespan = [&] { return engine.particles(0, 0)->readPtr(0).lifespan[0]; };
    engine.advance(0.1);
    const double fromDefaultSeed = firstLifespan();
    engine.restart(true);
    engine.advance(0.1);
    // The restart went on with the random sequence instead of rewinding it, so the same burst
    // draws another lifespan.
    EXPECT_NE(firstLifespan(), fromDefaultSeed);
    // This seed repeats the lifespan drawn by the fresh engine, so it has to match the engine's
    // default seed.
    engine.seed(5489);
    engine.restart(true);
    engine.advance(0.1);
    EXPECT_EQ(firstLifespan(), fromDefaultSeed);
}

// --- the runtime instances follow the effect ---

TEST_F(SingleThreadedEffectEngineTest, EmittersAddedOrRemovedBetweenStepsChangeTheInstancesAtTheNextStep) {
    engine.advance(0.1);
    const emberlume::id_t added = addEmitter({typeId}).id();
    // The instance appears with the next step, not when the emitter is added.
    EXPECT_EQ(engine.particles(added, typeId), nullptr);
    engine.advance(0.1);
    EXPECT_NE(engine.particles(added, typeId), nullptr);
    effect.sceneGraph().remove(added);
    engine.advance(0.1);
    EXPECT_EQ(engine.particles(added, typeId), nullptr);
}

TEST_F(SingleThreadedEffectEngineTest, ParticleArraysStayPutWhileOtherInstancesComeAndGo) {
    engine.advance(0.1);
    const ParticleCollection* before = engine.particles(0, 0);
    // The address of the array itself is kept, as callers may hold it across steps.
    const double* lives = before->readPtr(0).life;
    const emberlume::id_t added = addEmitter({typeId}).id();
    // Several additions at once, so that the engine's store of instances has to grow.
    for (int k = 0; k < 5; ++k) {
        addEmitter({typeId});
    }
    engine.advance(0.1);
    effect.sceneGraph().remove(added);
    engine.advance(0.1);
    EXPECT_EQ(engine.particles(0, 0)->readPtr(0).life, lives);
}

TEST_F(SingleThreadedEffectEngineTest, DeadParticlesAreRemovedAtTheNextStep) {
    burstAtStart(3.0);
    // Each step of 0.1 adds 0.1 / 0.25 = 0.4 to the life, starting with the step that emits: 0.4,
    // 0.8, 1.2.
    type().lifespan() = AnimatedProperty<double>(0.25);
    engine.advance(0.1);
    engine.advance(0.1);
    engine.advance(0.1);
    // Life 1.2 after the third step: still there, removed by the fourth.
    EXPECT_EQ(engine.particleCount(), 3u);
    EXPECT_GT(engine.particles(0, 0)->readPtr(0).life[0], 1.0);
    engine.advance(0.1);
    EXPECT_EQ(engine.particleCount(), 0u);
}

// --- bad input ---

TEST_F(SingleThreadedEffectEngineTest, ADanglingParticleTypeIsSkippedInEveryStep) {
    burstAtStart(3.0);
    // The unknown id comes first, so skipping it must not keep the valid type after it from being
    // served.
    emitter->particleTypes({42, typeId});
    for (int k = 0; k < 5; ++k) {
        ASSERT_NO_THROW(engine.advance(0.1));
    }
    EXPECT_EQ(engine.particleCount(emitter->id(), 42), 0u);
    EXPECT_EQ(engine.particleCount(emitter->id(), typeId), 3u);
    engine.spawnParticles(emitter->id(), 4, 0.0);
    EXPECT_EQ(engine.particleCount(emitter->id(), 42), 0u);
    // A type removed while its particles live: they are left as they are, without errors.
    effect.particleTypes().remove(typeId);
    EXPECT_NO_THROW(engine.advance(0.1));
}

TEST_F(SingleThreadedEffectEngineTest, DegenerateSettingsNeitherThrowNorHang) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Far beyond the capacity; the engine has to cut the number off rather than loop over it.
    type().count() = AnimatedProperty<double>(1e12);
    type().lifespan() = AnimatedProperty<double>(nan);
    type().size() = AnimatedProperty<glm::dvec3>(glm::dvec3(nan));
    emitter->duration(0.0);
    emitter->shape(ParticleEmitter::Shape::cuboid);
    emitter->distribution(ParticleEmitter::Distribution::grid_ordered);
    // A grid without cells, in which no particle can be given a place by dividing by the cell
    // counts.
    emitter->gridSize(0, 0, 0);
    emitter->position() = AnimatedProperty<glm::dvec3>(glm::dvec3(nan));
    ParticleEmitter& grid = addEmitter({typeId});
    grid.shape(ParticleEmitter::Shape::ellipse);
    grid.distribution(ParticleEmitter::Distribution::grid_random);
    grid.gridSize(0, 1, 0);
    for (int k = 0; k < 5; ++k) {
        ASSERT_NO_THROW(engine.advance(1.0 / 60.0));
    }
    // Both emitters share the type and its huge count, so each fills up to its 50 and stays full.
    EXPECT_EQ(engine.particleCount(), 100u);
}

}
