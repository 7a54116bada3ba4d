#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "editor/sorting/ChunkMerge.h"
#include "editor/sorting/InsertionSort.h"

using namespace lumeditor::sorting;

namespace {

// A key and where the element started, so that the order of equal keys can be seen.
using Element = std::pair<int, int>;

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

TEST(ChunkMerge, EqualKeysTakeTheLaterChunkFirst) {
    struct Row {
        std::string name;
        std::vector<Element> values;
        std::vector<std::size_t> chunkEnds;
        std::vector<Element> expected;
    };
    const std::vector<Row> rows{
        {"one chunk is left alone", {{2, 0}, {1, 1}}, {2}, {{2, 0}, {1, 1}}},
        {"two chunks", {{1, 0}, {3, 1}, {2, 2}, {4, 3}}, {2, 4}, {{1, 0}, {2, 2}, {3, 1}, {4, 3}}},
        {"ties favour the chunk", {{1, 0}, {2, 1}, {1, 2}, {2, 3}}, {2, 4}, {{1, 2}, {1, 0}, {2, 3}, {2, 1}}},
        {"three chunks merged left to right",
         {{5, 0}, {1, 1}, {5, 2}, {5, 3}},
         {1, 2, 4},
         {{1, 1}, {5, 2}, {5, 3}, {5, 0}}},
        {"uneven chunks", {{0, 0}, {9, 1}, {9, 2}, {3, 3}}, {3, 4}, {{0, 0}, {3, 3}, {9, 1}, {9, 2}}},
    };
    std::vector<Element> buffer;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto values = row.values;
        mergeChunks(values, row.chunkEnds, buffer, byKey);
        EXPECT_EQ(values, row.expected);
    }
}
