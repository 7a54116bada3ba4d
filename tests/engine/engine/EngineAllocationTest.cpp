#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "tests/engine/engine/EngineTestSupport.h"
#include "engine/effect/AttractionField.h"
#include "engine/effect/DragField.h"
#include "engine/effect/Effect.h"
#include "engine/effect/LineCollider.h"
#include "engine/effect/NoiseField.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleType.h"
#include "engine/engine/CollisionModifier.h"
#include "engine/engine/MultiThreadedEffectEngine.h"
#include "engine/engine/SingleThreadedEffectEngine.h"

// Every allocation of this test program is counted, so a test can tell how many a stretch of
// code makes.
namespace {
std::atomic<std::size_t> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }

// The replaced operator new takes its blocks from malloc, so free is the matching release;
// the compiler cannot see that through the replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
#pragma GCC diagnostic pop

using namespace emberlume;

namespace {

// A 2D effect with more segments than are tested without the grid, and fields of three kinds.
Effect busyEffect() {
    Effect effect(false);
    ParticleType& type = effect.particleTypes().add();
    type.count() = AnimatedProperty<double>(0.0);
    type.lifespan() = AnimatedProperty<double>(1000.0);
    type.initialVelocity() = AnimatedProperty<double>(2.0);
    SceneGraph& scene = effect.sceneGraph();
    auto& emitter = scene.add<ParticleEmitter>(emberlume::id_t());
    emitter.particleTypes({type.id()});
    emitter.shape(ParticleEmitter::Shape::rectangle);
    emitter.scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(4.0));
    auto& zigzag = scene.add<LineCollider>(emberlume::id_t());
    for (int k = 0; k <= 24; ++k) {
        zigzag.points().emplace_back(-3.0 + 0.25 * k, -1.0 + 0.2 * (k % 2), 0.0);
    }
    scene.add<AttractionField>(emberlume::id_t()).scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(6.0));
    scene.add<NoiseField>(emberlume::id_t()).infinite(true);
    scene.add<DragField>(emberlume::id_t()).infinite(true);
    return effect;
}

// Allocations of a few steps once the engine has settled, with n particles.
std::size_t allocationsPerSteps(EffectEngine& engine, std::uint32_t n) {
    engine.advance(0.0);
    engine.spawnParticles(0, 0, n, 0.0);
    for (int step = 0; step < 3; ++step) {
        engine.advance(1.0 / 60.0);
    }
    EXPECT_EQ(engine.particleCount(), n);
    const std::size_t before = allocations.load();
    for (int step = 0; step < 5; ++step) {
        engine.advance(1.0 / 60.0);
    }
    return allocations.load() - before;
}

TEST(EngineAllocation, StepsAllocateNothingThatGrowsWithTheParticleCount) {
    const Effect effect = busyEffect();
    {
        CollisionModifier probe;
        probe.prepare(effect, RuntimeContext(0.0, 0.0));
        ASSERT_GT(probe.line2dColliderObjects().size(), CollisionModifier::directSegmentLimit);
    }
    SingleThreadedEffectEngine fewSingle(effect, 20000);
    SingleThreadedEffectEngine manySingle(effect, 20000);
    EXPECT_EQ(allocationsPerSteps(fewSingle, 2000), allocationsPerSteps(manySingle, 20000));

    auto pool = std::make_shared<ThreadPool>(4);
    MultiThreadedEffectEngine fewMulti(effect, 20000, pool);
    MultiThreadedEffectEngine manyMulti(effect, 20000, pool);
    // The pool's queue and the workers' query buffers may grow once more in one run than in
    // the other, depending on timing; anything per particle would add thousands. Both counts
    // are large enough for a step to take all four threads, whose hand-overs allocate a little.
    const std::size_t few = allocationsPerSteps(fewMulti, 9000);
    const std::size_t many = allocationsPerSteps(manyMulti, 20000);
    EXPECT_LE(many, few + 16);
    EXPECT_LE(few, many + 16);
    EXPECT_EQ(manyMulti.activeThreadCount(), 4u);
}

}
