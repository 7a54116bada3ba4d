// Whole engine steps of sprite effects of 10k, 100k and 1M particles, split over 1, 10 and 100
// runtime instances and run with 1 to N workers, next to a plain streaming kernel over arrays
// of the same layout and size. Every engine result carries its "roofline" counter: the
// engine's particle-steps per second as a fraction of the kernel's for the same particles,
// split and workers, measured in the same run.
//
// Arguments of every benchmark: particles, runtime instances, workers, and for the engine the
// variant (0: 2D with line collider, 1: 3D with plane, 2 and 3: the same without the noise field,
// 4 and 5: a typical effect, 2D and 3D, of 20 emitters of 2,000 particles with every kind of
// force field but noise: attraction, acceleration grid, vector field and drag).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <utility>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

#include "editor/rendering/Camera.h"
#include "editor/rendering/ParticleInstanceData.h"
#include "editor/rendering/ParticleSpriteRenderer.h"
#include "editor/rendering/SortedParticleCollectionView.h"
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
#include "engine/effect/VectorFieldResource.h"
#include "engine/engine/MultiThreadedEffectEngine.h"
#include "engine/engine/ParticleCollection.h"
#include "engine/engine/ThreadPool.h"

namespace {

using namespace emberlume;
using Clock = std::chrono::steady_clock;

constexpr double stepLength = 1.0 / 60.0;

template <typename T>
AnimatedProperty<T> curve(std::initializer_list<std::pair<double, T>> points) {
    Curve<T> keyframes;
    for (const auto& [position, value] : points) {
        keyframes.addPoint(position, value);
    }
    AnimatedProperty<T> property;
    property.keyframes(keyframes);
    return property;
}

std::shared_ptr<ThreadPool> pool(std::size_t workers) {
    static std::map<std::size_t, std::shared_ptr<ThreadPool>> pools;
    auto& entry = pools[workers];
    if (!entry) {
        entry = std::make_shared<ThreadPool>(workers);
    }
    return entry;
}

struct Variant {
    bool is3d;
    bool noise;
    bool typical;
};

Variant variant(std::int64_t index) { return {index % 2 == 1, index < 2, index >= 4}; }

// The fields a typical effect adds to the attraction: an acceleration grid, a vector field and
// a drag field, each over part of the scene.
void addTypicalFields(Effect& effect) {
    SceneGraph& scene = effect.sceneGraph();
    auto& acceleration = scene.add<AccelerationField>(emberlume::id_t());
    acceleration.scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(6.0));
    acceleration.rotation() = AnimatedProperty<glm::dvec3>(glm::dvec3(20, 10, 5));
    std::vector<glm::dvec3> directions;
    std::vector<double> strengths;
    for (int i = 0; i < 27; ++i) {
        directions.emplace_back(0.1 * (i % 5) - 0.2, 0.05 * (i % 7) - 0.15, 0.3 - 0.02 * i);
        strengths.push_back(0.1 * (i % 9) - 0.4);
    }
    acceleration.accelerationGrid(3, 3, 3, directions, strengths);
    acceleration.accelerationDirectionVariance() = AnimatedProperty<double>(30.0);
    acceleration.accelerationStrengthVariance() = AnimatedProperty<double>(0.5);

    Grid3d<glm::dvec3> grid(8, 8, 8);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        grid.cells()[i] = glm::dvec3(0.01 * static_cast<double>(i % 17) - 0.08, 0.3, 0.02 * static_cast<double>(i % 5));
    }
    effect.resources().vectorFields()["wind"] = VectorFieldResource("wind", grid);
    auto& vector = scene.add<VectorField>(emberlume::id_t());
    vector.vectorFieldResourceId("wind");
    vector.vectorFieldFilter(VectorField::Filter::linear);
    vector.scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(6.0));
    vector.tightness() = AnimatedProperty<double>(0.1);

    auto& drag = scene.add<DragField>(emberlume::id_t());
    drag.scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(10.0));
    drag.strength() = AnimatedProperty<double>(0.3);
}

