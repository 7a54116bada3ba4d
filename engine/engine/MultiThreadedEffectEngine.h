#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "engine/engine/SingleThreadedEffectEngine.h"
#include "engine/engine/ThreadPool.h"

namespace emberlume {

// The engine of the live scene and of every export. It behaves exactly like the
// single-threaded engine, particle for particle and bit for bit, except that the modifier pass
// of a runtime instance holding at least `particleCountPerThread` particles per task is split
// into min(workers, particles / particleCountPerThread) contiguous chunks. With one worker (or
// none, or no pool) every pass runs whole on the calling thread.
//
// With two workers or more, the instances are only listed as they come up; at the end of the
// step their dead particles are removed over the pool, one instance per item, and their passes
// listed: the chunks of the large instances and the whole passes of the small ones, neighbouring
// chunks of an instance together in one entry while it holds fewer than a quarter of a
// thread's share of the step's particles. The list is run
// once at the end of the step by the calling thread and the workers together (as many as the
// step's particles are worth, see `stepShare`), each taking the
// next entry through an atomic index, so an effect of many small instances costs one wake-up
// per worker and step instead of a queued task and a wait per chunk, and its small instances
// run in parallel too. Instances share no particles, so the order in which the entries run
// changes nothing.
//
// A modifier that throws makes `advance` rethrow the failure of the earliest failing instance
// after every entry of the step has finished, just as the single-threaded engine lets it
// leave. Instances after the failing one may have been modified already.
class MultiThreadedEffectEngine final : public SingleThreadedEffectEngine {
public:
    static constexpr std::uint32_t defaultParticleCountPerThread = 128;
    // Entries of a step's list per thread, when the step holds enough particles for them.
    static constexpr std::uint32_t entriesPerThread = 4;
    static constexpr std::uint32_t particlesPerStepThread = 2048;

    MultiThreadedEffectEngine(const Effect& effect, std::uint32_t particleCapacity,
                              std::shared_ptr<ThreadPool> threadPool);

    void advance(double deltaTime) override;

    // The fewest particles worth a task of their own; 0 is taken as 1.
    void particleCountPerThread(std::uint32_t count) { minimumChunk = count == 0 ? 1 : count; }
    std::uint32_t particleCountPerThread() const { return minimumChunk; }
    // The most tasks one runtime instance was split into in the last step, at least 1.
    std::uint32_t activeThreadCount() const { return activeThreads; }

    // The number of tasks for n particles on `workers` workers with at least `perTask`
    // particles each; 1 or less means the calling thread does the whole pass.
    static std::uint32_t taskCount(std::uint32_t n, std::size_t workers, std::uint32_t perTask);

    // Chunk k of n particles split into `tasks` contiguous chunks: the last n mod tasks
    // chunks are one particle larger.
    struct Chunk {
        std::uint32_t offset;
        std::uint32_t size;
    };
    static Chunk chunk(std::uint32_t n, std::uint32_t tasks, std::uint32_t k);

    // How the list of a step of `particles` particles runs on `workers` workers: the threads
    // that take part (a thread needs particlesPerStepThread particles to gain more than waking
    // it and waiting for it costs) and the fewest particles of an entry (a few entries per
    // thread keep the threads evenly busy, while every entry pays the fixed set-up of a pass:
    // the type, the emitter's and the fields' transforms).
    struct StepShare {
        std::size_t threads;
        std::uint32_t entrySize;
    };
    static StepShare stepShare(std::uint64_t particles, std::size_t workers, std::uint32_t perTask);
    // Neighbouring chunks of n particles split into `tasks` that one entry takes together so that
    // it holds about entrySize particles; at least 1. They form one contiguous range, and the
    // particles do not depend on each other.
    static std::uint32_t chunksPerEntry(std::uint32_t n, std::uint32_t tasks, std::uint32_t entrySize);
    // The particles of chunks k .. k + perEntry - 1 (fewer at the end) of n split into `tasks`.
    static Chunk entry(std::uint32_t n, std::uint32_t tasks, std::uint32_t k, std::uint32_t perEntry);

protected:
    void modifyParticles(ParticleRuntimeInstance& instance, const RuntimeContext& context) override;
    void finishModifying() override;

private:
    // One listed pass: a chunk of an instance or a whole small instance.
    struct Entry {
        std::uint32_t instance;
        ParticleRuntimeId id;
        ParticleCollection::WritePtr start;
        std::uint32_t size;
        std::exception_ptr failure;
    };

    // An instance whose pass waits for the end of the step.
    struct Listed {
        ParticleRuntimeInstance* instance;
        std::uint32_t index;
    };
    // Removes the dead particles of every listed instance and lists the passes of each.
    void listInstances();
    // Lists the instance's chunks, neighbouring ones together up to entrySize particles.
    void listChunks(ParticleRuntimeInstance& instance, std::uint32_t tasks, std::uint32_t index,
                    std::uint32_t entrySize);
    std::size_t stepThreads = 1;
    void runListedChunks();
    void recordFailure(std::uint32_t instance, std::exception_ptr exception);

    // The members of this class go before those of the single-threaded engine, so the pool
    // reference is released first.
    std::shared_ptr<ThreadPool> threadPool;
    std::uint32_t minimumChunk = defaultParticleCountPerThread;
    std::uint32_t activeThreads = 0;

    // State of the step in progress. The list keeps its storage from step to step.
    std::uint32_t instanceIndex = 0;
    std::vector<Listed> listed;
    std::vector<Entry> entries;
    // The step's context, alive in `advance` until the list has run.
    const RuntimeContext* stepContext = nullptr;
    std::exception_ptr failure;
    std::uint32_t failedInstance = 0;
};

}
