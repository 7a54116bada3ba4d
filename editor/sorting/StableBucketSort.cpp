#include "editor/sorting/StableBucketSort.h"

#include <algorithm>
#include <bit>

#include "editor/sorting/RunMergeSort.h"
#include "editor/util/ChunkTasks.h"
#include "engine/engine/MultiThreadedEffectEngine.h"

namespace lumeditor::sorting {

void StableBucketSort::sort(const std::uint64_t* keys, KeyRange dense, const std::vector<Block>& blocks,
                            std::vector<Entry>& result, Payload& payload, emberlume::ThreadPool* pool) {
    total = StableRadixSort::totalSize(blocks);
    result.resize(total);
    payload.reserve(total);
    if (total == 0) {
        return;
    }
    const KeyRange sampled = sampledRange(keys, dense, blocks);
    coarse = CoarseKeyScale(sampled.lowest, sampled.highest);
    const auto width = static_cast<std::uint32_t>(std::bit_width(coarse.largest()));
    bucketShift = width > bucketBits ? width - bucketBits : 0;
    usedBuckets = bucketOf(coarse.largest()) + 1;
    const auto parts = static_cast<std::uint32_t>(blocks.size());
    // Every pass is split more finely than into blocks: a thread that the system holds up then
    // delays the pass by a smaller part, as the others take the remaining ones.
    blockParts = parts > 1 ? partsPerBlock : 1;
    partCount = parts * blockParts;
    counts.resize(partCount);
    offsets.resize(partCount);
    outside.assign(partCount, 0);
    util::runChunkTasks(pool, partCount, [&](std::uint32_t p) { countPart(p, keys, blocks); });
    startOffsets();
    exact = coarse.lossless() && std::find(outside.begin(), outside.end(), 1) == outside.end();
    util::runChunkTasks(pool, partCount, [&](std::uint32_t p) { storePart(p, keys, blocks, payload); });
    const std::uint32_t tasks = partCount;
    scratches.resize(tasks);
    // Each bucket holding a single key (all keys equal, or ids of a narrow range), the records
    // are in order already, however large a bucket: the tasks share out the positions instead.
    const bool inOrder = exact && bucketShift == 0;
    util::runChunkTasks(pool, tasks, [&](std::uint32_t t) {
        if (inOrder) {
            placeInOrder(t, tasks, scratches[t], result.data(), payload);
            return;
        }
        const std::uint32_t last = firstBucket(t + 1, tasks);
        for (std::uint32_t bucket = firstBucket(t, tasks); bucket < last; ++bucket) {
            sortBucket(bucket, scratches[t], keys, result.data(), payload);
        }
    });
}

StableBucketSort::KeyRange StableBucketSort::sampledRange(const std::uint64_t* keys, KeyRange dense,
                                                          const std::vector<Block>& blocks) const {
    const std::uint64_t lowest = dense.lowest;
    const std::uint64_t highest = std::max(dense.lowest, dense.highest);
    std::uint64_t low = highest;
    std::uint64_t high = lowest;
    for (const Block& block : blocks) {
        const auto samples = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(block.size, std::uint64_t{sampleCount} * block.size / total + 1));
        for (std::uint32_t k = 0; k < samples; ++k) {
            const std::uint64_t key = keys[block.offset + std::uint64_t{k} * block.size / samples];
            if (key >= lowest && key <= highest) {
                low = std::min(low, key);
                high = std::max(high, key);
            }
        }
    }
    if (low > high) {
        return {lowest, highest};
    }
    const std::uint64_t margin = (high - low) / 8;
    return {low - std::min(margin, low - lowest), high + std::min(margin, highest - high)};
}

void StableBucketSort::reserveScratch(Scratch& scratch, std::uint32_t n) {
    // Grown with room to spare, so that buckets a little larger in the next frames allocate nothing.
    if (scratch.loaded.size() < n) {
        const std::size_t size = std::size_t{n} + n / 4;
        scratch.loaded.resize(size);
        scratch.sorted.resize(size);
        scratch.spare.resize(size);
        scratch.slots.resize(size);
    }
}

