#include "editor/rendering/SortedParticleCollectionView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/rendering/ChunkTasks.h"
#include "editor/sorting/ChunkMerge.h"
#include "editor/sorting/InsertionSort.h"
#include "engine/engine/MultiThreadedEffectEngine.h"

namespace lumeditor::rendering {

namespace {

using SortEntry = SortedParticleCollectionView::SortEntry;

bool before(const SortEntry& a, const SortEntry& b) {
    return a.key < b.key;
}

// A position that is not a number sorts as the farthest particle: a NaN key would break the
// ordering that the sort and the merge rely on.
double distanceKey(const glm::dvec3& position, const glm::dvec3& cameraPosition) {
    const glm::dvec3 d = position - cameraPosition;
    const double squared = glm::dot(d, d);
    return std::isnan(squared) ? -std::numeric_limits<double>::infinity() : -squared;
}

}

SortedParticleCollectionView::SortedParticleCollectionView(std::shared_ptr<emberlume::ThreadPool> threadPool,
                                                           std::uint32_t minimumChunkSize)
    : pool(std::move(threadPool)), minimumChunk(minimumChunkSize), target(copy.writePtr(0)) {}

std::uint32_t SortedParticleCollectionView::chunkCount(std::uint32_t n, std::uint32_t minimumChunkSize,
                                                       std::size_t workers) {
    const std::uint32_t byMinimum = minimumChunkSize == 0 ? n : n / minimumChunkSize;
    return static_cast<std::uint32_t>(std::min<std::size_t>(byMinimum, workers));
}

void SortedParticleCollectionView::reset(const emberlume::ParticleCollection::ReadPtr& particles,
                                         std::uint32_t count, emberlume::ParticleSortCriterion criterion,
                                         const Camera& camera) {
    source = particles;
    sortCriterion = criterion;
    copied = false;
    entries.clear();
    chunkEnds.clear();
    // A criterion value that names no order (from a damaged file) leaves the particles as they are.
    const bool ordered = criterion == emberlume::ParticleSortCriterion::age ||
                         criterion == emberlume::ParticleSortCriterion::distance;
    if (!ordered || count < 2) {
        return;
    }
    if (copy.capacity() < count) {
        copy = emberlume::ParticleCollection(count);
        target = copy.writePtr(0);
    }
    entries.resize(count);
    const std::uint32_t chunks = pool ? chunkCount(count, minimumChunk, pool->workerCount()) : 1;
    const std::uint32_t used = std::max<std::uint32_t>(chunks, 1);
    for (std::uint32_t k = 0; k < used; ++k) {
        const auto range = emberlume::MultiThreadedEffectEngine::chunk(count, used, k);
        chunkEnds.push_back(static_cast<std::size_t>(range.offset) + range.size);
    }
    const glm::dvec3 cameraPosition = camera.position();
    runChunkTasks(pool.get(), chunkCount(), [this, criterion, cameraPosition](std::uint32_t k) { sortChunk(k, criterion, cameraPosition); });
    sorting::mergeChunks(entries, chunkEnds, mergeBuffer, before);
    runChunkTasks(pool.get(), chunkCount(), [this](std::uint32_t k) { copyChunk(k); });
    copied = true;
}

emberlume::ParticleCollection::ReadPtr SortedParticleCollectionView::readPtr() const {
    return copied ? copy.readPtr(0) : source;
}

SortedParticleCollectionView::Chunk SortedParticleCollectionView::chunk(std::size_t k) const {
    const std::size_t begin = k == 0 ? 0 : chunkEnds[k - 1];
    return {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(chunkEnds[k] - begin)};
}

void SortedParticleCollectionView::sortChunk(std::size_t k, emberlume::ParticleSortCriterion criterion,
                                             const glm::dvec3& cameraPosition) {
    const Chunk range = chunk(k);
    SortEntry* first = entries.data() + range.offset;
    for (std::uint32_t i = 0; i < range.size; ++i) {
        const std::uint32_t index = range.offset + i;
        const double key = criterion == emberlume::ParticleSortCriterion::age
                               ? static_cast<double>(source.id[index])
                               : distanceKey(source.globalPosition[index], cameraPosition);
        first[i] = {key, index};
    }
    sorting::sentinelStableSort(first, first + range.size, before);
}

void SortedParticleCollectionView::copyChunk(std::size_t k) {
    const Chunk range = chunk(k);
    for (std::uint32_t j = range.offset; j < range.offset + range.size; ++j) {
        const std::uint32_t i = entries[j].index;
        target.id[j] = source.id[i];
        target.life[j] = source.life[i];
        target.globalPosition[j] = source.globalPosition[i];
        target.velocity[j] = source.velocity[i];
        target.force[j] = source.force[i];
        target.rotation[j] = source.rotation[i];
        target.size[j] = source.size[i];
        target.color[j] = source.color[i];
    }
}

}
