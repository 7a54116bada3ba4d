#pragma once

#include <cstdint>
#include <memory>

#include "engine/engine/SingleThreadedEffectEngine.h"
#include "engine/engine/ThreadPool.h"

namespace emberlume {

// The engine of the live scene and of every export. It behaves exactly like the
// single-threaded engine, particle for particle and bit for bit, except that the modifier pass
// of a runtime instance holding at least `particleCountPerThread` particles per task is split
// into min(workers, particles / particleCountPerThread) contiguous chunks run by the pool
// while the calling thread waits. Smaller instances, an engine without a pool and a pool
// without workers run on the calling thread.
//
// A modifier that throws in a chunk makes `advance` rethrow the first such exception, after
// every chunk of the batch has finished, just as the single-threaded engine lets it leave.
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

private:
    void runChunks(ParticleRuntimeInstance& instance, const RuntimeContext& context, std::uint32_t tasks);

    // Declared last so that it is released first: the pool may outlive the engine, but not
    // the other way round while chunks run.
    std::shared_ptr<ThreadPool> threadPool;
    std::uint32_t minimumChunk = defaultParticleCountPerThread;
    std::uint32_t activeThreads = 0;
};

}
