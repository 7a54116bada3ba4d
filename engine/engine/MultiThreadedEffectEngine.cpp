/*
 * Runs the modifier pipeline over the particles of a step in parallel chunks on a thread pool.
 * With more than one worker, modifyParticles only queues the instance; finishModifying then
 * removes dead particles, cuts the rest into entries, runs them and rethrows the failure of the
 * earliest instance. Without a pool, or with a single worker, modifyParticles does removal and
 * modifiers at once on the calling thread. Both paths store a pipeline failure through
 * recordFailure, so it surfaces only in finishModifying. Queued instances and their context must
 * stay alive until then.
 */
#include "engine/engine/MultiThreadedEffectEngine.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/effect/Effect.h"

namespace emberlume {

MultiThreadedEffectEngine::MultiThreadedEffectEngine(const Effect& effect, std::uint32_t particleCapacity,
                                                     std::shared_ptr<ThreadPool> pool)
    : SingleThreadedEffectEngine(effect, particleCapacity), threadPool(std::move(pool)) {}

void MultiThreadedEffectEngine::advance(double deltaTime) {
    // Leftovers of an earlier step would shift the instance indices or run old chunks again, so
    // the state is reset before the base step starts.
    activeThreads = 1;
    instanceIndex = 0;
    failure = nullptr;
    entries.clear();
    listed.clear();
    try {
        SingleThreadedEffectEngine::advance(deltaTime);
    } catch (...) {
        // Nothing listed runs once the exception has left the step.
        entries.clear();
        listed.clear();
        stepContext = nullptr;
        failure = nullptr;
        throw;
    }
}

// 1000 particles at 300 per task give 3 tasks, or 2 if there are only 2 workers. Too few particles
// for one full task, even none, still count as one task. perTask must not be 0.
std::uint32_t MultiThreadedEffectEngine::taskCount(std::uint32_t n, std::size_t workers, std::uint32_t perTask) {
    if (workers == 0) {
        return 0;
    }
    if (n < perTask) {
        return 1;
    }
    return static_cast<std::uint32_t>(std::min<std::size_t>(workers, n / perTask));
}

MultiThreadedEffectEngine::StepShare MultiThreadedEffectEngine::stepShare(std::uint64_t particles, std::size_t workers,
                                                                         std::uint32_t perTask) {
    const std::size_t threads =
        static_cast<std::size_t>(std::clamp<std::uint64_t>(particles / particlesPerStepThread, 1, std::max<std::size_t>(workers, 1)));
    // A larger step gets larger entries, which keeps their number near entriesPerThread for each
    // thread, but an entry size never falls below perTask.
    const std::uint64_t entrySize = std::max<std::uint64_t>(perTask, particles / (threads * entriesPerThread));
    return {threads, static_cast<std::uint32_t>(std::min<std::uint64_t>(entrySize, std::numeric_limits<std::uint32_t>::max()))};
}

// 1000 particles in 4 tasks make chunks of 250, so an entry size of 600 takes 2 chunks. The result
// is at least 1, as listChunks advances by it and would otherwise never end.
std::uint32_t MultiThreadedEffectEngine::chunksPerEntry(std::uint32_t n, std::uint32_t tasks, std::uint32_t entrySize) {
    const std::uint32_t chunkSize = tasks == 0 ? n : n / tasks;
    return std::max<std::uint32_t>(1, entrySize / std::max<std::uint32_t>(1, chunkSize));
}

// Joins up to perEntry neighbouring chunks into one range; the last entry may hold fewer, hence
// the min with tasks.
MultiThreadedEffectEngine::Chunk MultiThreadedEffectEngine::entry(std::uint32_t n, std::uint32_t tasks, std::uint32_t k,
                                                                 std::uint32_t perEntry) {
    const Chunk from = chunk(n, tasks, k);
    const Chunk to = chunk(n, tasks, std::min(tasks, k + perEntry) - 1);
    return {from.offset, to.offset + to.size - from.offset};
}

// Splits n particles into contiguous chunks whose sizes differ by at most one, the smaller ones
// first. For n = 10 and 4 tasks the sizes are 2, 2, 3, 3 at offsets 0, 2, 4, 7. tasks must not be
// 0 and k must be below it.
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
    const std::size_t workers = threadPool ? threadPool->workerCount() : 1;
    if (workers > 1) {
        // Only the address is kept, and runListedChunks reads through it later.
        stepContext = &context;
        try {
            listed.push_back({&instance, index});
        } catch (...) {
            recordFailure(index, std::current_exception());
        }
        return;
    }
    ParticleCollection& particles = instance.particles();
    particles.removeDead();
    try {
        pipeline().run(&effect(), context, instance.id(), particles.writePtr(0), particles.count());
    } catch (...) {
        recordFailure(index, std::current_exception());
    }
    activeThreads = std::max(activeThreads, taskCount(particles.count(), workers, minimumChunk));
}

