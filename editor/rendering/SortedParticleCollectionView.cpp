#include "editor/rendering/SortedParticleCollectionView.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "editor/util/ChunkTasks.h"
#include "engine/engine/MultiThreadedEffectEngine.h"

namespace lumeditor::rendering {

namespace {

constexpr std::uint32_t prefetchDistance = 16;

// Farthest first, so ascending keys are descending squared distances: the bits of a
// non-negative double grow with its value, inverted they shrink. A position that is not a
// number counts as infinitely far instead of breaking the order.
std::uint64_t distanceKey(const glm::dvec3& position, const glm::dvec3& cameraPosition) {
    const glm::dvec3 d = position - cameraPosition;
    // A sum of squares: never negative, not even -0, so its bits are in order.
    const double squared = glm::dot(d, d);
    return ~std::bit_cast<std::uint64_t>(std::isnan(squared) ? std::numeric_limits<double>::infinity() : squared);
}

const std::uint64_t farthestKey = ~std::bit_cast<std::uint64_t>(std::numeric_limits<double>::infinity());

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
    util::runChunkTasks(pool.get(), chunkCount(), [this](std::uint32_t k) { copyChunk(k); });
    copied = true;
}

bool SortedParticleCollectionView::orders(emberlume::ParticleSortCriterion criterion, std::uint32_t count) {
    // A criterion value that names no order (from a damaged file) leaves the particles as they are.
    const bool ordered = criterion == emberlume::ParticleSortCriterion::age ||
                         criterion == emberlume::ParticleSortCriterion::distance;
    return ordered && count >= 2;
}

void SortedParticleCollectionView::resetOrder(const emberlume::ParticleCollection::ReadPtr& particles,
                                              std::uint32_t count, emberlume::ParticleSortCriterion criterion,
                                              const Camera& camera, sorting::StableBucketSort::Payload* payload) {
    source = particles;
    sortCriterion = criterion;
    copied = false;
    entries.clear();
    chunks = 0;
    if (!orders(criterion, count)) {
        return;
    }
    particleCount = count;
    chunks = std::max<std::uint32_t>(pool ? chunkCount(count, minimumChunk, pool->workerCount()) : 1, 1);
    // Chunks are handed out in parts, so that a thread that the system holds up delays the
    // pass by a small part while the others take the rest.
    keyParts = chunks > 1 ? partsPerChunk : 1;
    const std::uint32_t parts = chunks * keyParts;
    keys.resize(count);
    blocks.resize(chunks);
    partSentinels.resize(parts);
    partRanges.resize(parts);
    const glm::dvec3 cameraPosition = camera.position();
    util::runChunkTasks(pool.get(), parts, [&](std::uint32_t k) { computeKeys(k, criterion, cameraPosition); });
    sorting::StableRadixSort::KeyRange dense = partRanges.front();
    for (const auto& range : partRanges) {
        dense = {std::min(dense.lowest, range.lowest), std::max(dense.highest, range.highest)};
    }
    for (std::uint32_t k = 0; k < chunks; ++k) {
        placeSentinel(k);
    }
    if (payload != nullptr) {
        payloadSorter.sort(keys.data(), dense, blocks, entries, *payload, pool.get());
    } else {
        sorter.sort(keys.data(), dense, blocks, entries, pool.get());
    }
}

emberlume::ParticleCollection::ReadPtr SortedParticleCollectionView::readPtr() const {
    return copied ? copy.readPtr(0) : source;
}

SortedParticleCollectionView::Chunk SortedParticleCollectionView::chunk(std::size_t k) const {
    const auto range = emberlume::MultiThreadedEffectEngine::chunk(particleCount, chunks, static_cast<std::uint32_t>(k));
    return {range.offset, range.size};
}

void SortedParticleCollectionView::computeKeys(std::size_t part, emberlume::ParticleSortCriterion criterion,
                                               const glm::dvec3& cameraPosition) {
    const Chunk whole = chunk(part / keyParts);
    const auto range = emberlume::MultiThreadedEffectEngine::chunk(whole.size, keyParts,
                                                                   static_cast<std::uint32_t>(part % keyParts));
    const std::uint32_t begin = whole.offset + range.offset;
    const std::uint32_t end = begin + range.size;
    std::uint32_t sentinel = begin;
    // The range of the keys worth telling apart: infinitely far particles are left out, so that
    // one of them does not stretch it over every possible distance.
    sorting::StableRadixSort::KeyRange dense{std::numeric_limits<std::uint64_t>::max(), 0};
    for (std::uint32_t i = begin; i < end; ++i) {
        const std::uint64_t key = criterion == emberlume::ParticleSortCriterion::age
                                      ? source.id[i]
                                      : distanceKey(source.globalPosition[i], cameraPosition);
        keys[i] = key;
        if (key != farthestKey || criterion == emberlume::ParticleSortCriterion::age) {
            dense = {std::min(dense.lowest, key), std::max(dense.highest, key)};
        }
        if (key < keys[sentinel]) {
            sentinel = i;
        }
    }
    partRanges[part] = dense;
    partSentinels[part] = range.size > 0 ? sentinel : noSentinel;
}

void SortedParticleCollectionView::placeSentinel(std::uint32_t k) {
    // The earliest of the smallest keys over the chunk's parts, in order.
    const Chunk range = chunk(k);
    std::uint32_t sentinel = range.offset;
    for (std::uint32_t part = k * keyParts; part < (k + 1) * keyParts; ++part) {
        const std::uint32_t candidate = partSentinels[part];
        if (candidate != noSentinel && keys[candidate] < keys[sentinel]) {
            sentinel = candidate;
        }
    }
    // The sort reads the last chunk first.
    blocks[chunks - 1 - k] = {range.offset, range.size, sentinel - range.offset};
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
