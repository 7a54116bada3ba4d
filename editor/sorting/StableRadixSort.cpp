#include "editor/sorting/StableRadixSort.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "editor/util/ChunkTasks.h"
#include "engine/engine/MultiThreadedEffectEngine.h"

namespace lumeditor::sorting {

namespace {

using Entry = StableRadixSort::Entry;

std::uint32_t digitOf(std::uint32_t key, std::uint32_t digit) {
    return (key >> (digit * StableRadixSort::digitBits)) & (StableRadixSort::bucketCount - 1);
}

std::uint32_t totalSize(const std::vector<StableRadixSort::Block>& blocks) {
    std::uint64_t total = 0;
    for (const auto& block : blocks) {
        if (block.size != 0 && block.front >= block.size) {
            throw std::invalid_argument("Front element " + std::to_string(block.front) +
                                        " lies outside its block of " + std::to_string(block.size));
        }
        total += block.size;
    }
    if (total > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("Sorting " + std::to_string(total) + " elements exceeds the limit of " +
                                std::to_string(std::numeric_limits<std::uint32_t>::max()));
    }
    return static_cast<std::uint32_t>(total);
}

// One past the largest index of the blocks.
std::size_t indexEnd(const std::vector<StableRadixSort::Block>& blocks) {
    std::size_t end = 0;
    for (const auto& block : blocks) {
        end = std::max<std::size_t>(end, std::size_t(block.offset) + block.size);
    }
    return end;
}

}

void StableRadixSort::sort(const std::uint64_t* keys, KeyRange dense, const std::vector<Block>& blocks,
                           std::vector<Entry>& result, emberlume::ThreadPool* pool, const RangeWork* whenFinal) {
    total = totalSize(blocks);
    const auto parts = static_cast<std::uint32_t>(blocks.size());
    denseRange = {dense.lowest, std::max(dense.lowest, dense.highest)};
    shift = 0;
    while (((denseRange.highest - denseRange.lowest) >> shift) > std::numeric_limits<std::uint32_t>::max()) {
        ++shift;
    }
    result.resize(total);
    buffer.resize(total);
    coarseKeys.resize(indexEnd(blocks));
    // Every pass is split more finely than into blocks: a thread that the system holds up
    // then delays the pass by a smaller part, as the others take the remaining ones.
    blockParts = parts > 1 ? partsPerBlock : 1;
    partCount = parts * blockParts;
    counts.resize(partCount);
    offsets.resize(partCount);
    outside.assign(partCount, 0);
    if (total == 0) {
        return;
    }
    util::runChunkTasks(pool, partCount, [&](std::uint32_t p) { countBlockPart(p, keys, blocks); });
    const Digits digits = varyingDigits(total);
    // Passes alternate between the two arrays; start where the last pass then lands in `result`.
    Entry* to = digits.count % 2 == 1 ? result.data() : buffer.data();
    Entry* from = to == result.data() ? buffer.data() : result.data();
    startOffsets(digits.values[0]);
    util::runChunkTasks(pool, partCount, [&](std::uint32_t p) { scatterBlockPart(p, blocks, to, digits.values[0]); });
    for (std::uint32_t d = 1; d < digits.count; ++d) {
        std::swap(from, to);
        util::runChunkTasks(pool, partCount, [&](std::uint32_t p) { countPart(p, from, digits.values[d]); });
        startOffsets(digits.values[d]);
        util::runChunkTasks(pool, partCount, [&](std::uint32_t p) { scatterPart(p, from, to, digits.values[d]); });
    }
    const bool exact = shift == 0 && std::find(outside.begin(), outside.end(), 1) == outside.end();
    if (exact && whenFinal == nullptr) {
        return;
    }
    util::runChunkTasks(pool, partCount, [&](std::uint32_t p) {
        const Range settled = exact ? part(p) : orderTies(p, result.data(), buffer.data(), keys);
        if (whenFinal != nullptr && settled.begin < settled.end) {
            (*whenFinal)(settled.begin, settled.end);
        }
    });
}

std::uint32_t StableRadixSort::coarse(std::uint64_t key) const {
    const std::uint64_t clamped = std::clamp(key, denseRange.lowest, denseRange.highest);
    return static_cast<std::uint32_t>((clamped - denseRange.lowest) >> shift);
}

StableRadixSort::BlockPart StableRadixSort::blockPart(std::size_t p, const std::vector<Block>& blocks) const {
    const Block& block = blocks[p / blockParts];
    const auto range = emberlume::MultiThreadedEffectEngine::chunk(block.size, blockParts,
                                                                   static_cast<std::uint32_t>(p % blockParts));
    return {&block, range.offset, range.offset + range.size};
}

std::uint32_t StableRadixSort::BlockPart::index(std::uint32_t j) const {
    // The block's first and front positions read each other's index.
    const std::uint32_t local = j == 0 ? block->front : (j == block->front ? 0 : j);
    return block->offset + local;
}

void StableRadixSort::countBlockPart(std::size_t p, const std::uint64_t* keys, const std::vector<Block>& blocks) {
    auto& histograms = counts[p];
    for (auto& histogram : histograms) {
        histogram.fill(0);
    }
    const BlockPart reading = blockPart(p, blocks);
    bool anyOutside = false;
    for (std::uint32_t j = reading.begin; j < reading.end; ++j) {
        const std::uint32_t index = reading.index(j);
        const std::uint64_t key = keys[index];
        anyOutside = anyOutside || key < denseRange.lowest || key > denseRange.highest;
        const std::uint32_t value = coarse(key);
        coarseKeys[index] = value;
        for (std::uint32_t digit = 0; digit < digitCount; ++digit) {
            ++histograms[digit][digitOf(value, digit)];
        }
    }
    outside[p] = anyOutside ? 1 : 0;
}

void StableRadixSort::countPart(std::size_t p, const Entry* from, std::uint32_t digit) {
    Histogram& histogram = counts[p][digit];
    histogram.fill(0);
    const Range range = part(p);
    for (std::uint32_t i = range.begin; i < range.end; ++i) {
        ++histogram[digitOf(from[i].key, digit)];
    }
}

StableRadixSort::Digits StableRadixSort::varyingDigits(std::uint32_t n) {
    Digits digits{};
    for (std::uint32_t digit = 0; digit < digitCount; ++digit) {
        sumParts(digit);
        if (std::find(running.begin(), running.end(), n) == running.end()) {
            digits.values[digits.count++] = digit;
        }
    }
    // Every key the same: one pass still lays the blocks out in order.
    digits.count = std::max<std::uint32_t>(digits.count, 1);
    return digits;
}

void StableRadixSort::sumParts(std::uint32_t digit) {
    // Part by part, so that each part's counts are read in one sweep: the other way round
    // every count would be a cache miss once there are a few dozen parts.
    running.fill(0);
    for (std::uint32_t p = 0; p < partCount; ++p) {
        const Histogram& histogram = counts[p][digit];
        for (std::uint32_t value = 0; value < bucketCount; ++value) {
            running[value] += histogram[value];
        }
    }
}

void StableRadixSort::startOffsets(std::uint32_t digit) {
    // All elements of one digit value, part after part, before those of the next value: the
    // parts are in input order, so each part writing its own elements in order keeps stability.
    sumParts(digit);
    std::uint32_t next = 0;
    for (std::uint32_t value = 0; value < bucketCount; ++value) {
        const std::uint32_t count = running[value];
        running[value] = next;
        next += count;
    }
    for (std::uint32_t p = 0; p < partCount; ++p) {
        const Histogram& histogram = counts[p][digit];
        for (std::uint32_t value = 0; value < bucketCount; ++value) {
            offsets[p][value] = running[value];
            running[value] += histogram[value];
        }
    }
}

void StableRadixSort::scatterBlockPart(std::size_t p, const std::vector<Block>& blocks, Entry* to,
                                       std::uint32_t digit) {
    const BlockPart reading = blockPart(p, blocks);
    Histogram& next = offsets[p];
    for (std::uint32_t j = reading.begin; j < reading.end; ++j) {
        const std::uint32_t index = reading.index(j);
        const std::uint32_t key = coarseKeys[index];
        to[next[digitOf(key, digit)]++] = {key, index};
    }
}

void StableRadixSort::scatterPart(std::size_t p, const Entry* from, Entry* to, std::uint32_t digit) {
    Histogram& next = offsets[p];
    const Range range = part(p);
    for (std::uint32_t i = range.begin; i < range.end; ++i) {
        const Entry entry = from[i];
        to[next[digitOf(entry.key, digit)]++] = entry;
    }
}

StableRadixSort::Range StableRadixSort::part(std::size_t p) const {
    const auto range = emberlume::MultiThreadedEffectEngine::chunk(total, partCount, static_cast<std::uint32_t>(p));
    return {range.offset, range.offset + range.size};
}

StableRadixSort::Range StableRadixSort::orderTies(std::size_t p, Entry* values, Entry* scratch,
                                                  const std::uint64_t* keys) const {
    const Range range = part(p);
    std::uint32_t i = range.begin;
    // A run that began in an earlier part belongs to that part.
    while (i < range.end && i > 0 && values[i].key == values[i - 1].key) {
        ++i;
    }
    const std::uint32_t first = i;
    while (i < range.end) {
        std::uint32_t j = i + 1;
        while (j < total && values[j].key == values[i].key) {
            ++j;
        }
        if (j - i > 1) {
            orderRun(values + i, values + j, scratch + i, keys);
        }
        i = j;
    }
    // Where the next part's first run starts, or the end.
    return {first, std::max(first, i)};
}

void StableRadixSort::orderRun(Entry* first, Entry* last, Entry* scratch, const std::uint64_t* keys) {
    auto before = [keys](const Entry& a, const Entry& b) { return keys[a.index] < keys[b.index]; };
    const std::size_t n = static_cast<std::size_t>(last - first);
    for (Entry* block = first; block < last;) {
        Entry* const blockEnd = block + std::min<std::ptrdiff_t>(insertionRun, last - block);
        for (Entry* current = block + 1; current < blockEnd; ++current) {
            const Entry value = *current;
            Entry* hole = current;
            for (; hole > block && before(value, hole[-1]); --hole) {
                *hole = hole[-1];
            }
            *hole = value;
        }
        block = blockEnd;
    }
    // Long runs (many keys equal in the coarse key only) are merged bottom up through the
    // scratch space; std::merge takes the first range's element on ties, so it stays stable.
    Entry* from = first;
    Entry* to = scratch;
    for (std::size_t width = insertionRun; width < n; width *= 2) {
        for (std::size_t start = 0; start < n; start += 2 * width) {
            const std::size_t middle = std::min(start + width, n);
            const std::size_t end = std::min(start + 2 * width, n);
            std::merge(from + start, from + middle, from + middle, from + end, to + start, before);
        }
        std::swap(from, to);
    }
    if (from != first) {
        std::copy(from, from + n, first);
    }
}

}
