#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "engine/asset/EffectAsset.h"
#include "engine/asset/MaterialAsset.h"
#include "engine/effect/AccelerationField.h"
#include "support/AssetRoundTripCheck.h"
#include "support/PeakHeapBytes.h"

namespace emberlume {
namespace {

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
        const std::size_t growth = test::peakHeapGrowthOf([&] {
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

struct Refusal {
    std::string message;
    std::size_t peakGrowth;
};

// The message with which reading the effect text was refused (empty when it was read), and
// how far the memory in use rose meanwhile.
Refusal refusalOfEffect(const std::string& text) {
    std::string message;
    const std::size_t growth = test::peakHeapGrowthOf([&] {
        try {
            deserializeEffectAsset(text);
        } catch (const DeserializationException& error) {
            message = error.what();
        }
    });
    return {message, growth};
}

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
    const std::string text = effectWithAccelerationFields(3, 20);
    const EffectAsset asset = deserializeEffectAsset(text);
    ASSERT_EQ(asset.effect().sceneGraph().count(), 3u);
    for (const auto& node : asset.effect().sceneGraph()) {
        const auto& field = dynamic_cast<const AccelerationField&>(*node);
        EXPECT_EQ(field.accelerationStrengthGrid().size(), 8000u);
    }
}

// A vector field whose text holds one cell once made a grid of every cell it declared.
TEST_F(ReaderMemoryTest, AVectorFieldLargerThanItsTextIsRefusedBeforeItsGridIsAllocated) {
    const std::string text =
        R"({"version":9,"effect":{"resources":{"vector_fields":{"wind":{"width":256,"height":256,"depth":256,)"
        R"("compression":"none","field":"MSAyIDMg"}}}}})";
    const auto [message, growth] = refusalOfEffect(text);
    EXPECT_EQ(message, "Vector field \"unknown\" size 256 x 256 x 256 exceeds the 65537 cells that its text of 6 "
                       "bytes can hold");
    EXPECT_LE(growth, std::size_t(1) << 20) << growth << " bytes at the peak";
}

}
}
