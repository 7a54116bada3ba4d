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
    entries.clear();
    try {
        SingleThreadedEffectEngine::advance(deltaTime);
    } catch (...) {
        // Nothing listed runs once the exception has left the step.
        entries.clear();
        stepContext = nullptr;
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
    if (workers <= 1) {
        try {
            pipeline().run(&effect(), context, instance.id(), particles.writePtr(0), particles.count());
        } catch (...) {
            recordFailure(index, std::current_exception());
        }
    } else {
        stepContext = &context;
        listChunks(instance, std::max(tasks, 1u), index);
    }
    activeThreads = std::max(activeThreads, tasks);
}

void MultiThreadedEffectEngine::listChunks(ParticleRuntimeInstance& instance, std::uint32_t tasks,
                                           std::uint32_t index) {
    ParticleCollection& particles = instance.particles();
    const std::uint32_t n = particles.count();
    if (n == 0) {
        // The pipeline does nothing for no particles.
        return;
    }
    try {
        for (std::uint32_t k = 0; k < tasks; ++k) {
            const Chunk range = chunk(n, tasks, k);
            entries.push_back({index, instance.id(), particles.writePtr(range.offset), range.size, nullptr});
        }
    } catch (...) {
        recordFailure(index, std::current_exception());
    }
}

void MultiThreadedEffectEngine::finishModifying() {
    runListedChunks();
    if (failure) {
        std::rethrow_exception(std::exchange(failure, nullptr));
    }
}

// Every listed entry runs, even after a failure, as the chunks already handed to the workers
// would; each keeps its own failure, so the earliest failing instance is found afterwards.
void MultiThreadedEffectEngine::runListedChunks() {
    if (entries.empty()) {
        return;
    }
    const ParticleModifierPipeline& modifiers = pipeline();
    const Effect* simulated = &effect();
    const RuntimeContext& context = *stepContext;
    threadPool->forEachIndex(entries.size(), [&](std::size_t k) {
        Entry& entry = entries[k];
        try {
            modifiers.run(simulated, context, entry.id, entry.start, entry.size);
        } catch (...) {
            entry.failure = std::current_exception();
        }
    });
    for (Entry& entry : entries) {
        if (entry.failure) {
            recordFailure(entry.instance, std::move(entry.failure));
        }
    }
    entries.clear();
    stepContext = nullptr;
}

void MultiThreadedEffectEngine::recordFailure(std::uint32_t instance, std::exception_ptr exception) {
    if (!failure || instance < failedInstance) {
        failure = std::move(exception);
        failedInstance = instance;
    }
}

}
