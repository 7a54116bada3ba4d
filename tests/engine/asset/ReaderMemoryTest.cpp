/*
 * Measures how far the heap grows while assets are read from text that declares or repeats far
 * more than it should. The helpers assemble JSON by joining strings, the readers run inside
 * test::peakHeapGrowthOf, and the growth is held against a multiple of the text's size or a fixed
 * bound. Where a refusal is expected, its outcome or message is checked too, so a low figure
 * cannot come from a failure for some unrelated reason. Smaller or honest inputs show that the
 * limits still let usable data through.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/asset/EffectAsset.h"
#include "engine/asset/MaterialAsset.h"
#include "engine/common/Compression.h"
#include "engine/common/DecompressionException.h"
#include "engine/effect/AccelerationField.h"
#include "tests/support/AssetRoundTripCheck.h"
#include "tests/support/PeakHeapBytes.h"

namespace emberlume {
namespace {

// Joins copies with commas and adds no brackets: "ab" three times gives "ab,ab,ab". The reserve
// counts one comma per copy, one more than needed, so the list is built without regrowing; a count
// of 0 gives an empty string.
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

// Gives each node its own id, so the list is not a run of duplicates. A count of 2 yields the
// entries [0,{...}],[1,{...}] without the outer brackets, which the caller adds.
std::string numberedNodes(std::size_t count) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i) {
        list += (i == 0 ? "[" : ",[") + std::to_string(i) + R"(,{"type":"compute_node_number"}])";
    }
    return list;
}

// Takes the node entries already joined by commas and without outer brackets; the two wrappers
// below work the same way.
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

// 28 bytes long, so 100,000 copies with their commas come to about 2.9 MB of text.
const std::string floatValue = R"({"type":"float","value":0.5})";

class ReaderMemoryTest : public testing::Test {
protected:
    // Runs once before the first test of the suite, so whatever the preparation allocates is not
    // counted in a measured read.
    static void SetUpTestSuite() { test::prepareAssetReaders(); }
};

// Files of a few MB built to make the readers allocate far more than the text: long lists
// that the reader cuts or refuses, so that they must cost no more than their text does.
TEST_F(ReaderMemoryTest, PeakMemoryOfCraftedFilesStaysWithin64TimesTheirSize) {
    // The flag effect picks the reader, and reads tells whether that reader should accept the
    // text.
    struct Row {
        const char* name;
        std::string text;
        bool effect;
        bool reads;
    };
    // Surplus values or links on a compute node still let the file be read, while the same surplus
    // on an image effect or a shader node makes it refused. Both outcomes have to stay within the
    // memory bound.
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
        // Guards the premise of the test: the bound scales with the text, so a row that shrank by
        // mistake would no longer represent a large file.
        ASSERT_GT(row.text.size(), 1000000u);
        bool read = false;
        const std::size_t growth = test::peakHeapGrowthOf([&] {
            // A refusal is caught inside the measured function, which lets it return normally with
            // its figure. The variable read becomes true only once the reader has returned; other
            // exception types are not caught and fail the test.
            try {
                if (row.effect) {
                    deserializeEffectAsset(row.text);
                } else {
                    deserializeMaterialAsset(row.text);
                }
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

// Callers unpack this with structured bindings, which go by position, so the order of the members
// matters.
struct Refusal {
    std::string message;
    std::size_t peakGrowth;
};

// The message with which reading the effect text was refused (empty when it was read), and
// how far the memory in use rose meanwhile.
Refusal refusalOfEffect(const std::string& text) {
    std::string message;
    const std::size_t growth = test::peakHeapGrowthOf([&] {
        // Only DeserializationException counts as a refusal; anything else leaves the function and
        // fails the test that called it.
        try {
            deserializeEffectAsset(text);
        } catch (const DeserializationException& error) {
            message = error.what();
        }
    });
    return {message, growth};
}

// Declares count grids of side x side x side cells but writes no cell data, so the text stays
// small however large the side: a side of 100 asks for 1,000,000 cells per field.
std::string effectWithAccelerationFields(std::size_t count, int side) {
    std::string nodes;
    for (std::size_t i = 0; i < count; ++i) {
        std::string size = std::to_string(side);
        nodes += (i == 0 ? "" : ",") + std::string(R"({"id":)") + std::to_string(i) +
                 R"(,"node_type":"force_field","force_field_type":"acceleration","acceleration":{"grid_size_x":)" + size +
                 R"(,"grid_size_y":)" + size + R"(,"grid_size_z":)" + size + "}}";
    }
    return R"({"version":9,"effect":{"scene":[)" + nodes + "]}}";
}

// A field object of a hundred bytes may ask for a grid of 32 MB: the cells of all grids of an
// effect are bounded together, and a file asking for more allocates none of them.
TEST_F(ReaderMemoryTest, AccelerationGridsBeyondTheEffectsLimitAreRefusedBeforeTheyAreAllocated) {
    struct Row {
        const char* name;
        std::size_t fields;
        int side;
        const char* total;
    };
    // Each grid alone is far below the limit of 16,777,216 cells, so only the sum can trigger the
    // refusal. In the last row 4096 grids of 16^3 = 4096 cells would hit the limit exactly, and
    // the 4097th brings the total to 16,781,312. In the second, 17 x 1,000,000 is just over.
    const Row rows[] = {
        {"256 grids of 100 cells a side", 256, 100, "256000000"},
        {"17 grids of 100 cells a side", 17, 100, "17000000"},
        {"4097 grids of 16 cells a side", 4097, 16, "16781312"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = effectWithAccelerationFields(row.fields, row.side);
        const auto [message, growth] = refusalOfEffect(text);
        EXPECT_EQ(message, std::string("The acceleration grids of the effect hold ") + row.total +
                               " cells, more than the limit of 16777216");
        EXPECT_LE(growth, 64 * text.size()) << growth << " bytes at the peak";
    }
}

TEST_F(ReaderMemoryTest, AccelerationGridsWithinTheEffectsLimitAreRead) {
    // Three grids of 20^3 = 8000 cells make 24,000, well inside the limit.
    const std::string text = effectWithAccelerationFields(3, 20);
    const EffectAsset asset = deserializeEffectAsset(text);
    ASSERT_EQ(asset.effect().sceneGraph().count(), 3u);
    for (const auto& node : asset.effect().sceneGraph()) {
        // Casting to a reference throws std::bad_cast if a node has another type, so a wrong node
        // fails the test instead of being skipped.
        const auto& field = dynamic_cast<const AccelerationField&>(*node);
        EXPECT_EQ(field.accelerationStrengthGrid().size(), 8000u);
    }
}

// A vector field whose text holds one cell once made a grid of every cell it declared.
TEST_F(ReaderMemoryTest, AVectorFieldLargerThanItsTextIsRefusedBeforeItsGridIsAllocated) {
    // Declares 256^3 = 16,777,216 cells. Even at one byte a cell such a grid would take 16 MiB, so
    // the 1 MiB bound below cannot be met if it is allocated.
    const std::string text =
        R"({"version":9,"effect":{"resources":{"vector_fields":{"wind":{"width":256,"height":256,"depth":256,)"
        R"("compression":"none","field":"MSAyIDMg"}}}}})";
    const auto [message, growth] = refusalOfEffect(text);
    EXPECT_EQ(message, "Vector field \"unknown\" size 256 x 256 x 256 exceeds the 65537 cells that its text of 6 "
                       "bytes can hold");
    EXPECT_LE(growth, std::size_t(1) << 20) << growth << " bytes at the peak";
}

// A payload of a few bytes that declares 1 GiB once had a zero-filled buffer of that size
// allocated before a byte was inflated: 168 bytes of file took 1.1 GB.
TEST_F(ReaderMemoryTest, TinyPayloadsDeclaringAGibibyteAreRefusedWithoutAllocatingIt) {
    // Five bytes, compressed and encoded, serve as the payload in every row, however large the
    // size declared beside them.
    const std::string tiny = compressBase64(reinterpret_cast<const unsigned char*>("0 1 2"), 5, CompressionMethod::zlib);
    const std::string gibibyte = std::to_string(std::size_t(1) << 30);
    // Gives the named array the tiny payload with a declared size of 1 GiB and leaves the other
    // three empty with size 0. Each mesh row therefore tests the size check of one particular
    // array. The comparison is between a std::string and a C string, so it goes by content and not
    // by address.
    auto mesh = [&](const std::string& hugeArray) {
        std::string object = R"({"name":"hull")";
        for (const char* array : {"faces", "positions", "normals", "texture_coords"}) {
            const bool huge = hugeArray == array;
            object += std::string(",\"") + array + "\":\"" + (huge ? tiny : "") + "\",\"" + array +
                      "_uncompressed_size\":" + (huge ? gibibyte : "0");
        }
        return R"({"version":9,"effect":{"resources":{"meshes":{"hull":)" + object + R"(,"compression":"zlib"}}}}})";
    };
    // The image states no uncompressed size; its dimensions imply it: 16384 x 16384 x 4 = 2^30
    // bytes, the same figure as in the other rows.
    auto image = [&](const char* compression) {
        return std::string(R"({"name":"sky","width":16384,"height":16384,"channels":4,"compression":")") +
               compression + R"(","data":")" + tiny + "\"}";
    };
    struct Row {
        const char* name;
        std::string text;
        bool effect;
    };
    const Row rows[] = {
        {"vector field",
         R"({"version":9,"effect":{"resources":{"vector_fields":{"wind":{"width":1,"height":1,"depth":1,)"
         R"("compression":"zlib","uncompressed_size":)" +
             gibibyte + R"(,"field":")" + tiny + "\"}}}}}",
         true},
        {"mesh faces", mesh("faces"), true},
        {"mesh positions", mesh("positions"), true},
        {"mesh normals", mesh("normals"), true},
        {"mesh texture coordinates", mesh("texture_coords"), true},
        {"effect image", R"({"version":9,"effect":{"resources":{"images":{"sky":)" + image("zlib") + "}}}}", true},
        {"uncompressed effect image",
         R"({"version":9,"effect":{"resources":{"images":{"sky":)" + image("none") + "}}}}", true},
        {"material image", R"({"version":9,"images":{"sky":)" + image("zlib") + "}}", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Shows how little text is involved; growth is therefore held to a fixed 1 MiB below and
        // not to a multiple of the size.
        ASSERT_LT(row.text.size(), 400u);
        std::string message;
        const std::size_t growth = test::peakHeapGrowthOf([&] {
            // Catches std::exception because the rows are judged by message, not by exception
            // type. If a read succeeded, the message would stay empty and the search below would
            // fail.
            try {
                if (row.effect) {
                    deserializeEffectAsset(row.text);
                } else {
                    deserializeMaterialAsset(row.text);
                }
            } catch (const std::exception& error) {
                message = error.what();
            }
        });
        // The refusal must quote 1073741824, which ties it to the declared size and rules out an
        // unrelated error elsewhere in the document.
        EXPECT_NE(message.find(gibibyte), std::string::npos) << message;
        EXPECT_LE(growth, std::size_t(1) << 20) << growth << " bytes at the peak";
    }
}

// Memory follows what the stream holds: a payload that really inflates to its declared size
// is read, and the tiny one above stays within the ratio zlib can reach.
TEST_F(ReaderMemoryTest, ZlibPayloadsInflateToTheirDeclaredSizeAtAnyRatioZlibCanReach) {
    // A long run of a single byte is what zlib shrinks best, so 8 MiB of zeros tests the high end
    // of the ratios a genuine payload can have.
    const std::string zeros(std::size_t(8) << 20, '\0');
    const std::string text =
        compressBase64(reinterpret_cast<const unsigned char*>(zeros.data()), zeros.size(), CompressionMethod::zlib);
    std::vector<unsigned char> bytes;
    // The text and the zeros exist before measuring starts and do not count. The result itself
    // takes 8 MiB, so the bound of 24 MiB leaves room for two more buffers of that size.
    const std::size_t growth =
        test::peakHeapGrowthOf([&] { bytes = decompressBase64(text, zeros.size(), CompressionMethod::zlib); });
    EXPECT_EQ(bytes.size(), zeros.size());
    // std::count returns a signed number, hence the cast before comparing.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<std::ptrdiff_t>(zeros.size()));
    EXPECT_LE(growth, 3 * zeros.size()) << growth << " bytes at the peak";
}

}
}
