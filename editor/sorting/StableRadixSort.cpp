/*
 * Sorts the indices of the blocks by repeated counting and scattering, with the work of a pass
 * split into parts. `sort` fixes the split first; the first pass then reads the blocks and stores
 * the 32-bit keys, and later passes read the entries that the pass before them wrote. Within a
 * pass, all parts must finish counting before `startOffsets` combines their counts, and that must
 * finish before scattering starts. The counts, offsets and buffers are members that a sort
 * overwrites, so one object can serve one sort at a time.
 */
#include "editor/sorting/StableRadixSort.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "editor/sorting/RunMergeSort.h"
#include "editor/util/ChunkTasks.h"
#include "engine/engine/MultiThreadedEffectEngine.h"

namespace lumeditor::sorting {

namespace {

using Entry = StableRadixSort::Entry;

// Digit 0 is the lowest 11 bits: key 5000 gives 904 for digit 0 (5000 - 2 * 2048) and 2 for digit
// 1. Digit 2 has the top 10 bits left, so its values stay below 1024.
std::uint32_t digitOf(std::uint32_t key, std::uint32_t digit) {
    return (key >> (digit * StableRadixSort::digitBits)) & (StableRadixSort::bucketCount - 1);
}

}

std::uint32_t StableRadixSort::totalSize(const std::vector<Block>& blocks) {
    // Summed in 64 bits, so that a total past 32 bits is caught below instead of wrapping to a
    // small number.
    std::uint64_t total = 0;
    for (const auto& block : blocks) {
        // An empty block passes with whatever front it has, as no position of it is read.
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

namespace {

// One past the largest index of the blocks.
std::size_t indexEnd(const std::vector<StableRadixSort::Block>& blocks) {
    std::size_t end = 0;
    for (const auto& block : blocks) {
        // Widened before the addition, since offset + size may pass 32 bits. Blocks at 0 .. 9 and
        // 50 .. 59 give 60 although they hold 20 elements: the 32-bit keys are stored by index,
        // gaps included.
        end = std::max<std::size_t>(end, std::size_t(block.offset) + block.size);
    }
    return end;
}

}

void StableRadixSort::sort(const std::uint64_t* keys, KeyRange dense, const std::vector<Block>& blocks,
                           std::vector<Entry>& result, emberlume::ThreadPool* pool) {
    total = totalSize(blocks);
    const auto parts = static_cast<std::uint32_t>(blocks.size());
    coarse = CoarseKeyScale(dense.lowest, dense.highest);
    result.resize(total);
    buffer.resize(total);
    coarseKeys.resize(indexEnd(blocks));
    // Every pass is split more finely than into blocks: a thread that the system holds up
    // then delays the pass by a smaller part, as the others take the remaining ones.
    blockParts = parts > 1 ? partsPerBlock : 1;
    // Three blocks make 12 parts; a single block stays one part.
    partCount = parts * blockParts;
    counts.resize(partCount);
    offsets.resize(partCount);
    outside.assign(partCount, 0);
    if (total == 0) {
        return;
    }
    // One sweep counts all three digits. The totals of a digit do not depend on the order of the
    // elements, so the passes can be chosen before anything moves.
    util::runChunkTasks(pool, partCount, [&](std::uint32_t p) { countBlockPart(p, keys, blocks); });
    const Digits digits = varyingDigits(total);
    // Passes alternate between the two arrays; start where the last pass then lands in `result`.
    Entry* to = digits.count % 2 == 1 ? result.data() : buffer.data();
    // Three passes write to result, buffer, result; two write to buffer, result. The first pass
    // reads the blocks, so `from` is not read until after the first swap.
    Entry* from = to == result.data() ? buffer.data() : result.data();
    // The counts of the first sweep were taken over the same block parts, so this pass needs no
    // count of its own.
    startOffsets(digits.values[0]);
    util::runChunkTasks(pool, partCount, [&](std::uint32_t p) { scatterBlockPart(p, blocks, to, digits.values[0]); });
    for (std::uint32_t d = 1; d < digits.count; ++d) {
        std::swap(from, to);
        // The scatter before this moved elements from part to part, so the per-part counts of this
        // digit no longer hold and are taken again.
        util::runChunkTasks(pool, partCount, [&](std::uint32_t p) { countPart(p, from, digits.values[d]); });
        startOffsets(digits.values[d]);
        util::runChunkTasks(pool, partCount, [&](std::uint32_t p) { scatterPart(p, from, to, digits.values[d]); });
    }
    // With a lossless scale and no key outside the range, equal 32-bit keys mean equal full keys,
    // and the passes have already left those in input order.
    const bool exact = coarse.lossless() && std::find(outside.begin(), outside.end(), 1) == outside.end();
    if (exact) {
        return;
    }
    // After the last pass the contents of `buffer` are no longer needed, so it serves as merge
    // space.
    util::runChunkTasks(pool, partCount, [&](std::uint32_t p) { orderTies(p, result.data(), buffer.data(), keys); });
}

// With four parts per block, p = 6 is the third part of block 1. Counting and scattering both take
// their positions from here, so they agree on which elements a part owns. The returned pointer
// refers into `blocks`.
StableRadixSort::BlockPart StableRadixSort::blockPart(std::size_t p, const std::vector<Block>& blocks) const {
    const Block& block = blocks[p / blockParts];
    const auto range = emberlume::MultiThreadedEffectEngine::chunk(block.size, blockParts,
                                                                   static_cast<std::uint32_t>(p % blockParts));
    return {&block, range.offset, range.offset + range.size};
}

void StableRadixSort::countBlockPart(std::size_t p, const std::uint64_t* keys, const std::vector<Block>& blocks) {
    auto& histograms = counts[p];
    for (auto& histogram : histograms) {
        histogram.fill(0);
    }
    const BlockPart reading = blockPart(p, blocks);
    bool anyOutside = false;
    for (std::uint32_t j = reading.begin; j < reading.end; ++j) {
        const std::uint32_t index = reading.block->index(j);
        const std::uint64_t key = keys[index];
        anyOutside = anyOutside || !coarse.contains(key);
        const std::uint32_t value = coarse(key);
        coarseKeys[index] = value;
        for (std::uint32_t digit = 0; digit < digitCount; ++digit) {
            ++histograms[digit][digitOf(value, digit)];
        }
    }
    // A char per part is a memory location of its own, so parts on different threads can set
    // theirs at once; the packed bits of a vector<bool> would not allow that.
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
    // Zeroed, so that values[0] names digit 0 when no digit varies and the count is raised to 1
    // below.
    Digits digits{};
    for (std::uint32_t digit = 0; digit < digitCount; ++digit) {
        sumParts(digit);
        // A value counted n times is shared by all elements, and a pass on that digit would leave
        // their order as it is.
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
    // Example: part 0 holds two elements of value 0 and one of value 1, part 1 holds three and
    // four. The values then start at 0 and 5; part 0 writes from 0 and 5, part 1 from 2 and 6.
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
        const std::uint32_t index = reading.block->index(j);
        const std::uint32_t key = coarseKeys[index];
        // Advancing the slot after each write keeps the part's elements in reading order. A part
        // fills exactly as many slots per value as it counted, so parts never write to the same
        // slot.
        to[next[digitOf(key, digit)]++] = {key, index};
    }
}

// Must cover the range that `countPart` counted, in ascending order: the order left by the lower
// digits survives among equal values of this one.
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

void StableRadixSort::orderTies(std::size_t p, Entry* values, Entry* scratch, const std::uint64_t* keys) const {
    auto before = [keys](const Entry& a, const Entry& b) { return keys[a.index] < keys[b.index]; };
    const Range range = part(p);
    std::uint32_t i = range.begin;
    // A run that began in an earlier part belongs to that part.
    while (i < range.end && i > 0 && values[i].key == values[i - 1].key) {
        ++i;
    }
    while (i < range.end) {
        std::uint32_t j = i + 1;
        // Looks past the end of the part, up to the whole array. With parts 0 .. 9 and 10 .. 19
        // and a run at 8 .. 12, the first part orders all five entries and the second starts at
        // 13.
        while (j < total && values[j].key == values[i].key) {
            ++j;
        }
        if (j - i > 1) {
            // Scratch space at the run's own offset, so runs ordered by different parts use
            // separate stretches of it.
            runMergeSort(values + i, values + j, scratch + i, before);
        }
        i = j;
    }
}

}
