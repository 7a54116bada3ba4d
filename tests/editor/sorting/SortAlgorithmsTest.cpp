/*
 * Checks the sorts against fixed orders and against std::stable_sort, watching where equal keys
 * land as well as the keys themselves. Elements carry their starting place, so the tests see it
 * when two equal keys trade places. The radix and bucket sorts run the same rows through sortWith,
 * which also hands the bucket sort a payload and checks that its records followed the order. Ties
 * in these two follow the reading order of the blocks, which sequence works out, and not the
 * index. One Sorts object serves all rows of a test, so later rows run on state left by earlier
 * ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "editor/sorting/InsertionSort.h"
#include "editor/sorting/RunMergeSort.h"
#include "editor/sorting/StableBucketSort.h"
#include "editor/sorting/StableRadixSort.h"
#include "engine/engine/MultiThreadedEffectEngine.h"
#include "engine/engine/ThreadPool.h"

using namespace lumeditor::sorting;

namespace {

// A key and where the element started, so that the order of equal keys can be seen.
using Element = std::pair<int, int>;

// Looks at the key alone, so elements with different origins compare as equal. Comparing whole
// pairs would settle ties by origin and hide how a sort treats equal keys.
bool byKey(const Element& a, const Element& b) {
    return a.first < b.first;
}

// The origin is the index in keys: {5, 5, 0} gives (5, 0), (5, 1), (0, 2), so all elements differ
// even where keys repeat.
std::vector<Element> elements(const std::vector<int>& keys) {
    std::vector<Element> result;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        result.emplace_back(keys[i], static_cast<int>(i));
    }
    return result;
}

}

// This sort is not stable. The earliest minimum is swapped to the front and the rest is inserted
// stably, so only the element that the swap moves back can lose its place among its equals. For
// {5, 0, 5, 0} the swap exchanges origins 0 and 1, and inserting the last 0 behind the first gives
// origins 1, 3, 0, 2.
TEST(InsertionSort, SentinelSwapThenStableInsertion) {
    struct Row {
        std::string name;
        std::vector<int> keys;
        std::vector<int> expectedOrigins;
    };
    const std::vector<Row> rows{
        {"empty", {}, {}},
        {"one", {4}, {0}},
        {"sorted", {1, 2, 3}, {0, 1, 2}},
        {"reversed", {3, 2, 1}, {2, 1, 0}},
        // The minimum (origin 2) swaps with origin 0, which then sits behind origin 1.
        {"sentinel swap reverses equal keys", {5, 5, 0}, {2, 1, 0}},
        {"equal minimum keys keep their order", {5, 0, 5, 0}, {1, 3, 0, 2}},
        {"earliest minimum is the sentinel", {2, 1, 1, 1}, {1, 2, 3, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto values = elements(row.keys);
        insertionSort(values.begin(), values.end(), byKey);
        // Comparing origins is enough, since an origin names one input element and so fixes its
        // key too.
        std::vector<int> origins;
        for (const auto& [key, origin] : values) {
            origins.push_back(origin);
        }
        EXPECT_EQ(origins, row.expectedOrigins);
    }
}

namespace {

using Block = StableRadixSort::Block;
using Entry = StableRadixSort::Entry;

// The indices of the blocks as the sorts read them: block after block, first and front exchanged.
std::vector<std::uint32_t> sequence(const std::vector<Block>& blocks) {
    // A block with offset 0, size 4 and front 2 reads 2, 1, 0, 3: two places change and the others
    // stay.
    std::vector<std::uint32_t> indices;
    for (const Block& block : blocks) {
        for (std::uint32_t j = 0; j < block.size; ++j) {
            indices.push_back(block.offset + j);
        }
        // The block begins at indices.size() - block.size in the list, and front counts from
        // there. An empty block has no first element, and the same subtraction would point behind
        // the end of the list.
        if (block.size > 0) {
            std::swap(indices[indices.size() - block.size], indices[indices.size() - block.size + block.front]);
        }
    }
    return indices;
}

std::vector<std::uint32_t> indicesOf(const std::vector<Entry>& entries) {
    std::vector<std::uint32_t> indices;
    for (const auto& entry : entries) {
        indices.push_back(entry.index);
    }
    return indices;
}

// A record per element that is not derived from its key, so that a record placed at the wrong
// position shows; it counts how often each slot is stored and each position placed.
class ValuePayload final : public StableBucketSort::Payload {
public:
    // The 64-bit factor keeps the product from wrapping for any 32-bit index, and different
    // indices get different values. Index 0 gives 3 and not 0, so a position that still holds its
    // initial zero cannot pass for a placed one.
    static std::uint64_t valueOf(std::uint32_t index) { return index * 7919ull + 3; }

    // Sets all counts back to zero for n slots and n positions. It has to come before store, load
    // and place, whose at() calls throw for an index beyond n.
    void reserve(std::uint32_t n) override {
        records.assign(n, {});
        placed.assign(n, 0);
        placements.assign(n, 0);
    }
    void store(const Entry* entries, const std::uint32_t* slots, std::uint32_t n) override {
        for (std::uint32_t k = 0; k < n; ++k) {
            // The braces are evaluated before the assignment, so stores + 1 still reads the count
            // of the record being replaced. A slot written twice ends with 2 even if both writes
            // held the same entry. Nothing is locked, so calls running at the same time must use
            // different slots.
            Record& record = records.at(slots[k]);
            record = {entries[k], valueOf(entries[k].index), record.stores + 1};
        }
    }
    void load(std::uint32_t begin, std::uint32_t n, Entry* entries) const override {
        // Reads consecutive slots, while place below reads the slots it is given and writes
        // consecutive positions.
        for (std::uint32_t k = 0; k < n; ++k) {
            entries[k] = records.at(begin + k).entry;
        }
    }
    void place(std::uint32_t begin, const std::uint32_t* slots, std::uint32_t n) override {
        for (std::uint32_t k = 0; k < n; ++k) {
            // The value comes from the record, so a wrong slot shows here even when the sorted
            // entries are right. The count is needed as well, because placing the right value
            // twice would leave no other trace.
            placed.at(begin + k) = records.at(slots[k]).value;
            ++placements.at(begin + k);
        }
    }

    struct Record {
        Entry entry;
        std::uint64_t value;
        int stores;
    };
    std::vector<Record> records;
    std::vector<std::uint64_t> placed;
    std::vector<int> placements;
};

// Both sorts, kept from one sort to the next as their users keep them.
struct Sorts {
    StableRadixSort radix;
    StableBucketSort bucket;
};

// Sorts with either; the bucket sort's records are checked against the order it gives.
std::vector<std::uint32_t> sortWith(Sorts& sorts, bool bucketed, const std::uint64_t* keys,
                                    StableRadixSort::KeyRange dense, const std::vector<Block>& blocks,
                                    std::vector<Entry>& result, emberlume::ThreadPool* pool) {
    // The radix sort takes no payload, so its order is all there is to check.
    if (!bucketed) {
        sorts.radix.sort(keys, dense, blocks, result, pool);
        return indicesOf(result);
    }
    // A new payload for each sort, so that a count of 1 means once in this sort.
    ValuePayload payload;
    sorts.bucket.sort(keys, dense, blocks, result, payload, pool);
    const auto indices = indicesOf(result);
    // GoogleTest's fatal checks cannot be used in a function that returns a value, so these go on
    // after a failure. The loop is therefore bounded by both sizes in case they differ.
    EXPECT_EQ(payload.placed.size(), indices.size());
    for (std::size_t j = 0; j < indices.size() && j < payload.placed.size(); ++j) {
        EXPECT_EQ(payload.placed[j], ValuePayload::valueOf(indices[j])) << "position " << j;
        EXPECT_EQ(payload.placements[j], 1) << "position " << j;
        // Here j is a slot and not a position in the result. There are as many slots as positions,
        // so the loop visits them all.
        EXPECT_EQ(payload.records[j].stores, 1) << "slot " << j;
    }
    return indices;
}

const char* sortName(bool bucketed) {
    return bucketed ? "bucket sort with records" : "radix sort";
}

}

TEST(StableSorts, SmallKnownOrders) {
    struct Row {
        std::string name;
        std::vector<std::uint64_t> keys;
        StableRadixSort::KeyRange dense;
        std::vector<Block> blocks;
        std::vector<std::uint32_t> expected;
    };
    // The dense range does not limit the keys: with {10, 60} the keys 0, 1, 7, 100 and 200 still
    // sort to their places. The row of digits has neighbours such as 0x00ffffff and 0x01000000,
    // which would change order if the top byte were lost.
    const std::vector<Row> rows{
        {"one block", {3, 1, 2}, {1, 3}, {{0, 3, 0}}, {1, 2, 0}},
        {"two elements", {9, 4}, {4, 9}, {{0, 2, 0}}, {1, 0}},
        {"equal keys keep the reading order", {7, 7, 7}, {7, 7}, {{0, 3, 0}}, {0, 1, 2}},
        // Index 2 is read first, index 0 in its place.
        {"front exchanged with the first", {5, 5, 5, 1}, {1, 5}, {{0, 4, 2}}, {3, 2, 1, 0}},
        {"blocks read in the given order", {4, 4, 4, 4}, {4, 4}, {{2, 2, 0}, {0, 2, 0}}, {2, 3, 0, 1}},
        {"digits of every width",
         {0x01000000u, 0x00ffffffu, 0xffffffffu, 0u, 0x00010000u, 0x00000100u},
         {0, 0xffffffffu},
         {{0, 6, 0}},
         {3, 5, 4, 1, 0, 2}},
        {"keys wider than 32 bits", {1ull << 40, 3, 1ull << 63, (1ull << 40) + 1, 2}, {2, 1ull << 63}, {{0, 5, 0}},
         {4, 1, 0, 3, 2}},
        {"keys outside the dense range", {100, 7, 1, 50, 0, 200}, {10, 60}, {{0, 6, 0}}, {4, 2, 1, 3, 0, 5}},
        {"a range given upside down is one value", {9, 3, 6}, {8, 2}, {{0, 3, 0}}, {1, 2, 0}},
        {"an empty block", {2, 1}, {1, 2}, {{0, 0, 0}, {0, 2, 0}}, {1, 0}},
        {"nothing to sort", {}, {0, 0}, {{0, 0, 0}}, {}},
    };
    Sorts sorts;
    for (const bool bucketed : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name + " by the " + sortName(bucketed));
            std::vector<Entry> result;
            EXPECT_EQ(sortWith(sorts, bucketed, row.keys.data(), row.dense, row.blocks, result, nullptr), row.expected);
        }
    }
}

TEST(StableSorts, EqualTheStableSortOfTheBlocksInReadingOrder) {
    auto pool = std::make_shared<emberlume::ThreadPool>(3);
    struct Row {
        std::string name;
        std::uint32_t count;
        std::uint32_t blocks;
        bool withPool;
        // A key from a random number, and the dense range given for the keys.
        std::function<std::uint64_t(std::uint64_t)> key;
        StableRadixSort::KeyRange dense;
    };
    const std::uint64_t all = ~0ull;
    // With 4000 upper halves for 20000 elements, a run of equal upper halves has about 5 elements;
    // with 3 upper halves it has about 6667. r >> 50 stays below 16384, so all keys of that row
    // have the same upper 32 bits. One key in 2000 makes about 15 rare keys among 30000.
    const std::vector<Row> rows{
        {"32-bit keys", 20000, 5, true, [](std::uint64_t r) { return r >> 32; }, {0, 0xffffffffu}},
        {"few distinct keys", 20000, 7, true, [](std::uint64_t r) { return r % 5; }, {0, 4}},
        {"only the top digit varies", 9000, 3, true, [](std::uint64_t r) { return (r % 3) << 29; }, {0, 2u << 29}},
        {"only the lowest digit varies", 9000, 6, true, [](std::uint64_t r) { return r % 200; }, {0, 199}},
        {"all keys equal", 5000, 4, true, [](std::uint64_t) { return 42ull; }, {42, 42}},
        {"fewer elements than parts", 5, 3, true, [](std::uint64_t r) { return r % 3; }, {0, 2}},
        {"on the calling thread", 7001, 8, false, [](std::uint64_t r) { return r >> 32; }, {0, 0xffffffffu}},
        // Ties of the 32-bit keys settled by the full keys: short runs by insertion, long ones by merges.
        {"64-bit keys", 20000, 5, true, [](std::uint64_t r) { return r; }, {0, all}},
        {"short runs of equal 32-bit keys", 20000, 5, true,
         [](std::uint64_t r) { return ((r % 4000) << 32) | (r >> 40); }, {0, all}},
        {"long runs of equal 32-bit keys", 20000, 3, true,
         [](std::uint64_t r) { return ((r % 3) << 40) | ((r >> 20) % 1000); }, {0, all}},
        {"keys outside the dense range", 20000, 6, true,
         [](std::uint64_t r) { return r % 7 == 0 ? r : 1000 + r % 5000; }, {1000, 5999}},
        {"one run of every element", 3001, 2, true, [](std::uint64_t r) { return r >> 50; }, {0, all}},
        // One key far from the others stretches the range: all the others share one bucket
        // and many share their 32-bit key.
        {"one far outlier", 20000, 4, true,
         [](std::uint64_t r) { return r % 20000 == 0 ? 1ull << 62 : (1ull << 40) + r % 100000; }, {1ull << 40, 1ull << 62}},
        // Keys too rare to be sampled for the range the buckets spread over.
        {"rare keys far below the others", 30000, 5, true,
         [](std::uint64_t r) { return r % 2000 == 0 ? (r >> 20) % 3 : (1ull << 40) + r % 100000; }, {0, all}},
        {"rare keys far above the others", 30000, 3, true,
         [](std::uint64_t r) { return r % 2000 == 0 ? (1ull << 50) + (r >> 20) % 3 : r % 100000; }, {0, all}},
        {"keys clustered in the low bits of a wide range", 20000, 5, true,
         [](std::uint64_t r) { return r % 50 == 0 ? 0xffffffffu : r % 3000; }, {0, 0xffffffffu}},
    };
    Sorts sorts;
    for (const bool bucketed : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name + " by the " + sortName(bucketed));
            // Seeded from the row, so both sorts get the same keys and fronts, and a failing row
            // fails again with the same data.
            std::mt19937_64 random(row.count + row.blocks);
            std::vector<std::uint64_t> keys(row.count);
            for (std::uint32_t i = 0; i < row.count; ++i) {
                keys[i] = row.key(random());
            }
            std::vector<Block> blocks;
            for (std::uint32_t b = 0; b < row.blocks; ++b) {
                // Blocks of the index range in reverse, as the sorted particle view reads its chunks.
                const auto range =
                    emberlume::MultiThreadedEffectEngine::chunk(row.count, row.blocks, row.blocks - 1 - b);
                // The remainder needs a block that is not empty, so a row must have at least as
                // many elements as blocks; 5 elements in 3 blocks still leave one or more in each.
                // It yields a front from 0 to size - 1.
                blocks.push_back({range.offset, range.size, static_cast<std::uint32_t>(random() % range.size)});
            }
            // Starting from the reading order lets equal keys keep the places given by the
            // reversed blocks and the exchanged fronts. Starting from 0, 1, 2 and so on would
            // settle ties by index instead.
            std::vector<std::uint32_t> expected = sequence(blocks);
            std::stable_sort(expected.begin(), expected.end(),
                             [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
            auto* threads = row.withPool ? pool.get() : nullptr;
            std::vector<Entry> result;
            ASSERT_EQ(sortWith(sorts, bucketed, keys.data(), row.dense, blocks, result, threads), expected);
            // The same sort again reuses the result's storage.
            const auto* storage = result.data();
            // The result still holds the entries of the sort before, so this also shows that they
            // are replaced and not added to.
            ASSERT_EQ(sortWith(sorts, bucketed, keys.data(), row.dense, blocks, result, threads), expected);
            EXPECT_EQ(result.data(), storage);
        }
    }
}

TEST(StableSorts, RefuseAFrontOutsideItsBlock) {
    const std::vector<std::uint64_t> keys{1, 2, 3};
    Sorts sorts;
    for (const bool bucketed : {false, true}) {
        SCOPED_TRACE(sortName(bucketed));
        std::vector<Entry> result;
        // In a block of 3 the front can be 0, 1 or 2; 3 would exchange with an index behind the
        // last key. An empty block with front 0 is accepted all the same, as the small known
        // orders show.
        EXPECT_THROW(sortWith(sorts, bucketed, keys.data(), {1, 3}, {{0, 3, 3}}, result, nullptr), std::invalid_argument);
    }
}

TEST(RunMergeSort, MergesAndInsertionEqualTheStableSort) {
    struct Row {
        std::string name;
        std::size_t count;
        int distinctKeys;
    };
    // 32 and 33 lie on either side of a full insertion run: at 33 a second run of one element
    // needs a merge. With runs of 32, 1000 elements make 31 full runs and one of 8.
    const std::vector<Row> rows{
        {"empty", 0, 3},           {"one", 1, 3},
        {"one insertion run", 32, 5}, {"one past a run", 33, 5},
        {"uneven merges", 1000, 7}, {"all keys equal", 300, 1},
        {"distinct keys", 777, 1000000},
    };
    std::mt19937 random(17);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Element> values;
        for (std::size_t i = 0; i < row.count; ++i) {
            // The random number is unsigned, so the remainder lies from 0 to distinctKeys - 1;
            // distinctKeys must not be 0.
            values.emplace_back(static_cast<int>(random() % row.distinctKeys), static_cast<int>(i));
        }
        auto expected = values;
        std::stable_sort(expected.begin(), expected.end(), byKey);
        auto merged = values;
        // The merge sort gets scratch space as long as the input; the insertion sort below works
        // without it.
        std::vector<Element> scratch(values.size());
        runMergeSort(merged.data(), merged.data() + merged.size(), scratch.data(), byKey);
        EXPECT_EQ(merged, expected);
        auto inserted = values;
        // Unlike insertionSort, this one must keep equal keys in order, so it is held to the same
        // expected list. It gets its own copy of the unsorted values.
        stableInsertionSort(inserted.data(), inserted.data() + inserted.size(), byKey);
        EXPECT_EQ(inserted, expected);
    }
}
