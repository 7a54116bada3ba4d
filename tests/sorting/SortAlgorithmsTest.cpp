/*
 * Checks two sorts by the order in which they leave equal keys, not just by whether the keys
 * ascend. Each element can be traced back to its starting index, and the tests compare those
 * indices. Small tables pin orders worked out by hand; larger pseudo-random inputs are compared
 * with std::stable_sort run over a simple model of the radix sort's reading order. That model,
 * built from the blocks, decides what stable means for the radix sort.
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
#include "editor/sorting/StableRadixSort.h"
#include "engine/engine/MultiThreadedEffectEngine.h"
#include "engine/engine/ThreadPool.h"

using namespace lumeditor::sorting;

namespace {

// A key and where the element started, so that the order of equal keys can be seen.
using Element = std::pair<int, int>;

// Leaves the origin out on purpose: comparing it as well would break ties and hide how the sort
// treats equal keys.
bool byKey(const Element& a, const Element& b) {
    return a.first < b.first;
}

std::vector<Element> elements(const std::vector<int>& keys) {
    std::vector<Element> result;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        result.emplace_back(keys[i], static_cast<int>(i));
    }
    return result;
}

}

TEST(InsertionSort, SentinelSwapThenStableInsertion) {
    struct Row {
        std::string name;
        std::vector<int> keys;
        std::vector<int> expectedOrigins;
    };
    // The expected orders include the effect of the initial swap, so they are not all those of a
    // plain stable sort: {5, 5, 0} would then give {2, 0, 1}. For {5, 0, 5, 0}, origin 1 is the
    // earliest minimum and swaps with origin 0, giving origins 1, 0, 2, 3; stable insertion then
    // moves origin 3 up behind origin 1, giving 1, 3, 0, 2.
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
        std::vector<int> origins;
        for (const auto& [key, origin] : values) {
            origins.push_back(origin);
        }
        EXPECT_EQ(origins, row.expectedOrigins);
    }
}

namespace {

using Block = StableRadixSort::Block;

// The indices of the blocks as the sort reads them: block after block, first and front exchanged.
std::vector<std::uint32_t> sequence(const std::vector<Block>& blocks) {
    std::vector<std::uint32_t> indices;
    for (const Block& block : blocks) {
        for (std::uint32_t j = 0; j < block.size; ++j) {
            indices.push_back(block.offset + j);
        }
        // An empty block appends nothing, so the exchange would touch a position past the end or
        // in the next block's place.
        if (block.size > 0) {
            std::swap(indices[indices.size() - block.size], indices[indices.size() - block.size + block.front]);
        }
    }
    return indices;
}

std::vector<std::uint32_t> indicesOf(const std::vector<StableRadixSort::Entry>& entries) {
    std::vector<std::uint32_t> indices;
    for (const auto& entry : entries) {
        indices.push_back(entry.index);
    }
    return indices;
}

}

TEST(StableRadixSort, SmallKnownOrders) {
    struct Row {
        std::string name;
        std::vector<std::uint32_t> keys;
        std::vector<Block> blocks;
        std::vector<std::uint32_t> expected;
    };
    // Ties follow the reading order, not the index: with block {0, 4, 2} the indices are read as
    // 2, 1, 0, 3, so keys {5, 5, 5, 1} give 3, 2, 1, 0. The row of every width needs all four
    // bytes compared as unsigned: 0x00ffffff comes before 0x01000000 although its lower bytes are
    // larger, and 0xffffffff comes last.
    const std::vector<Row> rows{
        {"one block", {3, 1, 2}, {{0, 3, 0}}, {1, 2, 0}},
        {"equal keys keep the reading order", {7, 7, 7}, {{0, 3, 0}}, {0, 1, 2}},
        // Index 2 is read first, index 0 in its place.
        {"front exchanged with the first", {5, 5, 5, 1}, {{0, 4, 2}}, {3, 2, 1, 0}},
        {"blocks read in the given order", {4, 4, 4, 4}, {{2, 2, 0}, {0, 2, 0}}, {2, 3, 0, 1}},
        {"digits of every width",
         {0x01000000u, 0x00ffffffu, 0xffffffffu, 0u, 0x00010000u, 0x00000100u},
         {{0, 6, 0}},
         {3, 5, 4, 1, 0, 2}},
        {"an empty block", {2, 1}, {{0, 0, 0}, {0, 2, 0}}, {1, 0}},
        {"nothing to sort", {}, {{0, 0, 0}}, {}},
    };
    StableRadixSort sorter;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<StableRadixSort::Entry> result;
        sorter.sort(row.keys.data(), nullptr, row.blocks, result, nullptr);
        EXPECT_EQ(indicesOf(result), row.expected);
        for (const auto& entry : result) {
            // An entry's index refers to the caller's key array, whatever order the blocks were
            // read in.
            EXPECT_EQ(entry.key, row.keys[entry.index]);
        }
    }
}

TEST(StableRadixSort, EqualsTheStableSortOfTheBlocksInReadingOrder) {
    auto pool = std::make_shared<emberlume::ThreadPool>(3);
    struct Row {
        std::string name;
        std::uint32_t count;
        std::uint32_t blocks;
        bool withPool;
        // Wide keys from a random number; the coarse key is derived from the wide one.
        std::function<std::uint64_t(std::uint64_t)> wide;
        std::function<std::uint32_t(std::uint64_t)> coarse;
        bool useWide;
    };
    // Rows that use wide keys take the upper half as the coarse key, so the two orders agree: a
    // smaller coarse key means a smaller wide key. Comparing wide keys alone then gives the
    // expected order. The lower half would not do: 1 << 32 has lower half 0 but is larger than 5.
    const auto upperHalf = [](std::uint64_t w) { return static_cast<std::uint32_t>(w >> 32); };
    const auto lowerHalf = [](std::uint64_t w) { return static_cast<std::uint32_t>(w); };
    const auto same = [](std::uint64_t w) { return w; };
    // The run lengths follow from the remainders: 20000 elements over 4000 coarse keys give runs
    // of about 5, over 3 keys runs of about 6700. In the long runs the wide part has only 1000
    // values, so full ties remain and must keep the reading order. In the last row w >> 50 is
    // below 16384, so every coarse key is 0.
    const std::vector<Row> rows{
        {"every digit varies", 20000, 5, true, same, lowerHalf, false},
        {"few distinct keys", 20000, 7, true, [](std::uint64_t w) { return w % 5; }, lowerHalf, false},
        {"only the top digit varies", 9000, 3, true, [](std::uint64_t w) { return (w % 3) << 24; }, lowerHalf, false},
        {"only the lowest digit varies", 9000, 6, true, [](std::uint64_t w) { return w % 200; }, lowerHalf, false},
        {"all keys equal", 5000, 4, true, [](std::uint64_t) { return 42ull; }, lowerHalf, false},
        {"on the calling thread", 7001, 8, false, same, lowerHalf, false},
        // Ties of the coarse key settled by the wide key: short runs by insertion, long ones by merges.
        {"short runs of equal coarse keys", 20000, 5, true,
         [](std::uint64_t w) { return ((w % 4000) << 32) | (w >> 40); }, upperHalf, true},
        {"long runs of equal coarse keys", 20000, 3, true,
         [](std::uint64_t w) { return ((w % 3) << 32) | ((w >> 20) % 1000); }, upperHalf, true},
        {"one run of every element", 3001, 2, true, [](std::uint64_t w) { return w >> 50; }, upperHalf, true},
    };
    // Shared by the rows, so that sorts of different sizes follow one another on the same object,
    // such as 3001 elements after 20000.
    StableRadixSort sorter;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A seed fixed by the row gives the same keys and fronts on every run, so a failure can be
        // repeated.
        std::mt19937_64 random(row.count + row.blocks);
        std::vector<std::uint64_t> wide(row.count);
        std::vector<std::uint32_t> keys(row.count);
        for (std::uint32_t i = 0; i < row.count; ++i) {
            wide[i] = row.wide(random());
            keys[i] = row.coarse(wide[i]);
        }
        std::vector<Block> blocks;
        for (std::uint32_t b = 0; b < row.blocks; ++b) {
            // Blocks of the index range in reverse, as the sorted particle view reads its chunks.
            const auto range = emberlume::MultiThreadedEffectEngine::chunk(row.count, row.blocks, row.blocks - 1 - b);
            // The remainder keeps the front inside its block but needs a block that is not empty,
            // so a row's count has to stay well above its number of blocks.
            blocks.push_back({range.offset, range.size, static_cast<std::uint32_t>(random() % range.size)});
        }
        std::vector<std::uint32_t> expected = sequence(blocks);
        // Starting from the reading order, std::stable_sort leaves equal keys as the blocks
        // present them.
        std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
            return row.useWide ? wide[a] < wide[b] : keys[a] < keys[b];
        });
        std::vector<StableRadixSort::Entry> result;
        sorter.sort(keys.data(), row.useWide ? wide.data() : nullptr, blocks, result,
                    row.withPool ? pool.get() : nullptr);
        ASSERT_EQ(indicesOf(result), expected);
        // The same sort again reuses the result's storage.
        const auto* storage = result.data();
        // The result still holds the first run's entries here, so the sort has to replace them
        // instead of appending; an unchanged data pointer shows that the storage was kept.
        sorter.sort(keys.data(), row.useWide ? wide.data() : nullptr, blocks, result,
                    row.withPool ? pool.get() : nullptr);
        EXPECT_EQ(result.data(), storage);
        ASSERT_EQ(indicesOf(result), expected);
    }
}

TEST(StableRadixSort, RefusesAFrontOutsideItsBlock) {
    const std::vector<std::uint32_t> keys{1, 2, 3};
    StableRadixSort sorter;
    std::vector<StableRadixSort::Entry> result;
    // A block of three has fronts 0 to 2, so 3 is the first value outside. An empty block with
    // front 0 is accepted, as the table of small orders shows.
    EXPECT_THROW(sorter.sort(keys.data(), nullptr, {{0, 3, 3}}, result, nullptr), std::invalid_argument);
}