// Sprites that live far longer than a benchmark runs, so the particle count stays put.
void addSpriteType(Effect& effect) {
    ParticleType& type = effect.particleTypes().add();
    type.count() = AnimatedProperty<double>(0.0);
    type.lifespan() = AnimatedProperty<double>(1000.0);
    type.initialVelocity() = AnimatedProperty<double>(1.0);
    type.size() = curve<glm::dvec3>({{0.0, glm::dvec3(0.05)}, {0.5, glm::dvec3(0.08)}, {1.0, glm::dvec3(0.02)}});
    type.color() = curve<glm::dvec4>({{0.0, glm::dvec4(1, 0.8, 0.2, 1)}, {1.0, glm::dvec4(0.6, 0.1, 0.9, 0)}});
    type.rotation() = curve<glm::dvec3>({{0.0, glm::dvec3(0.0)}, {1.0, glm::dvec3(0, 0, 360)}});
    type.bounce() = AnimatedProperty<double>(0.8);
    type.friction() = AnimatedProperty<double>(0.2);
}

void addFieldsAndColliders(Effect& effect, const Variant& v) {
    SceneGraph& scene = effect.sceneGraph();
    auto& attraction = scene.add<AttractionField>(emberlume::id_t());
    attraction.position() = AnimatedProperty<glm::dvec3>(glm::dvec3(0, 1, 0));
    attraction.scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(8.0));
    attraction.strength() = AnimatedProperty<double>(2.0);
    if (v.noise) {
        auto& noise = scene.add<NoiseField>(emberlume::id_t());
        noise.infinite(true);
        noise.noiseOctaves() = StaticProperty<std::int64_t>(1);
        noise.strength() = AnimatedProperty<double>(0.5);
    }
    if (v.is3d) {
        auto& floor = scene.add<PlaneCollider>(emberlume::id_t());
        floor.position() = AnimatedProperty<glm::dvec3>(glm::dvec3(0, -1.5, 0));
        floor.scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(20, 1, 20));
    } else {
        auto& floor = scene.add<LineCollider>(emberlume::id_t());
        floor.points() = {glm::dvec3(-6, 1, 0), glm::dvec3(-3, -1, 0), glm::dvec3(0, -1.5, 0), glm::dvec3(3, -1, 0),
                          glm::dvec3(6, 1, 0)};
    }
}

Effect spriteEffect(const Variant& v, std::uint32_t instances) {
    Effect effect(v.is3d);
    addSpriteType(effect);
    for (std::uint32_t k = 0; k < instances; ++k) {
        auto& emitter = effect.sceneGraph().add<ParticleEmitter>(emberlume::id_t());
        emitter.particleTypes({0});
        emitter.shape(v.is3d ? ParticleEmitter::Shape::cuboid : ParticleEmitter::Shape::rectangle);
        emitter.scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(4.0));
        emitter.spread() = AnimatedProperty<double>(180.0);
    }
    addFieldsAndColliders(effect, v);
    if (v.typical) {
        addTypicalFields(effect);
    }
    return effect;
}

// An engine filled with the particles, kept from one call of a benchmark to the next (the
// library calls it again with more iterations), since filling a million particles takes longer
// than stepping them.
struct EngineSetup {
    std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t> key;
    Effect effect;
    std::unique_ptr<MultiThreadedEffectEngine> engine;
};

