#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "editor/sorting/CoarseKeyScale.h"
#include "engine/engine/ThreadPool.h"

namespace lumeditor::sorting {

// A stable sort of particle indices by 64-bit keys in linear time, split over the thread pool:
// the drawing order of a million particles has to fit into a frame, where a comparison sort
// and a chain of merges do not.
//
// The keys are first sorted by 32 bits: where they lie in the range the caller names as the
// one that holds most of them, scaled down by a shift until the range fits (keys below or above
// it count as its ends). That never puts two keys against their order, it can only make
// neighbours equal; runs of equal 32-bit keys are then put in stable order by the full keys,
// which gives the stable sort by the full keys. A range of at most 2^32 values that holds every
// key needs no second step.
//
// The 32-bit sort goes least significant digit first, eleven bits a pass; a digit on which
// every key agrees costs no pass. Each part counts its digits and scatters its own elements
// after those of the parts before it, which keeps equal keys in input order. The buffers are
// kept from one sort to the next, so sorts of a steady size allocate nothing.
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

        // The index read at position j (j < size) of the block: the first and front positions
        // read each other's index.
        std::uint32_t index(std::uint32_t j) const { return offset + (j == 0 ? front : (j == front ? 0 : j)); }
    };

    // The keys told apart in the first step; lowest above highest is taken as a single value.
    struct KeyRange {
        std::uint64_t lowest;
        std::uint64_t highest;
    };

    // Sorts the indices of the blocks, read block after block, stably by keys[index] into
    // `result`; each entry's key is then its 32-bit key of the first step. Each block is one
    // part of the work on the pool (no pool: all on the calling thread). Block indices must
    // lie below the size of the key array.
    void sort(const std::uint64_t* keys, KeyRange dense, const std::vector<Block>& blocks,
              std::vector<Entry>& result, emberlume::ThreadPool* pool);

    // The number of elements of the blocks; raises on a front outside its block or a total beyond 32 bits.
    static std::uint32_t totalSize(const std::vector<Block>& blocks);

    static constexpr std::uint32_t digitBits = 11;
    static constexpr std::uint32_t digitCount = (32 + digitBits - 1) / digitBits;
    static constexpr std::uint32_t bucketCount = 1u << digitBits;
    // Parts of every pass per block, when there are several blocks.
    static constexpr std::uint32_t partsPerBlock = 4;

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

    // Part p of the first pass: reading positions begin .. end - 1 of one block.
    struct BlockPart {
        const Block* block;
        std::uint32_t begin;
        std::uint32_t end;
    };

    BlockPart blockPart(std::size_t p, const std::vector<Block>& blocks) const;
    void countBlockPart(std::size_t p, const std::uint64_t* keys, const std::vector<Block>& blocks);
    void countPart(std::size_t p, const Entry* from, std::uint32_t digit);
    void startOffsets(std::uint32_t digit);
    void scatterBlockPart(std::size_t p, const std::vector<Block>& blocks, Entry* to, std::uint32_t digit);
    void scatterPart(std::size_t p, const Entry* from, Entry* to, std::uint32_t digit);
    // The digits on which not all n keys agree, least significant first; at least one.
    Digits varyingDigits(std::uint32_t n);
    // Leaves the counts of each value of the digit over all parts in `running`.
    void sumParts(std::uint32_t digit);
    Range part(std::size_t p) const;
    // Settles the runs of equal keys that start in part p.
    void orderTies(std::size_t p, Entry* values, Entry* scratch, const std::uint64_t* keys) const;

    // Per part: the counts of every digit (the first pass) or of the current digit.
    std::vector<std::array<Histogram, digitCount>> counts;
    // Per part: where its next element of each digit value goes.
    std::vector<Histogram> offsets;
    Histogram running{};
    // Per part of the first pass: whether it holds a key outside the dense range.
    std::vector<char> outside;
    // The 32-bit keys of the first step, per index.
    std::vector<std::uint32_t> coarseKeys;
    std::vector<Entry> buffer;
    CoarseKeyScale coarse;
    std::uint32_t total = 0;
    // Parts of every pass, and of each block in the first.
    std::uint32_t partCount = 0;
    std::uint32_t blockParts = 1;
};

}
