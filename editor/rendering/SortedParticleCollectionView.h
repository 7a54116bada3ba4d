#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/rendering/Camera.h"
#include "editor/sorting/StableBucketSort.h"
#include "editor/sorting/StableRadixSort.h"
#include "engine/effect/ParticleRendererSettings.h"
#include "engine/engine/ParticleCollection.h"
#include "engine/engine/ThreadPool.h"

namespace lumeditor::rendering {

// The particles of one runtime instance in the order a particle type asks for: by age (oldest
// first, so newer particles are drawn over them) or by distance (farthest first). Sorting and
// copying are split into chunks over the thread pool when there are enough particles. The
// sorted copy holds only id, life, global position, velocity, force, rotation, size and
// colour; readers of the view must use only these eight arrays.
//
// The drawing order is defined chunk by chunk: the particle that comes first in the order (the
// earliest one on equal keys) is swapped to the chunk's front as a sentinel and the rest are
// inserted behind it, keeping particles of equal keys in place order; the chunks are then merged from left to right, the
// later chunk first on equal keys. That is exactly the stable sort by key of all chunks read
// from the last to the first, each with its sentinel swapped to the front, which is what is
// computed here, in linear time and on the pool.
class SortedParticleCollectionView {
public:
    static constexpr std::uint32_t initialCapacity = 1024;

    // One particle of the drawing order: its index and a 32-bit key in the order of the
    // criterion (ascending ids by age; descending squared distances by distance, scaled to
    // the frame's range of distances).
    using SortEntry = sorting::StableRadixSort::Entry;

    // Parts of each chunk's key pass.
    static constexpr std::uint32_t partsPerChunk = 4;

    SortedParticleCollectionView(std::shared_ptr<emberlume::ThreadPool> threadPool, std::uint32_t minimumChunkSize);

    // Prepares this frame's view of `count` particles from `particles`. The camera is read
    // only for the distance criterion. Rethrows a failure of a sorting task.
    void reset(const emberlume::ParticleCollection::ReadPtr& particles, std::uint32_t count,
               emberlume::ParticleSortCriterion criterion, const Camera& camera);

    // Only the drawing order (`order`), without the copy: for a reader that gathers the
    // particles through the order itself, or that has them carried along by the sort as the
    // payload (filled in drawing order when the view orders). `readPtr` then presents the
    // given particles unsorted.
    void resetOrder(const emberlume::ParticleCollection::ReadPtr& particles, std::uint32_t count,
                    emberlume::ParticleSortCriterion criterion, const Camera& camera,
                    sorting::StableBucketSort::Payload* payload = nullptr);

    // Whether a reset with this criterion and count puts the particles in an order.
    static bool orders(emberlume::ParticleSortCriterion criterion, std::uint32_t count);

    // The particles in drawing order: the sorted copy when the last reset sorted, otherwise the
    // pointer given to it. Valid until the next reset or until those particles change.
    emberlume::ParticleCollection::ReadPtr readPtr() const;

    bool sorted() const { return copied; }
    // The particle indices of the last sort in drawing order (empty when it did not sort).
    // Indices point into the particles given to the reset, not into the copy.
    const std::vector<SortEntry>& order() const { return entries; }
    std::uint32_t copyCapacity() const { return copy.capacity(); }
    // Chunks the last sort was split into (1 when it ran on the calling thread).
    std::uint32_t chunkCount() const { return chunks; }

    // Chunks for n particles: min(n / minimum chunk size, workers), n / 0 taken as n.
    static std::uint32_t chunkCount(std::uint32_t n, std::uint32_t minimumChunkSize, std::size_t workers);

private:
    struct Chunk {
        std::uint32_t offset;
        std::uint32_t size;
    };

    Chunk chunk(std::size_t k) const;
    void computeKeys(std::size_t part, emberlume::ParticleSortCriterion criterion, const glm::dvec3& cameraPosition);
    void placeSentinel(std::uint32_t k);
    void copyChunk(std::size_t k);

    std::shared_ptr<emberlume::ThreadPool> pool;
    std::uint32_t minimumChunk;
    emberlume::ParticleCollection::ReadPtr source{};
    emberlume::ParticleSortCriterion sortCriterion = emberlume::ParticleSortCriterion::none;
    emberlume::ParticleCollection copy{initialCapacity};
    emberlume::ParticleCollection::WritePtr target;
    std::vector<SortEntry> entries;
    // Per particle: the key it is ordered by (the id, or the inverted squared distance).
    std::vector<std::uint64_t> keys;
    // Per part of the key pass: the range of its keys that are not infinitely far, and where
    // its earliest smallest key is.
    static constexpr std::uint32_t noSentinel = 0xffffffffu;
    std::vector<sorting::StableRadixSort::KeyRange> partRanges;
    std::vector<std::uint32_t> partSentinels;
    std::uint32_t keyParts = 1;
    // The chunks in the order the sort reads them (the last chunk first), each with its sentinel.
    std::vector<sorting::StableRadixSort::Block> blocks;
    sorting::StableRadixSort sorter;
    sorting::StableBucketSort payloadSorter;
    std::uint32_t particleCount = 0;
    std::uint32_t chunks = 0;
    bool copied = false;
};

}
