#include "editor/rendering/SortedParticleCollectionView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/rendering/ChunkTasks.h"
#include "editor/sorting/ChunkMerge.h"
#include "engine/engine/MultiThreadedEffectEngine.h"

namespace lumeditor::rendering {

namespace {

using SortEntry = SortedParticleCollectionView::SortEntry;

constexpr std::uint32_t prefetchDistance = 16;

struct Before {
    bool operator()(const SortEntry& a, const SortEntry& b) const { return a.key < b.key; }
};

struct BeforeOrEarlier {
    bool operator()(const SortEntry& a, const SortEntry& b) const {
        return a.key < b.key || (a.key == b.key && a.rank < b.rank);
    }
};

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
    resetOrder(particles, count, criterion, camera);
    if (entries.empty()) {
        return;
    }
    if (copy.capacity() < count) {
        copy = emberlume::ParticleCollection(count);
        target = copy.writePtr(0);
    }
    runChunkTasks(pool.get(), chunkCount(), [this](std::uint32_t k) { copyChunk(k); });
    copied = true;
}

void SortedParticleCollectionView::resetOrder(const emberlume::ParticleCollection::ReadPtr& particles,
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
    entries.resize(count);
    const std::uint32_t chunks = pool ? chunkCount(count, minimumChunk, pool->workerCount()) : 1;
    const std::uint32_t used = std::max<std::uint32_t>(chunks, 1);
    for (std::uint32_t k = 0; k < used; ++k) {
        const auto range = emberlume::MultiThreadedEffectEngine::chunk(count, used, k);
        chunkEnds.push_back(static_cast<std::size_t>(range.offset) + range.size);
    }
    const glm::dvec3 cameraPosition = camera.position();
    runChunkTasks(pool.get(), chunkCount(),
                  [this, criterion, cameraPosition](std::uint32_t k) { sortChunk(k, criterion, cameraPosition); });
    sorting::mergeChunks(entries, chunkEnds, mergeBuffer, Before());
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
        first[i] = {key, index, i};
    }
    // The sentinel insertion order: the earliest smallest element in front, then the rest in
    // stable order. Ranks taken after the swap make std::sort, which works in place without
    // allocating, give exactly that stable order.
    if (range.size == 0) {
        return;
    }
    SortEntry* smallest = std::min_element(first, first + range.size, Before());
    std::iter_swap(first, smallest);
    std::swap(first->rank, smallest->rank);
    std::sort(first + 1, first + range.size, BeforeOrEarlier());
}

void SortedParticleCollectionView::copyChunk(std::size_t k) {
    const Chunk range = chunk(k);
    const std::uint32_t end = range.offset + range.size;
    for (std::uint32_t j = range.offset; j < end; ++j) {
        // The reads jump around the particle arrays: ask for a later particle's lines early so
        // the gather is not one memory latency per array and particle.
        if (j + prefetchDistance < end) {
            const std::uint32_t ahead = entries[j + prefetchDistance].index;
            __builtin_prefetch(source.id + ahead);
            __builtin_prefetch(source.life + ahead);
            __builtin_prefetch(source.globalPosition + ahead);
            __builtin_prefetch(source.velocity + ahead);
            __builtin_prefetch(source.force + ahead);
            __builtin_prefetch(source.rotation + ahead);
            __builtin_prefetch(source.size + ahead);
            __builtin_prefetch(source.color + ahead);
        }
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
