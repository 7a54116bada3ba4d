#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "editor/sorting/CoarseKeyScale.h"
#include "editor/sorting/StableRadixSort.h"
#include "engine/engine/ThreadPool.h"

namespace lumeditor::sorting {

// The stable sort of StableRadixSort, giving the same order of indices, for a caller that needs
// a record of every element in that order (the instance data of a frame): the records move
// along with the elements and nothing is ever read from a random place in memory.
//
// The keys are mapped onto 32 bits as StableRadixSort does, over the range of a sample of them,
// and the top bits of that coarse key pick one of up to bucketCount buckets. Any map that never
// decreases with the key gives the same order as long as each bucket keeps its elements in
// reading order and is then sorted stably by the full key: each part counts its buckets, the
// buckets are laid out one after another and within a bucket part after part, and each part
// stores its elements' records in its own slots in reading order. The buckets, a few hundred
// elements each for a spread of keys, are then sorted one by one in the cache and their records
// placed in final order, all writes in sequence. When every bucket holds a single key the
// records are in order as stored and the tasks place them in equal shares; otherwise a bucket
// that holds most elements (most keys equal but not all) is correct but sorted by one task.
class StableBucketSort {
public:
    using Entry = StableRadixSort::Entry;
    using Block = StableRadixSort::Block;
    using KeyRange = StableRadixSort::KeyRange;

    // What moves along with the elements: a record per slot 0 .. n - 1, held by the caller.
    // store and place are called on the pool's threads for disjoint slots and positions.
    class Payload {
    public:
        virtual ~Payload() = default;
        // Makes room for n records; called on the calling thread before the passes.
        virtual void reserve(std::uint32_t n) = 0;
        // Stores the record of element entries[k] (its coarse key and index) in slot slots[k], k < n.
        virtual void store(const Entry* entries, const std::uint32_t* slots, std::uint32_t n) = 0;
        // The coarse keys and indices stored in slots begin .. begin + n - 1.
        virtual void load(std::uint32_t begin, std::uint32_t n, Entry* entries) const = 0;
        // Puts the record of slot slots[k] at position begin + k of the result, k < n.
        virtual void place(std::uint32_t begin, const std::uint32_t* slots, std::uint32_t n) = 0;
    };

    // Sorts the indices of the blocks, read block after block, stably by keys[index] into
    // `result` (each entry's key is its 32-bit key), and has the payload place the records in
    // that order. Each block is split into parts of the work on the pool (no pool: all on the
    // calling thread). Block indices must lie below the size of the key array.
    void sort(const std::uint64_t* keys, KeyRange dense, const std::vector<Block>& blocks,
              std::vector<Entry>& result, Payload& payload, emberlume::ThreadPool* pool);

    static constexpr std::uint32_t bucketBits = 11;
    static constexpr std::uint32_t bucketCount = 1u << bucketBits;
    // Parts of the counting and storing passes per block, when there are several blocks.
    static constexpr std::uint32_t partsPerBlock = 4;
    // Elements handed to the payload at a time while storing.
    static constexpr std::uint32_t storeBatch = 256;
    // Bits of the digit a bucket is first spread by, at most.
    static constexpr std::uint32_t spreadBits = 11;
    // Keys sampled for the range the buckets spread over.
    static constexpr std::uint32_t sampleCount = 1024;
    // Records placed at a time when they are in order already.
    static constexpr std::uint32_t placeBatch = 4096;

private:
    using Histogram = std::array<std::uint32_t, bucketCount>;

    struct Range {
        std::uint32_t begin;
        std::uint32_t end;
    };

    // The groups a bucket is spread into.
    struct Groups {
        std::uint32_t count;
        // Elements of the largest group.
        std::uint32_t largest;
    };

    // The space one task sorts its buckets in, kept from frame to frame.
    struct Scratch {
        std::vector<Entry> loaded;
        std::vector<Entry> sorted;
        std::vector<Entry> spare;
        std::vector<std::uint32_t> slots;
        std::array<std::uint32_t, (1u << spreadBits) + 1> starts;
    };

    // The range the buckets spread over: that of a sample of the keys, widened by an eighth on
    // each side, within the caller's range. A few far keys, which would stretch the caller's
    // range so that all the others share a bucket, clamp to its ends instead: they land in the
    // first or last bucket and are settled there by their full keys.
    KeyRange sampledRange(const std::uint64_t* keys, KeyRange dense, const std::vector<Block>& blocks) const;
    static void reserveScratch(Scratch& scratch, std::uint32_t n);
    // Task t's share of the positions when the records are in order already.
    void placeInOrder(std::uint32_t t, std::uint32_t tasks, Scratch& scratch, Entry* result, Payload& payload) const;
    Range blockPart(std::size_t p, const std::vector<Block>& blocks) const;
    const Block& blockOf(std::size_t p, const std::vector<Block>& blocks) const;
    std::uint32_t bucketOf(std::uint32_t coarseKey) const { return coarseKey >> bucketShift; }
    void countPart(std::size_t p, const std::uint64_t* keys, const std::vector<Block>& blocks);
    // Lays the buckets out one after another, each part's slots after those of the parts before.
    void startOffsets();
    void storePart(std::size_t p, const std::uint64_t* keys, const std::vector<Block>& blocks, Payload& payload);
    // The first bucket of task t: the buckets are shared out by the elements they hold.
    std::uint32_t firstBucket(std::uint32_t t, std::uint32_t tasks) const;
    void sortBucket(std::uint32_t bucket, Scratch& scratch, const std::uint64_t* keys, Entry* result,
                    Payload& payload) const;
    std::uint32_t spreadBitsFor(std::uint32_t n) const;
    // Spreads the n loaded entries stably into groups by `bits` bits of their coarse keys just
    // below the bucket's bits; leaves group g at scratch.starts[g] .. starts[g + 1] - 1.
    Groups spread(std::uint32_t n, std::uint32_t bits, Scratch& scratch) const;

    std::vector<Histogram> counts;
    std::vector<Histogram> offsets;
    // Where each bucket starts in the result, and one past the last.
    std::vector<std::uint32_t> bucketStarts;
    std::vector<char> outside;
    std::vector<Scratch> scratches;
    CoarseKeyScale coarse;
    std::uint32_t bucketShift = 0;
    std::uint32_t usedBuckets = 1;
    std::uint32_t total = 0;
    std::uint32_t partCount = 0;
    std::uint32_t blockParts = 1;
    // Whether equal coarse keys are equal keys, so that ties need no look at the full keys.
    bool exact = true;
};

}