MultiThreadedEffectEngine& engineFor(const benchmark::State& state) {
    static std::unique_ptr<EngineSetup> setup;
    const auto key = std::make_tuple(state.range(0), state.range(1), state.range(2), state.range(3));
    if (setup && setup->key == key) {
        return *setup->engine;
    }
    setup.reset();
    const auto particles = static_cast<std::uint32_t>(state.range(0));
    const auto instances = static_cast<std::uint32_t>(state.range(1));
    setup = std::make_unique<EngineSetup>(EngineSetup{key, spriteEffect(variant(state.range(3)), instances), nullptr});
    const std::uint32_t perInstance = particles / instances;
    setup->engine = std::make_unique<MultiThreadedEffectEngine>(setup->effect, perInstance,
                                                                pool(static_cast<std::size_t>(state.range(2))));
    MultiThreadedEffectEngine& engine = *setup->engine;
    engine.advance(0.0);
    for (const ParticleRuntimeId& id : setup->effect.particleRuntimeIds()) {
        engine.spawnParticles(id.emitterId, id.particleTypeId, perInstance, 0.0);
    }
    // Every page touched and the particles spread out before measuring.
    for (int step = 0; step < 3; ++step) {
        engine.advance(stepLength);
    }
    return engine;
}

// The kernel: every array of every collection read and written once per step, one
// multiply-add per number, split into chunks over the pool as the engine splits its pass.
struct StreamSetup {
    std::tuple<std::int64_t, std::int64_t, std::int64_t> key;
    std::vector<ParticleCollection> collections;
};

template <typename T>
void multiplyAdd(T* values, std::uint32_t count) {
    constexpr std::size_t components = sizeof(T) / sizeof(double);
    auto* numbers = reinterpret_cast<double*>(values);
    for (std::size_t i = 0; i < count * components; ++i) {
        numbers[i] = numbers[i] * 0.999 + 0.001;
    }
}

void multiplyAdd(std::uint32_t* values, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        values[i] = values[i] * 3u + 1u;
    }
}

void streamChunk(ParticleCollection::WritePtr p, std::uint32_t n) {
    multiplyAdd(p.id, n);
    multiplyAdd(p.parentId, n);
    multiplyAdd(p.life, n);
    multiplyAdd(p.lifespan, n);
    multiplyAdd(p.position, n);
    multiplyAdd(p.globalPosition, n);
    multiplyAdd(p.velocity, n);
    multiplyAdd(p.force, n);
    multiplyAdd(p.rotation, n);
    multiplyAdd(p.initialRotation, n);
    multiplyAdd(p.angularVelocity, n);
    multiplyAdd(p.size, n);
    multiplyAdd(p.initialSize, n);
    multiplyAdd(p.color, n);
    multiplyAdd(p.colorVariance, n);
}

// Scheduled as the engine schedules its pass: with one worker every collection on the calling
// thread; with more, the chunks of every collection (a small collection being one chunk) listed
// and run once at the end of the step by the calling thread and the workers together.
void streamStep(std::vector<ParticleCollection>& collections, ThreadPool& threads) {
    if (threads.workerCount() <= 1) {
        for (ParticleCollection& collection : collections) {
            streamChunk(collection.writePtr(0), collection.count());
        }
        return;
    }
    static std::vector<std::pair<ParticleCollection::WritePtr, std::uint32_t>> chunks;
    chunks.clear();
    std::uint64_t total = 0;
    for (const ParticleCollection& collection : collections) {
        total += collection.count();
    }
    constexpr std::uint32_t perTask = MultiThreadedEffectEngine::defaultParticleCountPerThread;
    const auto share = MultiThreadedEffectEngine::stepShare(total, threads.workerCount(), perTask);
    for (ParticleCollection& collection : collections) {
        const std::uint32_t n = collection.count();
        const std::uint32_t tasks = std::max(1u, MultiThreadedEffectEngine::taskCount(n, threads.workerCount(), perTask));
        const std::uint32_t perEntry = MultiThreadedEffectEngine::chunksPerEntry(n, tasks, share.entrySize);
        for (std::uint32_t k = 0; k < tasks; k += perEntry) {
            const auto range = MultiThreadedEffectEngine::entry(n, tasks, k, perEntry);
            chunks.emplace_back(collection.writePtr(range.offset), range.size);
        }
    }
    threads.forEachIndex(
        chunks.size(), [](std::size_t k) { streamChunk(chunks[k].first, chunks[k].second); }, share.threads);
}

