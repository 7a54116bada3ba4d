/*
 * Checks how an engine that spreads particle work over a thread pool divides that work, and that
 * the particles come out identical to those of the single-threaded engine. The first tests feed
 * plain numbers to the static splitting functions. The fixture tests spawn chosen particle counts
 * into two instances, then look at thread counts, pool ownership and failures. The determinism
 * tests build effects with fields, colliders and secondary emitters, drive both engines with the
 * same seed and steps, and compare the results. Such a comparison means little if few particles
 * live or the fields do nothing, so both conditions are checked too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/engine/engine/ChainEffect.h"
#include "tests/engine/engine/EngineTestSupport.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/AttractionField.h"
#include "engine/effect/DragField.h"
#include "engine/effect/Effect.h"
#include "engine/effect/LineCollider.h"
#include "engine/effect/NoiseField.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleType.h"
#include "engine/effect/PlaneCollider.h"
#include "engine/effect/VectorField.h"
#include "engine/engine/MultiThreadedEffectEngine.h"
#include "engine/engine/SingleThreadedEffectEngine.h"

using namespace emberlume;
using emberlume::test::keyframed;

namespace {

// --- Splitting ---------------------------------------------------------------------------------

TEST(MultiThreadedEffectEngineSplit, TasksAreTheWorkersOrTheWholeChunksWhicheverIsFewer) {
    struct Row {
        std::string name;
        std::uint32_t particles;
        std::size_t workers;
        std::uint32_t perTask;
        std::uint32_t tasks;
    };
    // With 128 particles per task, 1000 particles hold 7 whole chunks, fewer than 8 workers, so 7
    // tasks. 10000 hold 78, so the 4 workers are the limit. A count below one whole chunk, even 0,
    // still gives one task as long as there is a worker, while a pool without workers gives 0
    // tasks whatever the load. Callers that divide by the result must allow for that 0.
    const std::vector<Row> rows = {
        {"127 particles", 127, 8, 128, 1},
        {"200 particles on 8 workers", 200, 8, 128, 1},
        {"10000 particles on 4 workers", 10000, 4, 128, 4},
        {"1000 particles on 8 workers", 1000, 8, 128, 7},
        {"1001 particles, 1 per task", 1001, 4, 1, 4},
        {"no particles", 0, 8, 128, 1},
        {"no workers, small", 5, 0, 128, 0},
        {"no workers, large", 100000, 0, 128, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MultiThreadedEffectEngine::taskCount(row.particles, row.workers, row.perTask), row.tasks);
    }
}

TEST(MultiThreadedEffectEngineSplit, AStepTakesTheThreadsItsParticlesAreWorthAndEntriesGroupWholeChunks) {
    struct Row {
        std::string name;
        std::uint64_t particles;
        std::size_t workers;
        std::size_t threads;
    };
    // The thread count grows with the load of the whole step and stops at the worker count: 10000
    // particles take 4 of 8 workers, but both of 2. It never drops to 0 here, unlike taskCount,
    // because the step still has to run somewhere when there are no workers or no particles.
    const std::vector<Row> rows = {
        {"a few particles", 300, 8, 1},
        {"10000 particles on 8 workers", 10000, 8, 4},
        {"10000 particles on 2 workers", 10000, 2, 2},
        {"100000 particles on 8 workers", 100000, 8, 8},
        {"no workers", 100000, 0, 1},
        {"no particles", 0, 4, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto share = MultiThreadedEffectEngine::stepShare(row.particles, row.workers, 128);
        EXPECT_EQ(share.threads, row.threads);
        // An entry must not be smaller than the least size of a task, given as the last argument
        // of stepShare.
        EXPECT_GE(share.entrySize, 128u);
    }
    // Whatever the entry size, the entries of an instance take whole chunks and together cover
    // it once: the step's particles of 100 instances of 1000, of one of 100000, of 7 of 129.
    for (const auto& [n, entrySize] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {1000, 3125}, {100000, 3125}, {129, 128}, {1000, 128}, {1000, 300}}) {
        SCOPED_TRACE(std::to_string(n) + " particles in entries of " + std::to_string(entrySize));
        // Keeps the division and the loop below valid should taskCount give 0, as it does for a
        // pool without workers.
        const std::uint32_t tasks = std::max(1u, MultiThreadedEffectEngine::taskCount(n, 8, 128));
        const std::uint32_t perEntry = MultiThreadedEffectEngine::chunksPerEntry(n, tasks, entrySize);
        // Has to stop the test rather than just record a failure: the loop below advances by
        // perEntry and would never end with 0.
        ASSERT_GE(perEntry, 1u);
        std::uint32_t covered = 0;
        for (std::uint32_t k = 0; k < tasks; k += perEntry) {
            const auto range = MultiThreadedEffectEngine::entry(n, tasks, k, perEntry);
            // Each entry must begin where the previous one ended, which rules out both gaps and
            // overlaps. The last entry may have fewer than perEntry chunks left, and the final
            // total shows that it is cut at n.
            EXPECT_EQ(range.offset, covered);
            covered = range.offset + range.size;
        }
        EXPECT_EQ(covered, n);
        // When a chunk alone reaches the entry size there is nothing to group. 100000 particles in
        // 8 tasks give 12500 per chunk, above 3125, so one chunk per entry; 1000 in 7 tasks give
        // 142, below 300, so that case is left to the coverage check.
        if (n / tasks >= entrySize) {
            EXPECT_EQ(perEntry, 1u);
        }
    }
}

TEST(MultiThreadedEffectEngineSplit, TheLastChunksAreOneLargerAndTogetherCoverEveryParticle) {
    struct Row {
        std::string name;
        std::uint32_t particles;
        std::uint32_t tasks;
        std::vector<std::uint32_t> sizes;
    };
    // The remainder goes to the last chunks, one particle each. 1000 = 7 * 142 + 6, so the first
    // chunk has 142 and the six after it 143; 1001 = 4 * 250 + 1, so just the last chunk grows.
    const std::vector<Row> rows = {
        {"1000 in 7", 1000, 7, {142, 143, 143, 143, 143, 143, 143}},
        {"1001 in 4", 1001, 4, {250, 250, 250, 251}},
        {"10000 in 4", 10000, 4, {2500, 2500, 2500, 2500}},
        {"9 in 2", 9, 2, {4, 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::uint32_t offset = 0;
        for (std::uint32_t k = 0; k < row.tasks; ++k) {
            const auto chunk = MultiThreadedEffectEngine::chunk(row.particles, row.tasks, k);
            EXPECT_EQ(chunk.offset, offset) << "chunk " << k;
            EXPECT_EQ(chunk.size, row.sizes[k]) << "chunk " << k;
            offset += chunk.size;
        }
        EXPECT_EQ(offset, row.particles);
    }
}

// An effect whose one particle type emits nothing by itself: particles come from spawn
// requests, so a test sets the count of each runtime instance exactly.
class MultiThreadedEffectEngineTest : public ::testing::Test {
protected:
    MultiThreadedEffectEngineTest() {
        // The count of 0 stops emission, and a lifespan of 100 is far longer than the 0.01 steps
        // of these tests, so no particle dies of age and the spawned numbers stay exact.
        ParticleType& type = effect.particleTypes().add();
        typeId = type.id();
        type.count() = AnimatedProperty<double>(0.0);
        type.lifespan() = AnimatedProperty<double>(100.0);
        // Two emitters of the same type make two separate runtime instances, told apart by emitter
        // id, so a test can load them unequally.
        first = addEmitter().id();
        second = addEmitter().id();
    }

    ParticleEmitter& addEmitter() {
        auto& emitter = effect.sceneGraph().add<ParticleEmitter>(emberlume::id_t());
        emitter.particleTypes({typeId});
        return emitter;
    }

    // Looked up by id at each call, so the fixture keeps no reference into the type collection.
    ParticleType& type() { return effect.particleTypes().at(typeId); }

    // Creates the runtime instances, then spawns into them.
    void spawn(EffectEngine& engine, std::uint32_t inFirst, std::uint32_t inSecond) {
        engine.advance(0.0);
        engine.spawnParticles(first, typeId, inFirst, 0.0);
        engine.spawnParticles(second, typeId, inSecond, 0.0);
    }

    // The engines are locals of the test bodies and see later edits to this effect, so it has to
    // outlive them; as a fixture member it does.
    Effect effect{true};
    emberlume::id_t typeId;
    emberlume::id_t first;
    emberlume::id_t second;
};

TEST_F(MultiThreadedEffectEngineTest, ActiveThreadCountIsTheMostTasksOfOneInstanceInTheLastStep) {
    struct Row {
        std::string name;
        std::size_t workers;
        std::uint32_t inFirst;
        std::uint32_t inSecond;
        std::uint32_t threads;
    };
    // The expected value is the largest task count of a single instance, not the sum. In the row
    // with 6 workers, 100 particles make 1 task and 10000 make 6, and the result is 6, not 7.
    // Without workers the calling thread alone counts as 1.
    const std::vector<Row> rows = {
        {"127 particles", 8, 127, 0, 1},
        {"200 particles on 8 workers", 8, 200, 0, 1},
        {"10000 particles on 4 workers", 4, 10000, 0, 4},
        {"one instance in 6 tasks, one on the calling thread", 6, 100, 10000, 6},
        {"no workers", 0, 10000, 10000, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MultiThreadedEffectEngine engine(effect, 20000, std::make_shared<ThreadPool>(row.workers));
        // Before the first step there is nothing to report, hence 0 and not 1.
        EXPECT_EQ(engine.activeThreadCount(), 0u);
        spawn(engine, row.inFirst, row.inSecond);
        engine.advance(0.01);
        EXPECT_EQ(engine.particleCount(), row.inFirst + row.inSecond);
        EXPECT_EQ(engine.activeThreadCount(), row.threads);
        // Counted afresh in every step.
        engine.restart(true);
        // After the restart no emitter refills the instances, so the rows that reported 4 or 6
        // must fall back to 1. A maximum kept across steps would fail here.
        engine.advance(0.01);
        EXPECT_EQ(engine.activeThreadCount(), 1u);
    }
}

TEST_F(MultiThreadedEffectEngineTest, ParticleCountPerThreadIsNeverZero) {
    MultiThreadedEffectEngine engine(effect, 1000, std::make_shared<ThreadPool>(4));
    EXPECT_EQ(engine.particleCountPerThread(), 128u);
    // A chunk size of 0 would leave the number of chunks undefined, so the setter raises it to 1.
    engine.particleCountPerThread(0);
    EXPECT_EQ(engine.particleCountPerThread(), 1u);
    // 10 particles at 3 per task hold 3 whole chunks, fewer than the 4 workers, so 3 tasks are
    // expected. This also shows that a changed value applies to the next step.
    engine.particleCountPerThread(3);
    spawn(engine, 10, 0);
    engine.advance(0.01);
    EXPECT_EQ(engine.activeThreadCount(), 3u);
}

TEST_F(MultiThreadedEffectEngineTest, WithoutAPoolEverythingRunsOnTheCallingThread) {
    // A null pool is a valid argument and behaves like a pool without workers: 5000 particles
    // would fill many chunks, yet one thread is reported.
    MultiThreadedEffectEngine engine(effect, 5000, nullptr);
    spawn(engine, 5000, 0);
    engine.advance(0.01);
    EXPECT_EQ(engine.activeThreadCount(), 1u);
    EXPECT_EQ(engine.particleCount(), 5000u);
}

TEST_F(MultiThreadedEffectEngineTest, TheEngineHoldsThePoolForItsLifeOnly) {
    auto pool = std::make_shared<ThreadPool>(2);
    {
        MultiThreadedEffectEngine engine(effect, 10, pool);
        // One owner is the local variable and the other is the engine. The count falls to 1 once
        // the engine is gone, so nothing the engine leaves behind may keep a reference to the
        // pool.
        EXPECT_EQ(pool.use_count(), 2);
    }
    EXPECT_EQ(pool.use_count(), 1);
}

// A force field whose parent names no node cannot be placed: the force stage's preparation
// throws, before any stage has run on any particle of the step.
TEST_F(MultiThreadedEffectEngineTest, AFailingChunkReachesTheCallerAfterEveryChunkHasFinished) {
    auto pool = std::make_shared<ThreadPool>(4);
    MultiThreadedEffectEngine multi(effect, 20000, pool);
    SingleThreadedEffectEngine single(effect, 20000);
    // Both engines get the same particles while the effect is still intact. With 4 workers, 10000
    // particles make 4 tasks and 300 make 2, so both instances would be split in the step that
    // fails.
    spawn(multi, 10000, 300);
    spawn(single, 10000, 300);
    // Added after the engines were built and filled; they pick it up in the next advance because
    // they read the effect as it currently is.
    auto& broken = effect.sceneGraph().add<AttractionField>(emberlume::id_t());
    broken.parent(emberlume::id_t(999));
    // A size that varies over a particle's life gives a further stage real work, so running it
    // before the failure would alter the particles.
    type().size() = keyframed<glm::dvec3>({{0.0, glm::dvec3(1.0)}, {1.0, glm::dvec3(3.0)}});

    EXPECT_THROW(multi.advance(0.01), std::out_of_range);
    EXPECT_THROW(single.advance(0.01), std::out_of_range);
    // The two engines must also agree on the clock after the failed step, or their later steps
    // would drift apart.
    EXPECT_EQ(multi.runtimeContext().time(), single.runtimeContext().time());
    // Both engines failed while preparing the stages: no stage ran on either instance, so
    // both instances (not only the first) hold the same particles in both engines.
    const std::vector<ParticleRuntimeId> both = {{first, typeId}, {second, typeId}};
    EXPECT_EQ(test::hashParticles(multi, both), test::hashParticles(single, both));

    // No failure is left behind for the next batch.
    broken.parent(emberlume::id_t());
    EXPECT_NO_THROW(multi.advance(0.01));
    // The full 4 tasks show that the pool still takes work after the exception.
    EXPECT_EQ(multi.activeThreadCount(), 4u);
}

// --- Determinism -------------------------------------------------------------------------------

void addWeatherFields(Effect& effect) {
    SceneGraph& scene = effect.sceneGraph();
    auto& attraction = scene.add<AttractionField>(emberlume::id_t());
    attraction.position() = AnimatedProperty<glm::dvec3>(glm::dvec3(0.5, 1.5, 0.2));
    attraction.scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(4.0));
    attraction.strength() = keyframed<double>({{0.0, 1.0}, {1.0, 3.0}});

    auto& acceleration = scene.add<AccelerationField>(emberlume::id_t());
    acceleration.scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(6.0));
    acceleration.rotation() = AnimatedProperty<glm::dvec3>(glm::dvec3(20, 10, 5));
    std::vector<glm::dvec3> directions;
    std::vector<double> strengths;
    // The grid below is 3 * 3 * 2, so it needs exactly 18 directions and 18 strengths. The
    // different periods 5, 7 and 9 vary neighbouring cells, and the strengths run from -0.4 to
    // 0.4, so some cells push against their direction.
    for (int i = 0; i < 18; ++i) {
        directions.emplace_back(0.1 * (i % 5) - 0.2, 0.05 * (i % 7) - 0.15, 0.3 - 0.04 * i);
        strengths.push_back(0.1 * (i % 9) - 0.4);
    }
    acceleration.accelerationGrid(3, 3, 2, directions, strengths);
    // Variance makes particles in the same place react differently. That variation has to follow
    // the particle and not the thread or chunk that handles it, or the hashes would differ between
    // worker counts.
    acceleration.accelerationDirectionVariance() = AnimatedProperty<double>(40.0);
    acceleration.accelerationStrengthVariance() = AnimatedProperty<double>(0.5);

    Grid3d<glm::dvec3> grid(4, 3, 2);
    // Fills all 24 cells with different vectors, from (-1.0, 0.5, 0.0) at index 0 to about (3.6,
    // -1.8, 1.15) at index 23, so reading a wrong cell changes the outcome.
    for (std::size_t i = 0; i < grid.size(); ++i) {
        grid.cells()[i] = glm::dvec3(0.2 * i - 1.0, 0.5 - 0.1 * i, 0.05 * i);
    }
    // The key must match the resource id that the two vector fields below ask for.
    effect.resources().vectorFields()["swirl"] = VectorFieldResource("swirl", grid);
    auto& vector = scene.add<VectorField>(emberlume::id_t());
    vector.vectorFieldResourceId("swirl");
    vector.vectorFieldFilter(VectorField::Filter::linear);
    vector.scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(5, 4, 3));
    vector.tightness() = AnimatedProperty<double>(0.2);
    vector.strength() = AnimatedProperty<double>(2.0);

    // Shares the resource with the field above but leaves the filter at its default, so more than
    // one way of sampling the grid can be covered.
    auto& nearest = scene.add<VectorField>(emberlume::id_t());
    nearest.vectorFieldResourceId("swirl");
    nearest.position() = AnimatedProperty<glm::dvec3>(glm::dvec3(1, 1, 0));
    nearest.tightness() = AnimatedProperty<double>(0.05);

    auto& noise = scene.add<NoiseField>(emberlume::id_t());
    noise.noiseOctaves() = StaticProperty<std::int64_t>(2);
    noise.noiseAnimated(true);
    noise.infinite(true);
    noise.strength() = AnimatedProperty<double>(0.7);

    // The counterpart of the noise above: neither animated nor infinite, with its reach set by its
    // scale.
    auto& staticNoise = scene.add<NoiseField>(emberlume::id_t());
    staticNoise.noiseOctaves() = StaticProperty<std::int64_t>(1);
    staticNoise.scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(3.0));

    auto& drag = scene.add<DragField>(emberlume::id_t());
    drag.scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(8.0));
    drag.strength() = AnimatedProperty<double>(0.3);
    drag.velocityInfluence() = StaticProperty<double>(0.2);
}

void addColliders(Effect& effect) {
    SceneGraph& scene = effect.sceneGraph();
    // This is the one plane with a negative y. weatherEffect recognises the floor by that, so
    // moving it to 0 or above would silently drop the exclusion made there.
    auto& floor = scene.add<PlaneCollider>(emberlume::id_t());
    floor.position() = AnimatedProperty<glm::dvec3>(glm::dvec3(0, -0.5, 0));
    floor.scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(6, 1, 6));
    floor.bounce() = AnimatedProperty<double>(0.8);
    floor.friction() = AnimatedProperty<double>(0.3);

    auto& wall = scene.add<PlaneCollider>(emberlume::id_t());
    wall.position() = AnimatedProperty<glm::dvec3>(glm::dvec3(1.2, 0.5, 0));
    wall.rotation() = AnimatedProperty<glm::dvec3>(glm::dvec3(80, 0, 10));
    wall.scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(2.0));
    // Killing on contact makes the removal of particles part of the comparison, not just their
    // movement.
    wall.killOnContact() = StaticProperty<bool>(true);

    auto& ramp = scene.add<LineCollider>(emberlume::id_t());
    // The line falls from y 0.2 to -0.3 and climbs again to 1.5, so its segments face particles at
    // different angles.
    ramp.points() = {glm::dvec3(-2, 0.2, 0), glm::dvec3(-0.5, -0.3, 0), glm::dvec3(0.6, 0.1, 0), glm::dvec3(2, 1.5, 0)};
    ramp.bounce() = AnimatedProperty<double>(0.6);
    ramp.friction() = AnimatedProperty<double>(0.1);
}

Effect weatherEffect(bool is3d) {
    Effect effect(is3d);
    ParticleType& type = effect.particleTypes().add();
    const emberlume::id_t typeId = type.id();
    type.count() = AnimatedProperty<double>(3000.0);
    type.lifespan() = AnimatedProperty<double>(2.0);
    type.lifespanVariance() = StaticProperty<double>(0.5);
    type.initialVelocity() = AnimatedProperty<double>(3.0);
    type.velocityVariance() = StaticProperty<double>(0.5);
    type.size() = keyframed<glm::dvec3>({{0.0, glm::dvec3(0.2)}, {1.0, glm::dvec3(0.05)}});
    type.weight() = keyframed<double>({{0.0, 1.0}, {1.0, 0.5}});
    type.bounce() = AnimatedProperty<double>(0.9);
    type.friction() = AnimatedProperty<double>(0.5);

    ParticleType& ghost = effect.particleTypes().add();
    const emberlume::id_t ghostId = ghost.id();
    ghost.count() = AnimatedProperty<double>(800.0);
    ghost.initialVelocity() = AnimatedProperty<double>(1.0);

    // Few enough particles to stay on the calling thread while the others run on the pool.
    ParticleType& spark = effect.particleTypes().add();
    const emberlume::id_t sparkId = spark.id();
    spark.count() = AnimatedProperty<double>(100.0);
    spark.initialVelocity() = AnimatedProperty<double>(4.0);
    spark.lifespan() = AnimatedProperty<double>(0.25);
    // Each spark bursts at its death, which its emitter's duration includes.
    ParticleType& ember = effect.particleTypes().add();
    const emberlume::id_t emberId = ember.id();
    ember.parent(sparkId);
    ember.count() = AnimatedProperty<double>(3.0);
    // And leaves a trail over its life, which ends within the run.
    ParticleType& trail = effect.particleTypes().add();
    const emberlume::id_t trailId = trail.id();
    trail.parent(sparkId);
    trail.count() = AnimatedProperty<double>(40.0);

    SceneGraph& scene = effect.sceneGraph();
    auto& fountain = scene.add<ParticleEmitter>(emberlume::id_t());
    fountain.particleTypes({typeId, ghostId});
    fountain.shape(is3d ? ParticleEmitter::Shape::ellipsoid : ParticleEmitter::Shape::ellipse);
    fountain.spread() = AnimatedProperty<double>(120.0);
    auto& sparkler = scene.add<ParticleEmitter>(emberlume::id_t());
    // Uses the fountain's first type as well, so that type has two instances with separate
    // particles under different emitters.
    sparkler.particleTypes({sparkId, typeId});
    sparkler.position() = AnimatedProperty<glm::dvec3>(glm::dvec3(-1, 0.5, 0));
    // Its lifetime ends within the run.
    sparkler.duration(0.5);
    // A duration of 0.5 is 30 steps of 1/60, while the determinism test runs 40, so the last steps
    // cover an emitter that has stopped.
    sparkler.repeat(false);
    auto& embers = scene.add<ParticleEmitter>(emberlume::id_t());
    embers.particleTypes({emberId});
    // A secondary emitter: its particles come from the sparks, through the parent set on their
    // type, and not from the emitter alone.
    embers.primary(false);
    embers.emissionMode(ParticleEmitter::EmissionMode::burst_end);
    embers.duration(0.25);
    embers.repeat(false);
    auto& trails = scene.add<ParticleEmitter>(emberlume::id_t());
    trails.particleTypes({trailId});
    trails.primary(false);
    trails.emissionMode(ParticleEmitter::EmissionMode::continuous);
    trails.duration(4.0);
    trails.repeat(false);
    // The fields and colliders have to be in the scene before the loop below, which searches it
    // for the floor and the drag.
    addWeatherFields(effect);
    addColliders(effect);
    // The second type passes through the floor and ignores the drag.
    for (const auto& node : scene) {
        // The y test picks the floor at -0.5 and passes over the wall at 0.5, which therefore
        // still acts on the ghost type.
        if (auto* collider = dynamic_cast<PlaneCollider*>(node.get()); collider && collider->position().at(0).y < 0) {
            collider->exclusionSet().insert(ghostId);
        }
        if (auto* field = dynamic_cast<DragField*>(node.get())) {
            field->exclusionSet().insert(ghostId);
        }
    }
    return effect;
}

std::uint64_t simulate(const Effect& effect, EffectEngine& engine, int steps) {
    // The seed must be set before the first step, and must be the same for each engine, for the
    // runs to be comparable. The effect passed in has to be the one the engine was built on, since
    // its runtime ids select the instances that are hashed.
    engine.seed(77);
    for (int step = 0; step < steps; ++step) {
        engine.advance(1.0 / 60.0);
    }
    return test::hashParticles(engine, effect.particleRuntimeIds());
}

class MultiThreadedDeterminismTest : public ::testing::TestWithParam<bool> {};

TEST_P(MultiThreadedDeterminismTest, EveryWorkerCountGivesTheSingleThreadedParticlesBitForBit) {
    const Effect effect = weatherEffect(GetParam());
    constexpr int steps = 40;
    SingleThreadedEffectEngine single(effect, 4000);
    const std::uint64_t expected = simulate(effect, single, steps);
    // Eight tasks of 128 need 1024 particles in one instance. A total of no more than that could
    // not give the 8 active threads expected below, so the test stops here instead of failing
    // later with a less clear message.
    ASSERT_GT(single.particleCount(), 8u * 128u);

    // 0 covers a pool without threads, 1 a pool that cannot divide an instance, and 3 a count that
    // leaves uneven chunks for many sizes.
    for (const std::size_t workers : {0u, 1u, 2u, 3u, 8u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        MultiThreadedEffectEngine multi(effect, 4000, std::make_shared<ThreadPool>(workers));
        EXPECT_EQ(simulate(effect, multi, steps), expected);
        EXPECT_EQ(multi.particleCount(), single.particleCount());
        // Equal hashes alone would also pass if the pool were never used; this shows that the
        // largest instance really was split into one task per worker.
        EXPECT_EQ(multi.activeThreadCount(), std::max<std::size_t>(1, workers));
    }
}

// The generator turns the flag into a readable suffix. Suffixes must be unique and hold no
// characters that are invalid in a test name.
INSTANTIATE_TEST_SUITE_P(Dimensions, MultiThreadedDeterminismTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("In3d") : std::string("In2d"); });

// A chain of secondary emitters whose emitters come in the scene in the reverse of the chain's
// order gives, on one thread and on many, the particles of the chain's order on one thread.
TEST(MultiThreadedDeterminism, AChainInReverseOrderGivesTheParticlesOfItsOrderOnEveryWorkerCount) {
    const test::ChainEffect inOrder = test::chainEffect(false);
    const test::ChainEffect reversed = test::chainEffect(true);
    constexpr int steps = 40;
    SingleThreadedEffectEngine expected(inOrder.effect, 4000);
    simulate(inOrder.effect, expected, steps);
    ASSERT_GT(expected.particleCount(), 8u * 128u);
    SingleThreadedEffectEngine single(reversed.effect, 4000);
    simulate(reversed.effect, single, steps);
    // The two effects order their emitters differently and simulate hashes in the order of each
    // effect's own ids, so its return value is ignored and the comparison is given both effects to
    // match instances.
    EXPECT_TRUE(test::sameChainParticles(expected, inOrder, single, reversed));
    for (const std::size_t workers : {1u, 2u, 3u, 8u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        MultiThreadedEffectEngine multi(reversed.effect, 4000, std::make_shared<ThreadPool>(workers));
        simulate(reversed.effect, multi, steps);
        EXPECT_TRUE(test::sameChainParticles(expected, inOrder, multi, reversed));
    }
}

TEST(MultiThreadedDeterminism, TheFieldsAndCollidersChangeTheOutcome) {
    // Guards the determinism test against an effect whose fields and colliders do nothing.
    const Effect effect = weatherEffect(false);
    // The test relies on the copy having its own scene graph, as effect is still simulated with
    // all its nodes below.
    Effect bare = effect;
    // Ids are collected first and removed in a second loop, because removing nodes while iterating
    // over the scene would disturb the iteration.
    std::vector<emberlume::id_t> removed;
    for (const auto& node : bare.sceneGraph()) {
        if (!dynamic_cast<const ParticleEmitter*>(node.get())) {
            removed.push_back(node->id());
        }
    }
    for (const emberlume::id_t id : removed) {
        bare.sceneGraph().remove(id);
    }
    SingleThreadedEffectEngine withFields(effect, 4000);
    SingleThreadedEffectEngine without(bare, 4000);
    // A difference shows that the fields and colliders matter together; it does not prove that
    // each of them does.
    EXPECT_NE(simulate(effect, withFields, 20), simulate(bare, without, 20));
}

}

namespace {

// Many emitters of a few dozen particles each: every instance is below one task's worth, so
// with several workers the instances themselves are spread over the threads.
Effect swarmEffect(bool is3d) {
    Effect effect(is3d);
    ParticleType& type = effect.particleTypes().add();
    type.count() = AnimatedProperty<double>(40.0);
    type.lifespan() = AnimatedProperty<double>(1.5);
    type.initialVelocity() = AnimatedProperty<double>(2.0);
    type.velocityVariance() = StaticProperty<double>(0.5);
    type.size() = keyframed<glm::dvec3>({{0.0, glm::dvec3(0.1)}, {1.0, glm::dvec3(0.02)}});
    type.bounce() = AnimatedProperty<double>(0.7);
    SceneGraph& scene = effect.sceneGraph();
    // Spreads the 24 emitters over x from -2.0 to 2.6 and widens the spread from 90 to 205, so the
    // instances meet different fields and colliders and do not mirror each other.
    for (int k = 0; k < 24; ++k) {
        auto& emitter = scene.add<ParticleEmitter>(emberlume::id_t());
        emitter.particleTypes({type.id()});
        emitter.position() = AnimatedProperty<glm::dvec3>(glm::dvec3(0.2 * k - 2.0, 0.1 * (k % 5), 0.0));
        emitter.spread() = AnimatedProperty<double>(90.0 + 5.0 * k);
    }
    addWeatherFields(effect);
    addColliders(effect);
    return effect;
}

}

TEST(MultiThreadedDeterminism, ManySmallInstancesGiveTheSingleThreadedParticlesBitForBit) {
    for (const bool is3d : {false, true}) {
        SCOPED_TRACE(is3d ? "3D" : "2D");
        const Effect effect = swarmEffect(is3d);
        constexpr int steps = 30;
        SingleThreadedEffectEngine single(effect, 200);
        const std::uint64_t expected = simulate(effect, single, steps);
        // Demands more than 10 particles per emitter on average. The total exceeds 240 while the
        // engine was given 200, so that limit cannot be one for all instances together.
        ASSERT_GT(single.particleCount(), 24u * 10u);
        for (const std::size_t workers : {2u, 3u, 8u}) {
            SCOPED_TRACE(testing::Message() << workers << " workers");
            MultiThreadedEffectEngine multi(effect, 200, std::make_shared<ThreadPool>(workers));
            EXPECT_EQ(simulate(effect, multi, steps), expected);
            EXPECT_EQ(multi.particleCount(), single.particleCount());
            // The value counts the tasks of one instance, not the busy threads. An instance needs
            // 256 particles for a second task, so it stays at 1 even while the pool works on many
            // instances at once.
            EXPECT_EQ(multi.activeThreadCount(), 1u);
        }
    }
}
