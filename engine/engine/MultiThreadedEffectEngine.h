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
// into min(workers, particles / particleCountPerThread) contiguous chunks run by the pool.
// Smaller instances, an engine without a pool and a pool without workers run on the calling
// thread.
//
// The chunks of every instance of a step are queued as the instances come up, and the step
// waits for all of them once at its end, so an effect of many small instances pays for one
// hand-over to the workers per step rather than one per instance; the calling thread runs the
// small instances meanwhile. Instances share no particles, so the order in which their
// passes finish changes nothing.
//
// A modifier that throws makes `advance` rethrow the failure of the earliest failing instance
// after every queued chunk of the step has finished, just as the single-threaded engine lets
// it leave; instances after a failure seen on the calling thread are not modified.
class MultiThreadedEffectEngine final : public SingleThreadedEffectEngine {
public:
    static constexpr std::uint32_t defaultParticleCountPerThread = 128;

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

protected:
    void modifyParticles(ParticleRuntimeInstance& instance, const RuntimeContext& context) override;
    void finishModifying() override;

private:
    void queueChunks(ParticleRuntimeInstance& instance, const RuntimeContext& context, std::uint32_t tasks,
                     std::uint32_t index);
    void waitForQueuedChunks();
    void recordFailure(std::uint32_t instance, std::exception_ptr exception);

    // The members of this class go before those of the single-threaded engine, so the pool
    // reference is released first.
    std::shared_ptr<ThreadPool> threadPool;
    std::uint32_t minimumChunk = defaultParticleCountPerThread;
    std::uint32_t activeThreads = 0;

    // State of the step in progress. Task ids run from 0 in queueing order; the instance of
    // each task is kept so that a failure can be traced to the earliest failing instance.
    std::uint32_t instanceIndex = 0;
    std::vector<std::uint32_t> taskInstances;
    std::exception_ptr failure;
    std::uint32_t failedInstance = 0;
};

}
