#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/engine/ThreadPool.h"

namespace lumeditor::sorting {

// A stable sort of particle indices by 32-bit keys in linear time, split over the thread pool:
// the drawing order of a million particles has to fit into a frame, where a comparison sort
// and a chain of merges do not. Least significant digit first, eight bits a pass; a digit on
// which every key agrees costs no pass. Each part counts its digits and scatters its own
// elements after those of the parts before it, which keeps equal keys in input order.
//
// Keys wider than 32 bits are sorted through a coarse 32-bit key that never orders two
// elements against their wide keys (such as the upper half, or a rounding to single
// precision); runs of equal coarse keys are then put in stable order by the wide keys. The
// result is the stable sort by the wide keys.
//
// The buffers are kept from one sort to the next, so sorts of a steady size allocate nothing.
class StableRadixSort {
public:
    struct Entry {
        std::uint32_t key;
        std::uint32_t index;
    };

    // Consecutive indices offset .. offset + size - 1, read with the first and the one at
    // offset + front exchanged (front 0 reads them as they are).
    struct Block {
        std::uint32_t offset;
        std::uint32_t size;
        std::uint32_t front;
    };

    // Sorts the indices of the blocks, read block after block, stably by keys[index] into
    // `result`, then every run of equal keys stably by wideKeys[index] unless wideKeys is null.
    // Each block is one part of the work on the pool (no pool: all on the calling thread).
    // Block indices must lie below the sizes of the key arrays.
    void sort(const std::uint32_t* keys, const std::uint64_t* wideKeys, const std::vector<Block>& blocks,
              std::vector<Entry>& result, emberlume::ThreadPool* pool);

    static constexpr std::uint32_t digitBits = 11;
    static constexpr std::uint32_t digitCount = (32 + digitBits - 1) / digitBits;
    static constexpr std::uint32_t bucketCount = 1u << digitBits;
    // Runs of equal coarse keys up to this length are ordered by insertion; longer runs by merges.
    static constexpr std::uint32_t insertionRun = 32;

private:
    using Histogram = std::array<std::uint32_t, bucketCount>;

    struct Digits {
        std::array<std::uint32_t, digitCount> values;
        std::uint32_t count;
    };

    struct Range {
        std::uint32_t begin;
        std::uint32_t end;
    };

    void countBlock(std::size_t b, const std::uint32_t* keys, const std::vector<Block>& blocks);
    void countPart(std::size_t p, const Entry* from, std::uint32_t digit);
    void startOffsets(std::uint32_t digit);
    void scatterBlock(std::size_t b, const std::uint32_t* keys, const std::vector<Block>& blocks, Entry* to,
                      std::uint32_t digit);
    void scatterPart(std::size_t p, const Entry* from, Entry* to, std::uint32_t digit);
    // The digits on which not all n keys agree, least significant first; at least one.
    Digits varyingDigits(std::uint32_t n) const;
    Range part(std::size_t p) const;
    void orderTies(std::size_t p, Entry* values, Entry* scratch, const std::uint64_t* wideKeys) const;
    static void orderRun(Entry* first, Entry* last, Entry* scratch, const std::uint64_t* wideKeys);

    // Per part: the counts of every digit (the first pass) or of the current digit.
    std::vector<std::array<Histogram, digitCount>> counts;
    // Per part: where its next element of each digit value goes.
    std::vector<Histogram> offsets;
    std::vector<Entry> buffer;
    std::uint32_t total = 0;
};

}
