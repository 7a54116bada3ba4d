#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/rendering/Camera.h"
#include "engine/effect/ParticleRendererSettings.h"
#include "engine/engine/ParticleCollection.h"
#include "engine/engine/ThreadPool.h"

namespace lumeditor::rendering {

// The particles of one runtime instance in the order a particle type asks for: by age (oldest
// first, so newer particles are drawn over them) or by distance (farthest first). Sorting and
// copying are split into chunks over the thread pool when there are enough particles. The
// sorted copy holds only id, life, global position, velocity, force, rotation, size and
// colour; readers of the view must use only these eight arrays.
class SortedParticleCollectionView {
public:
    static constexpr std::uint32_t initialCapacity = 1024;

    // One sort key per particle: ascending keys are the drawing order. Age keys are ids;
    // distance keys are negated squared distances, so the farthest comes first.
    struct SortEntry {
        double key;
        std::uint32_t index;
        // Place in the chunk once the sentinel is in front: the tie-break that makes an
        // unstable in-place sort give the stable order.
        std::uint32_t rank;
    };

    SortedParticleCollectionView(std::shared_ptr<emberlume::ThreadPool> threadPool, std::uint32_t minimumChunkSize);

    // Prepares this frame's view of `count` particles from `particles`. The camera is read
    // only for the distance criterion. Rethrows a failure of a sorting task.
    void reset(const emberlume::ParticleCollection::ReadPtr& particles, std::uint32_t count,
               emberlume::ParticleSortCriterion criterion, const Camera& camera);

    // Only the drawing order (`order`), without the copy: for a reader that gathers the
    // particles through the order itself. `readPtr` then presents the given particles unsorted.
    void resetOrder(const emberlume::ParticleCollection::ReadPtr& particles, std::uint32_t count,
                    emberlume::ParticleSortCriterion criterion, const Camera& camera);

    // The particles in drawing order: the sorted copy when the last reset sorted, otherwise the
    // pointer given to it. Valid until the next reset or until those particles change.
    emberlume::ParticleCollection::ReadPtr readPtr() const;

    bool sorted() const { return copied; }
    // The particle indices of the last sort in drawing order (empty when it did not sort).
    // Indices point into the particles given to the reset, not into the copy.
    const std::vector<SortEntry>& order() const { return entries; }
    std::uint32_t copyCapacity() const { return copy.capacity(); }
    // Chunks the last sort was split into (1 when it ran on the calling thread).
    std::uint32_t chunkCount() const { return static_cast<std::uint32_t>(chunkEnds.size()); }

    // Chunks for n particles: min(n / minimum chunk size, workers), n / 0 taken as n.
    static std::uint32_t chunkCount(std::uint32_t n, std::uint32_t minimumChunkSize, std::size_t workers);

private:
    struct Chunk {
        std::uint32_t offset;
        std::uint32_t size;
    };

    Chunk chunk(std::size_t k) const;
    void sortChunk(std::size_t k, emberlume::ParticleSortCriterion criterion, const glm::dvec3& cameraPosition);
    void copyChunk(std::size_t k);

    std::shared_ptr<emberlume::ThreadPool> pool;
    std::uint32_t minimumChunk;
    emberlume::ParticleCollection::ReadPtr source{};
    emberlume::ParticleSortCriterion sortCriterion = emberlume::ParticleSortCriterion::none;
    emberlume::ParticleCollection copy{initialCapacity};
    emberlume::ParticleCollection::WritePtr target;
    std::vector<SortEntry> entries;
    std::vector<SortEntry> mergeBuffer;
    std::vector<std::size_t> chunkEnds;
    bool copied = false;
};

}
