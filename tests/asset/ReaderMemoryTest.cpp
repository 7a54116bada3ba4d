/*
 * Replaces the global allocation operators with versions that count bytes, then uses the count to
 * check how much memory asset reading needs for large generated JSON texts. The operators all end
 * in one allocate and release pair, which shares two atomic counters with the measuring helper.
 * The string builders produce list entries and wrap them in effect or material documents. For each
 * document the test checks both whether the reader accepts it and how far the peak rose.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "engine/asset/EffectAsset.h"
#include "engine/asset/MaterialAsset.h"
#include "support/AssetRoundTripCheck.h"

// Every allocation of this test program goes through a counting operator new that records
// the bytes in use and their peak, so a test can tell how much memory reading a file took.
namespace {

// Holds the sizes callers asked for, without the headers. Both counters are constant-initialised,
// so allocations made by other static initialisers are counted correctly too.
std::atomic<std::size_t> bytesInUse{0};
std::atomic<std::size_t> peakBytesInUse{0};

// Each block carries its size in front, so that the unsized delete can take it off again.
constexpr std::size_t header = 16;

// Reports failure as null because it is noexcept; the throwing operator new turns that into
// bad_alloc, the nothrow forms pass it on.
void* countedAllocation(std::size_t size) noexcept {
    // Uses malloc because a new expression here would call back into this function.
    auto* block = static_cast<std::size_t*>(std::malloc(size + header));
    if (block == nullptr) {
        return nullptr;
    }
    *block = size;
    // fetch_add returns the count before the addition, so size is added again: 100 in use plus a
    // block of 40 gives 140.
    std::size_t now = bytesInUse.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t peak = peakBytesInUse.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
    // has recorded one at least as high.
    while (now > peak && !peakBytesInUse.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    // Stepping over 16 bytes, more than the size needs, keeps a 16-byte alignment that malloc
    // provides.
    return reinterpret_cast<char*>(block) + header;
}

void countedRelease(void* pointer) noexcept {
    if (pointer == nullptr) {
        return;
    }
    // Works only for pointers from countedAllocation, so the new and delete operators must be
    // replaced together.
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(pointer) - header);
    bytesInUse.fetch_sub(*block, std::memory_order_relaxed);
    std::free(block);
}

}

void* operator new(std::size_t size) {
    if (void* block = countedAllocation(size)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void operator delete(void* block) noexcept { countedRelease(block); }
// The size passed in is ignored; the one in the header is what was added.
void operator delete(void* block, std::size_t) noexcept { countedRelease(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { countedRelease(block); }
void operator delete[](void* block) noexcept { countedRelease(block); }
void operator delete[](void* block, std::size_t) noexcept { countedRelease(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { countedRelease(block); }

namespace emberlume {
namespace {

// How far above the bytes in use before the call the peak went while `read` ran.
std::size_t peakGrowthOf(const std::function<void()>& read) {
    const std::size_t before = bytesInUse.load();
    // Drops earlier peaks. From here the peak can only rise, so the subtraction below cannot wrap:
    // 1000 before, 5000 at the highest and 1200 afterwards gives 4000.
    peakBytesInUse.store(before);
    read();
    return peakBytesInUse.load() - before;
}

std::string repeated(const std::string& entry, std::size_t count) {
    std::string list;
    list.reserve((entry.size() + 1) * count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) {
            list += ',';
        }
        list += entry;
    }
    return list;
}

// Gives each node its own id and leaves out the enclosing brackets, which effectWithGraphNodes
// adds.
std::string numberedNodes(std::size_t count) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i) {
        list += (i == 0 ? "[" : ",[") + std::to_string(i) + R"(,{"type":"compute_node_number"}])";
    }
    return list;
}

std::string effectWithGraphNodes(const std::string& nodes) {
    return R"({"version":9,"effect":{"scene":[{"id":0,"node_type":"group","position":{"compute_graph":{"nodes":[)" + nodes +
           "]}}}]}}";
}

std::string effectWithImageEffects(const std::string& effects) {
    return R"({"version":9,"image_effects":{"effects":[)" + effects + "]}}";
}

std::string materialWithShaderNodes(const std::string& nodes) {
    return R"({"version":9,"material":{"shader_graph":{"nodes":[)" + nodes + "]}}}";
}

const std::string floatValue = R"({"type":"float","value":0.5})";

class ReaderMemoryTest : public testing::Test {
protected:
    // Runs before the test body, so memory the preparation keeps is already part of the baseline.
    static void SetUpTestSuite() { test::prepareAssetReaders(); }
};

// Files of a few MB built to make the readers allocate far more than the text: long lists
// that the reader cuts or refuses, so that they must cost no more than their text does.
TEST_F(ReaderMemoryTest, PeakMemoryOfCraftedFilesStaysWithin64TimesTheirSize) {
    struct Row {
        const char* name;
        std::string text;
        bool effect;
        bool reads;
    };
    // All texts are built before the first measurement and so do not count towards any row's
    // growth.
    const std::vector<Row> rows = {
        {"a graph of 50,000 nodes", effectWithGraphNodes(numberedNodes(50000)), true, false},
        {"100,000 parameter values for a node with one",
         effectWithGraphNodes(R"([0,{"type":"compute_node_number","parameter_values":[)" + repeated(floatValue, 100000) +
                              "]}]"),
         true, true},
        {"100,000 links for a node with one input",
         effectWithGraphNodes(R"([0,{"type":"compute_node_output","inputs":[)" +
                              repeated(R"({"id":null,"node":null,"slot":0})", 100000) + "]}]"),
         true, true},
        {"100,000 image effects", effectWithImageEffects(repeated(R"({"type":"effect_colorize"})", 100000)), true, false},
        {"an image effect with 100,000 values",
         effectWithImageEffects(R"({"type":"effect_colorize","parameters":[)" + repeated(floatValue, 100000) + "]}"), true,
         false},
        {"a shader node with 100,000 parameter values",
         materialWithShaderNodes(R"([0,{"type":"shader_node_number","parameters":[)" + repeated(floatValue, 100000) +
                                 "]}]"),
         false, false},
        {"a shader graph of 50,000 nodes",
         materialWithShaderNodes(repeated(R"([1,{"type":"shader_node_number"}])", 50000)), false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_GT(row.text.size(), 1000000u);
        bool read = false;
        // The reader's result is discarded inside the call, but the recorded peak still includes
        // it.
        const std::size_t growth = peakGrowthOf([&] {
            try {
                if (row.effect) {
                    deserializeEffectAsset(row.text);
                } else {
                    deserializeMaterialAsset(row.text);
                }
                // Reached only if the reader returned; a DeserializationException leaves read
                // false, and the memory limit applies to refused texts as well.
                read = true;
            } catch (const DeserializationException&) {
            }
        });
        EXPECT_EQ(read, row.reads);
        EXPECT_LE(growth, 64 * row.text.size()) << growth / row.text.size() << " times the file's size";
        std::printf("[ figures  ] %s: %zu bytes of text, peak %zu bytes (%.1f times)\n", row.name, row.text.size(),
                    growth, static_cast<double>(growth) / static_cast<double>(row.text.size()));
    }
}

}
}
