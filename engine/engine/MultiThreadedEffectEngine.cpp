#include "engine/engine/MultiThreadedEffectEngine.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/effect/Effect.h"

namespace emberlume {

MultiThreadedEffectEngine::MultiThreadedEffectEngine(const Effect& effect, std::uint32_t particleCapacity,
                                                     std::shared_ptr<ThreadPool> pool)
    : SingleThreadedEffectEngine(effect, particleCapacity), threadPool(std::move(pool)) {}

void MultiThreadedEffectEngine::advance(double deltaTime) {
    activeThreads = 1;
    SingleThreadedEffectEngine::advance(deltaTime);
}

std::uint32_t MultiThreadedEffectEngine::taskCount(std::uint32_t n, std::size_t workers, std::uint32_t perTask) {
    if (workers == 0) {
        return 0;
    }
    if (n < perTask) {
        return 1;
    }
    return static_cast<std::uint32_t>(std::min<std::size_t>(workers, n / perTask));
}

MultiThreadedEffectEngine::Chunk MultiThreadedEffectEngine::chunk(std::uint32_t n, std::uint32_t tasks,
                                                                 std::uint32_t k) {
    const std::uint32_t base = n / tasks;
    const std::uint32_t smaller = tasks - n % tasks;
    // The chunks before k: k of the base size, and those among them past the smaller ones.
    const std::uint32_t offset = k * base + (k > smaller ? k - smaller : 0);
    return {offset, base + (k >= smaller ? 1u : 0u)};
}

void MultiThreadedEffectEngine::modifyParticles(ParticleRuntimeInstance& instance, const RuntimeContext& context) {
    ParticleCollection& particles = instance.particles();
    particles.removeDead();
    const std::size_t workers = threadPool ? threadPool->workerCount() : 1;
    const std::uint32_t tasks = taskCount(particles.count(), workers, minimumChunk);
    if (tasks <= 1) {
        pipeline().run(&effect(), context, instance.id(), particles.writePtr(0), particles.count());
    } else {
        runChunks(instance, context, tasks);
    }
    activeThreads = std::max(activeThreads, tasks);
}

// Task ids 0 to tasks - 1 are reused by every instance and step: each batch is awaited
// completely before the next one is queued.
void MultiThreadedEffectEngine::runChunks(ParticleRuntimeInstance& instance, const RuntimeContext& context,
                                          std::uint32_t tasks) {
    ParticleCollection& particles = instance.particles();
    const std::uint32_t n = particles.count();
    const ParticleModifierPipeline* modifiers = &pipeline();
    const Effect* simulated = &effect();
    std::uint32_t queued = 0;
    std::exception_ptr failure;
    try {
        for (std::uint32_t k = 0; k < tasks; ++k) {
            const Chunk range = chunk(n, tasks, k);
            threadPool->enqueue(k, [modifiers, simulated, context, id = instance.id(),
                                    start = particles.writePtr(range.offset), size = range.size] {
                modifiers->run(simulated, context, id, start, size);
            });
            ++queued;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Every queued chunk is awaited, even after a failure, so none is still writing particles
    // when the exception leaves the step.
    for (std::uint32_t k = 0; k < queued; ++k) {
        try {
            threadPool->wait(k);
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}