void StableBucketSort::placeInOrder(std::uint32_t t, std::uint32_t tasks, Scratch& scratch, Entry* result,
                                    Payload& payload) const {
    const auto range = emberlume::MultiThreadedEffectEngine::chunk(total, tasks, t);
    const std::uint32_t end = range.offset + range.size;
    reserveScratch(scratch, std::min(range.size, placeBatch));
    for (std::uint32_t begin = range.offset; begin < end;) {
        const std::uint32_t n = std::min(placeBatch, end - begin);
        payload.load(begin, n, scratch.loaded.data());
        for (std::uint32_t k = 0; k < n; ++k) {
            result[begin + k] = scratch.loaded[k];
            scratch.slots[k] = begin + k;
        }
        payload.place(begin, scratch.slots.data(), n);
        begin += n;
    }
}

const StableBucketSort::Block& StableBucketSort::blockOf(std::size_t p, const std::vector<Block>& blocks) const {
    return blocks[p / blockParts];
}

StableBucketSort::Range StableBucketSort::blockPart(std::size_t p, const std::vector<Block>& blocks) const {
    const auto range = emberlume::MultiThreadedEffectEngine::chunk(blockOf(p, blocks).size, blockParts,
                                                                   static_cast<std::uint32_t>(p % blockParts));
    return {range.offset, range.offset + range.size};
}

void StableBucketSort::countPart(std::size_t p, const std::uint64_t* keys, const std::vector<Block>& blocks) {
    Histogram& histogram = counts[p];
    std::fill_n(histogram.begin(), usedBuckets, 0u);
    const Block& block = blockOf(p, blocks);
    const Range range = blockPart(p, blocks);
    bool anyOutside = false;
    for (std::uint32_t j = range.begin; j < range.end; ++j) {
        const std::uint64_t key = keys[block.index(j)];
        anyOutside = anyOutside || !coarse.contains(key);
        ++histogram[bucketOf(coarse(key))];
    }
    outside[p] = anyOutside ? 1 : 0;
}

void StableBucketSort::startOffsets() {
    // Part by part, so that each part's counts are read in one sweep: bucket by bucket over the
    // parts every count would be a cache miss once there are a few dozen parts.
    bucketStarts.assign(usedBuckets + 1, 0);
    for (std::uint32_t p = 0; p < partCount; ++p) {
        for (std::uint32_t bucket = 0; bucket < usedBuckets; ++bucket) {
            bucketStarts[bucket + 1] += counts[p][bucket];
        }
    }
    for (std::uint32_t bucket = 0; bucket < usedBuckets; ++bucket) {
        bucketStarts[bucket + 1] += bucketStarts[bucket];
    }
    for (std::uint32_t p = 0; p < partCount; ++p) {
        const std::uint32_t* before = p == 0 ? bucketStarts.data() : offsets[p - 1].data();
        const Histogram* previousCounts = p == 0 ? nullptr : &counts[p - 1];
        for (std::uint32_t bucket = 0; bucket < usedBuckets; ++bucket) {
            offsets[p][bucket] = before[bucket] + (previousCounts != nullptr ? (*previousCounts)[bucket] : 0);
        }
    }
}

void StableBucketSort::storePart(std::size_t p, const std::uint64_t* keys, const std::vector<Block>& blocks,
                                 Payload& payload) {
    Histogram& next = offsets[p];
    const Block& block = blockOf(p, blocks);
    const Range range = blockPart(p, blocks);
    std::array<Entry, storeBatch> batch;
    std::array<std::uint32_t, storeBatch> slots;
    std::uint32_t n = 0;
    for (std::uint32_t j = range.begin; j < range.end; ++j) {
        const std::uint32_t index = block.index(j);
        const std::uint32_t key = coarse(keys[index]);
        batch[n] = {key, index};
        slots[n] = next[bucketOf(key)]++;
        if (++n == storeBatch) {
            payload.store(batch.data(), slots.data(), n);
            n = 0;
        }
    }
    if (n > 0) {
        payload.store(batch.data(), slots.data(), n);
    }
}

