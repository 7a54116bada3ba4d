/*
 * Times the particle modifiers one pass at a time and then chained through the pipeline. Each
 * benchmark fills its own collection before the timed loop and then applies its pass over and over
 * to the same arrays, without refilling them, so an iteration starts from the values the previous
 * one left. The memory clobber after each pass keeps the compiler from dropping stores that
 * nothing reads. The single passes report bytes and particles, the pipeline particles alone.
 */
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/effect/Effect.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleType.h"
#include "engine/engine/AccelerationModifier.h"
#include "engine/engine/ColorModifier.h"
#include "engine/engine/Coordinate2dModifier.h"
#include "engine/engine/IntegrationModifier.h"
#include "engine/engine/LifeModifier.h"
#include "engine/engine/MotionPathModifier.h"
#include "engine/engine/ParticleCollection.h"
#include "engine/engine/ParticleModifierPipeline.h"
#include "engine/engine/RotationModifier.h"
#include "engine/engine/SizeModifier.h"

namespace {

using emberlume::ParticleCollection;
using emberlume::ParticleType;

constexpr std::uint32_t collectionSize = 100000;

// A full collection with every particle at a different life, so the property reads spread
// over the curve caches.
ParticleCollection particles() {
    // The capacity and the number of added particles are the same, and the passes are given that
    // count too, so they run over the filled range and not past it.
    ParticleCollection collection(collectionSize);
    collection.add(collectionSize);
    ParticleCollection::WritePtr p = collection.writePtr(0);
    for (std::uint32_t i = 0; i < collectionSize; ++i) {
        // The cast must come before the division: two integers would give 0 for each particle.
        // Here index 50,000 gives 0.5 and the last one 0.99999, so the life stays below 1.
        const double f = static_cast<double>(i) / collectionSize;
        p.life[i] = f;
        p.lifespan[i] = 1.0 + f;
        // The last component is 0.5 throughout, so no particle starts with a zero velocity, which
        // has no direction.
        p.velocity[i] = glm::dvec3(f, 1.0 - f, 0.5);
        p.globalPosition[i] = glm::dvec3(1.0 - f, f, 0.25);
        p.initialSize[i] = 0.1;
        p.colorVariance[i] = glm::dvec4(20.0 * f, 0.1, -0.1, 1.0);
    }
    return collection;
}

// The settings the passes share: the defaults plus a constant motion path force of 0.5. It returns
// a fresh object, so a benchmark such as rotationPass can change its own without touching the
// others.
ParticleType type() {
    ParticleType t(0);
    t.motionPathForce() = emberlume::StaticProperty<double>(0.5);
    return t;
}

// Bytes each pass reads and writes per particle, for the streaming comparison.
void report(benchmark::State& state, std::int64_t bytesPerParticle) {
    // The counts are totals over all iterations, which the library divides by the measured time.
    // At 64 bytes per particle one iteration adds 64 * 100,000 = 6.4 million bytes.
    state.SetBytesProcessed(state.iterations() * collectionSize * bytesPerParticle);
    state.SetItemsProcessed(state.iterations() * collectionSize);
}

void sizePass(benchmark::State& state) {
    ParticleCollection c = particles();
    const ParticleType t = type();
    for (auto _ : state) {
        emberlume::SizeModifier::apply(t, c.writePtr(0), collectionSize);
        benchmark::ClobberMemory();
    }
    // The summands are field sizes: 8 for a double, 24 for a vector of three doubles and, in
    // colorPass, 32 for one of four. This pass comes to 64 bytes per particle. When a modifier
    // touches other fields, its sum must be changed by hand.
    report(state, 8 + 8 + 24 + 24);
}
BENCHMARK(sizePass);

void colorPass(benchmark::State& state) {
    ParticleCollection c = particles();
    const ParticleType t = type();
    for (auto _ : state) {
        emberlume::ColorModifier::apply(t, c.writePtr(0), collectionSize);
        benchmark::ClobberMemory();
    }
    report(state, 8 + 32 + 32);
}
BENCHMARK(colorPass);

void accelerationPass(benchmark::State& state) {
    ParticleCollection c = particles();
    const ParticleType t = type();
    for (auto _ : state) {
        emberlume::AccelerationModifier::apply(t, glm::dvec3(0.5), c.writePtr(0), collectionSize);
        benchmark::ClobberMemory();
    }
    report(state, 8 + 24 + 24 + 24);
}
BENCHMARK(accelerationPass);

void motionPathPass(benchmark::State& state) {
    ParticleCollection c = particles();
    const ParticleType t = type();
    for (auto _ : state) {
        emberlume::MotionPathModifier::apply(t, c.writePtr(0), collectionSize);
        benchmark::ClobberMemory();
    }
    report(state, 8 + 24 + 24 + 24 + 24);
}
BENCHMARK(motionPathPass);

void rotationPass(benchmark::State& state) {
    ParticleCollection c = particles();
    ParticleType t = type();
    // The mode has to be set before the loop, which is why this type is not const as in the other
    // passes.
    t.rotationMode(emberlume::RotationMode::velocity);
    for (auto _ : state) {
        emberlume::RotationModifier::apply(t, 0.016, c.writePtr(0), collectionSize);
        benchmark::ClobberMemory();
    }
    report(state, 8 + 24 + 24 + 24 + 24);
}
BENCHMARK(rotationPass);

void coordinate2dPass(benchmark::State& state) {
    ParticleCollection c = particles();
    for (auto _ : state) {
        emberlume::Coordinate2dModifier::apply(false, c.writePtr(0), collectionSize);
        benchmark::ClobberMemory();
    }
    report(state, 2 * (24 + 24 + 24));
}
BENCHMARK(coordinate2dPass);

void integrationPass(benchmark::State& state) {
    ParticleCollection c = particles();
    const ParticleType t = type();
    for (auto _ : state) {
        emberlume::IntegrationModifier::apply(t, glm::dvec3(0.5), 0.016, c.writePtr(0), collectionSize);
        benchmark::ClobberMemory();
    }
    report(state, 24 + 24 + 24 + 24 + 24 + 24);
}
BENCHMARK(integrationPass);

void lifePass(benchmark::State& state) {
    ParticleCollection c = particles();
    for (auto _ : state) {
        emberlume::LifeModifier::apply(0.016, c.writePtr(0), collectionSize);
        benchmark::ClobberMemory();
    }
    report(state, 8 + 8 + 8);
}
BENCHMARK(lifePass);

// The whole chain as the engines run it on one runtime instance.
void pipelinePass(benchmark::State& state) {
    emberlume::Effect effect(true);
    effect.particleTypes().add().motionPathForce() = emberlume::StaticProperty<double>(0.5);
    effect.sceneGraph().add<emberlume::ParticleEmitter>(emberlume::id_t()).particleTypes({0});
    const emberlume::RuntimeContext context(0.5, 0.016);
    emberlume::ParticleModifierPipeline pipeline;
    // The pipeline is prepared once before it runs. Effect and context stay the same in the loop,
    // so the preparation is left out of the measured time.
    pipeline.prepare(effect, context);
    ParticleCollection c = particles();
    for (auto _ : state) {
        pipeline.run(&effect, context, emberlume::ParticleRuntimeId(0, 0), c.writePtr(0), collectionSize);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * collectionSize);
}
BENCHMARK(pipelinePass);

}
