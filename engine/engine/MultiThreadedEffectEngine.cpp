#include "engine/engine/MultiThreadedEffectEngine.h"

#include <algorithm>
#include <utility>

#include "engine/effect/Effect.h"

namespace emberlume {

MultiThreadedEffectEngine::MultiThreadedEffectEngine(const Effect& effect, std::uint32_t particleCapacity,
                                                     std::shared_ptr<ThreadPool> pool)
    : SingleThreadedEffectEngine(effect, particleCapacity), threadPool(std::move(pool)) {}

void MultiThreadedEffectEngine::advance(double deltaTime) {
    activeThreads = 1;
    instanceIndex = 0;
    failure = nullptr;
    try {
        SingleThreadedEffectEngine::advance(deltaTime);
    } catch (...) {
        // No chunk may still be writing particles once the exception has left the step.
        waitForQueuedChunks();
        failure = nullptr;
        throw;
    }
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
    const std::uint32_t index = instanceIndex++;
    if (failure && failedInstance < index) {
        // The single-threaded engine would have left the step before this instance.
        return;
    }
    ParticleCollection& particles = instance.particles();
    particles.removeDead();
    const std::size_t workers = threadPool ? threadPool->workerCount() : 1;
    const std::uint32_t tasks = taskCount(particles.count(), workers, minimumChunk);
    if (tasks <= 1) {
        try {
            pipeline().run(&effect(), context, instance.id(), particles.writePtr(0), particles.count());
        } catch (...) {
            recordFailure(index, std::current_exception());
        }
    } else {
        queueChunks(instance, context, tasks, index);
    }
    activeThreads = std::max(activeThreads, tasks);
}

void MultiThreadedEffectEngine::queueChunks(ParticleRuntimeInstance& instance, const RuntimeContext& context,
                                            std::uint32_t tasks, std::uint32_t index) {
    ParticleCollection& particles = instance.particles();
    const std::uint32_t n = particles.count();
    const ParticleModifierPipeline* modifiers = &pipeline();
    const Effect* simulated = &effect();
    try {
        for (std::uint32_t k = 0; k < tasks; ++k) {
            const Chunk range = chunk(n, tasks, k);
            // Reserved before queueing, so that every queued task has its entry.
            taskInstances.reserve(taskInstances.size() + 1);
            threadPool->enqueue(static_cast<std::uint32_t>(taskInstances.size()),
                                [modifiers, simulated, context, id = instance.id(),
                                 start = particles.writePtr(range.offset), size = range.size] {
                                    modifiers->run(simulated, context, id, start, size);
                                });
            taskInstances.push_back(index);
        }
    } catch (...) {
        recordFailure(index, std::current_exception());
    }
}

void MultiThreadedEffectEngine::finishModifying() {
    waitForQueuedChunks();
    if (failure) {
        std::rethrow_exception(std::exchange(failure, nullptr));
    }
}

// Every queued chunk is awaited, even after a failure.
void MultiThreadedEffectEngine::waitForQueuedChunks() {
    for (std::uint32_t id = 0; id < taskInstances.size(); ++id) {
        try {
            threadPool->wait(id);
        } catch (...) {
            recordFailure(taskInstances[id], std::current_exception());
        }
    }
    taskInstances.clear();
}

void MultiThreadedEffectEngine::recordFailure(std::uint32_t instance, std::exception_ptr exception) {
    if (!failure || instance < failedInstance) {
        failure = std::move(exception);
        failedInstance = instance;
    }
}

}