std::uint32_t StableBucketSort::firstBucket(std::uint32_t t, std::uint32_t tasks) const {
    if (t >= tasks) {
        return usedBuckets;
    }
    const std::uint64_t first = std::uint64_t{total} * t / tasks;
    const auto starts = bucketStarts.begin();
    return static_cast<std::uint32_t>(std::lower_bound(starts, starts + usedBuckets, first) - starts);
}

void StableBucketSort::sortBucket(std::uint32_t bucket, Scratch& scratch, const std::uint64_t* keys, Entry* result,
                                  Payload& payload) const {
    const std::uint32_t begin = bucketStarts[bucket];
    const std::uint32_t n = bucketStarts[bucket + 1] - begin;
    if (n == 0) {
        return;
    }
    reserveScratch(scratch, n);
    // Reading the bucket's records in sequence brings them into the cache for the placing below.
    payload.load(begin, n, scratch.loaded.data());
    const Entry* loaded = scratch.loaded.data();
    // Sorted entries carry the coarse key and the slot in the bucket.
    Entry* sorted = scratch.sorted.data();
    const std::uint32_t bits = spreadBitsFor(n);
    const Groups groups = spread(n, bits, scratch);
    // Within a group, keys differ in lower bits of the coarse key or, beyond it, in the full key.
    if (bucketShift > bits || !exact) {
        auto before = [this, keys, loaded](const Entry& a, const Entry& b) {
            if (a.key != b.key) {
                return a.key < b.key;
            }
            return !exact && keys[loaded[a.index].index] < keys[loaded[b.index].index];
        };
        if (groups.largest <= insertionRunLength) {
            // The groups are in order among themselves, so one insertion pass moves elements
            // within their own small group only.
            stableInsertionSort(sorted, sorted + n, before);
        } else {
            for (std::uint32_t g = 0; g < groups.count; ++g) {
                const std::uint32_t first = scratch.starts[g];
                const std::uint32_t last = scratch.starts[g + 1];
                runMergeSort(sorted + first, sorted + last, scratch.spare.data() + first, before);
            }
        }
    }
    for (std::uint32_t k = 0; k < n; ++k) {
        const Entry entry = sorted[k];
        result[begin + k] = {entry.key, loaded[entry.index].index};
        scratch.slots[k] = begin + entry.index;
    }
    payload.place(begin, scratch.slots.data(), n);
}

std::uint32_t StableBucketSort::spreadBitsFor(std::uint32_t n) const {
    // About one element per group: fewer groups leave more to sort, more cost counters to clear.
    return std::min({bucketShift, spreadBits, static_cast<std::uint32_t>(std::bit_width(n))});
}

StableBucketSort::Groups StableBucketSort::spread(std::uint32_t n, std::uint32_t bits, Scratch& scratch) const {
    const Entry* loaded = scratch.loaded.data();
    Entry* sorted = scratch.sorted.data();
    auto& starts = scratch.starts;
    if (bits == 0) {
        for (std::uint32_t j = 0; j < n; ++j) {
            sorted[j] = {loaded[j].key, j};
        }
        starts[0] = 0;
        starts[1] = n;
        return {1, n};
    }
    const std::uint32_t down = bucketShift - bits;
    const std::uint32_t groups = 1u << bits;
    auto groupOf = [down, groups](std::uint32_t key) { return (key >> down) & (groups - 1); };
    std::fill_n(starts.begin(), groups + 1, 0u);
    for (std::uint32_t j = 0; j < n; ++j) {
        ++starts[groupOf(loaded[j].key) + 1];
    }
    std::uint32_t largest = 0;
    for (std::uint32_t g = 0; g < groups; ++g) {
        largest = std::max(largest, starts[g + 1]);
        starts[g + 1] += starts[g];
    }
    // Placing moves each group's start to its end, which is the next group's start: shift back after.
    for (std::uint32_t j = 0; j < n; ++j) {
        sorted[starts[groupOf(loaded[j].key)]++] = {loaded[j].key, j};
    }
    std::copy_backward(starts.begin(), starts.begin() + groups, starts.begin() + groups + 1);
    starts[0] = 0;
    return {groups, largest};
}

}