std::vector<ParticleCollection>& collectionsFor(std::int64_t particles, std::int64_t instances, std::int64_t workers) {
    static std::unique_ptr<StreamSetup> setup;
    const auto key = std::make_tuple(particles, instances, workers);
    if (!setup || setup->key != key) {
        setup.reset();
        setup = std::make_unique<StreamSetup>();
        setup->key = key;
        const auto perInstance = static_cast<std::uint32_t>(particles / instances);
        for (std::int64_t k = 0; k < instances; ++k) {
            setup->collections.emplace_back(perInstance);
            setup->collections.back().add(perInstance);
        }
        streamStep(setup->collections, *pool(static_cast<std::size_t>(workers)));
    }
    return setup->collections;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// The median seconds of one kernel step, measured for at least a quarter of a second right
// before the engine case it is compared with. Medians keep the ratio steady on a machine
// shared with other work.
double streamStepSeconds(std::int64_t particles, std::int64_t instances, std::int64_t workers) {
    auto& collections = collectionsFor(particles, instances, workers);
    ThreadPool& threads = *pool(static_cast<std::size_t>(workers));
    std::vector<double> steps;
    const Clock::time_point start = Clock::now();
    do {
        const Clock::time_point before = Clock::now();
        streamStep(collections, threads);
        steps.push_back(std::chrono::duration<double>(Clock::now() - before).count());
    } while (std::chrono::duration<double>(Clock::now() - start).count() < 0.25 || steps.size() < 5);
    return median(steps);
}

void setRates(benchmark::State& state, double stepSeconds, std::int64_t particles) {
    state.counters["steps_per_s"] = 1.0 / stepSeconds;
    state.counters["ns_per_particle_step"] = stepSeconds * 1e9 / static_cast<double>(particles);
    state.SetItemsProcessed(state.iterations() * particles);
}

// Steps are timed one by one; the counters give the median step.
template <typename Step>
double medianStep(benchmark::State& state, Step step) {
    std::vector<double> seconds;
    seconds.reserve(1024);
    for (auto _ : state) {
        const Clock::time_point before = Clock::now();
        step();
        seconds.push_back(std::chrono::duration<double>(Clock::now() - before).count());
    }
    return median(seconds);
}

void streamKernel(benchmark::State& state) {
    auto& collections = collectionsFor(state.range(0), state.range(1), state.range(2));
    ThreadPool& threads = *pool(static_cast<std::size_t>(state.range(2)));
    const double step = medianStep(state, [&] {
        streamStep(collections, threads);
        benchmark::ClobberMemory();
    });
    setRates(state, step, state.range(0));
}

void engineStep(benchmark::State& state) {
    MultiThreadedEffectEngine& engine = engineFor(state);
    const std::int64_t particles = engine.particleCount();
    if (particles != state.range(0)) {
        state.SkipWithError("the engine did not hold the requested particles");
        return;
    }
    const double kernel = streamStepSeconds(state.range(0), state.range(1), state.range(2));
    const double step = medianStep(state, [&] { engine.advance(stepLength); });
    setRates(state, step, particles);
    // Both run over the same particles, so the ratio of their step times is the ratio of
    // their particle-steps per second.
    state.counters["roofline"] = kernel / step;
    state.counters["threads"] = engine.activeThreadCount();
}

// The CPU side of drawing one frame of the engine's sprites, as the sprite renderer does it before
// anything reaches the device: the distance order over the pool and the single-precision
// instance data carried through its sort. Its median is set against the median multi-threaded step
// of the same effect and particles, measured right before in the same run ("frame_over_step":
// below 1 means the frame's CPU work takes less time than a step).
void spriteFrame(benchmark::State& state) {
    MultiThreadedEffectEngine& engine = engineFor(state);
    const std::int64_t particles = engine.particleCount();
    if (particles != state.range(0)) {
        state.SkipWithError("the engine did not hold the requested particles");
        return;
    }
    std::vector<double> steps;
    const Clock::time_point start = Clock::now();
    do {
        const Clock::time_point before = Clock::now();
        engine.advance(stepLength);
        steps.push_back(std::chrono::duration<double>(Clock::now() - before).count());
    } while (std::chrono::duration<double>(Clock::now() - start).count() < 0.5 || steps.size() < 5);
    const double step = median(steps);

    std::shared_ptr<ThreadPool> threads = pool(static_cast<std::size_t>(state.range(2)));
    const auto chunk = lumeditor::rendering::ParticleSpriteRenderer::minimumChunkSize;
    lumeditor::rendering::SortedParticleCollectionView view(threads, chunk);
    lumeditor::rendering::ParticleInstanceData instances;
    CameraSettings settings;
    settings.position = glm::dvec3(0.0, 0.5, 10.0);
    const lumeditor::rendering::Camera camera(settings, 16.0 / 9.0, engine.effect().is3d());
    const ParticleRuntimeId id = engine.effect().particleRuntimeIds().front();
    const ParticleCollection& collection = *engine.particles(id.emitterId, id.particleTypeId);
    const auto count = static_cast<std::uint32_t>(particles);
    auto drawFrame = [&] {
        instances.fill(collection.readPtr(0), count, view, ParticleSortCriterion::distance, camera, threads.get(),
                       chunk);
        benchmark::DoNotOptimize(instances.positions.data());
    };
    // The first frame allocates the keys, the sort's buffers, the instance records and arrays,
    // as the first frame of a renderer does; steady frames allocate no buffers.
    drawFrame();
    const double frame = medianStep(state, drawFrame);
    state.counters["frame_ms"] = frame * 1e3;
    state.counters["step_ms"] = step * 1e3;
    state.counters["frame_over_step"] = frame / step;
    state.counters["sort_chunks"] = view.chunkCount();
}

std::vector<std::int64_t> workerCounts() {
    const auto hardware = static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::int64_t> counts;
    for (std::int64_t w = 1; w < hardware; w *= 2) {
        counts.push_back(w);
    }
    counts.push_back(hardware);
    return counts;
}

void streamArguments(benchmark::internal::Benchmark* b) {
    for (const std::int64_t particles : {10000, 100000, 1000000}) {
        for (const std::int64_t instances : {1, 10, 100}) {
            for (const std::int64_t workers : workerCounts()) {
                b->Args({particles, instances, workers});
            }
        }
    }
}

void engineArguments(benchmark::internal::Benchmark* b) {
    for (const std::int64_t v : {0, 1, 2, 3}) {
        for (const std::int64_t particles : {10000, 100000, 1000000}) {
            for (const std::int64_t instances : {1, 10, 100}) {
                for (const std::int64_t workers : workerCounts()) {
                    b->Args({particles, instances, workers, v});
                }
            }
        }
    }
    for (const std::int64_t v : {4, 5}) {
        for (const std::int64_t workers : workerCounts()) {
            b->Args({40000, 20, workers, v});
        }
    }
}

}

BENCHMARK(streamKernel)->Apply(streamArguments)->ArgNames({"particles", "instances", "workers"})->UseRealTime();
// One runtime instance of 1,000,000 sprites, 2D and 3D without the noise field, on every worker count.
BENCHMARK(spriteFrame)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const std::int64_t v : {2, 3}) {
            for (const std::int64_t workers : workerCounts()) {
                b->Args({1000000, 1, workers, v});
            }
        }
    })
    ->ArgNames({"particles", "instances", "workers", "variant"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(engineStep)
    ->Apply(engineArguments)
    ->ArgNames({"particles", "instances", "workers", "variant"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