void MultiThreadedEffectEngine::listInstances() {
    if (listed.empty()) {
        return;
    }
    // The step's share is taken from the counts before the removals: it only spreads the work.
    std::uint64_t total = 0;
    for (const Listed& item : listed) {
        total += item.instance->particles().count();
    }
    const std::size_t workers = threadPool->workerCount();
    const StepShare share = stepShare(total, workers, minimumChunk);
    stepThreads = share.threads;
    // The removals go over the pool first: each reads a whole instance's lives, which on the
    // calling thread alone added up to a good part of a step of many instances.
    threadPool->forEachIndex(
        listed.size(), [this](std::size_t k) { listed[k].instance->particles().removeDead(); }, stepThreads);
    // Chunks are cut only after the removals, because the entries hold pointers and sizes that
    // depend on the remaining count.
    for (const Listed& item : listed) {
        // Instances are listed in index order, so this drops only later ones. Earlier ones still
        // run, since one of them may fail too and would then be the failure to report.
        if (failure && failedInstance < item.index) {
            break;
        }
        const std::uint32_t tasks = taskCount(item.instance->particles().count(), workers, minimumChunk);
        listChunks(*item.instance, std::max(tasks, 1u), item.index, share.entrySize);
        activeThreads = std::max(activeThreads, tasks);
    }
    listed.clear();
}

void MultiThreadedEffectEngine::listChunks(ParticleRuntimeInstance& instance, std::uint32_t tasks,
                                           std::uint32_t index, std::uint32_t entrySize) {
    ParticleCollection& particles = instance.particles();
    const std::uint32_t n = particles.count();
    if (n == 0) {
        // The pipeline does nothing for no particles.
        return;
    }
    try {
        const std::uint32_t perEntry = chunksPerEntry(n, tasks, entrySize);
        for (std::uint32_t k = 0; k < tasks; k += perEntry) {
            const Chunk range = entry(n, tasks, k, perEntry);
            entries.push_back({index, instance.id(), particles.writePtr(range.offset), range.size, nullptr});
        }
    } catch (...) {
        recordFailure(index, std::current_exception());
    }
}

void MultiThreadedEffectEngine::finishModifying() {
    listInstances();
    runListedChunks();
    if (failure) {
        // The exchange empties the member, so the failure is not kept after it is thrown.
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
    // The context is set whenever an instance was queued, so it may be dereferenced only after the
    // check for empty entries.
    const RuntimeContext& context = *stepContext;
    threadPool->forEachIndex(
        entries.size(),
        [&](std::size_t k) {
            Entry& entry = entries[k];
            try {
                modifiers.run(simulated, context, entry.id, entry.start, entry.size);
            } catch (...) {
                // Each task writes only to its own entry, so the workers need no lock.
                entry.failure = std::current_exception();
            }
        },
        stepThreads);
    for (Entry& entry : entries) {
        if (entry.failure) {
            recordFailure(entry.instance, std::move(entry.failure));
        }
    }
    entries.clear();
    stepContext = nullptr;
}

// Keeps the failure with the lowest instance index, whatever the order of the calls: after 5, 2
// and 3 it holds that of 2. For equal indices the first one recorded stays.
void MultiThreadedEffectEngine::recordFailure(std::uint32_t instance, std::exception_ptr exception) {
    if (!failure || instance < failedInstance) {
        failure = std::move(exception);
        failedInstance = instance;
    }
}

}
