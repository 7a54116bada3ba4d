#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "editor/assets/EffectAssetImport1p6.h"
#include "editor/assets/EffectAssetImport1p7.h"
#include "engine/common/DeserializationException.h"
#include "engine/effect/AccelerationField.h"
#include "editor/assets/VectorFieldImport.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/PeakHeapBytes.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestDataFiles.h"

namespace lumeditor::assets {
namespace {

using Json = nlohmann::ordered_json;

// The readers of outside files, given files built to make them allocate far more than their
// text: each is refused, or read with its peak memory bounded.
class ReaderMemoryTest : public testing::Test {
protected:
    static void SetUpTestSuite() { test::loadEffectCatalogues(); }
};

// The test file of a layout with its force fields replaced by `count` acceleration fields of
// `side` cells a side; `place` finds the object that holds the "force_fields" array and
// `field` builds one field object.
std::string withAccelerationFields(const char* file, const std::function<Json&(Json&)>& place,
                                   const std::function<Json(std::size_t, int)>& field, std::size_t count, int side) {
    Json document = Json::parse(emberlume::test::readTestDataFile(file));
    Json fields = Json::array();
    for (std::size_t i = 0; i < count; ++i) {
        fields.push_back(field(100 + i, side));
    }
    place(document)["force_fields"] = std::move(fields);
    return document.dump();
}

Json gridSizes(int side) { return {{"grid_size_x", side}, {"grid_size_y", side}, {"grid_size_z", side}}; }

Json field1p7(std::size_t id, int side) {
    return {{"id", id}, {"type", "acceleration_field"}, {"acceleration_field", gridSizes(side)}};
}

Json field1p6(std::size_t id, int side) {
    Json object = gridSizes(side);
    object["id"] = id;
    object["type"] = "area";
    return object;
}

TEST_F(ReaderMemoryTest, AccelerationGridsBeyondTheEffectsLimitAreRefusedBeforeTheyAreAllocated) {
    struct Row {
        const char* name;
        std::string text;
        std::function<void(const std::string&)> read;
        const char* total;
    };
    auto effect1p7 = [](Json& document) -> Json& { return document["effect"]; };
    auto effect1p6 = [](Json& document) -> Json& { return document["project"]["effect"]; };
    auto read1p7 = [](const std::string& text) { loadEffectAsset1p7(text); };
    auto read1p6 = [](const std::string& text) { loadEffectAsset1p6(text); };
    const Row rows[] = {
        {"1.7: 256 grids of 100 cells a side",
         withAccelerationFields("legacy/effect_1p7_scene_3d.emfx", effect1p7, field1p7, 256, 100), read1p7,
         "256000000"},
        {"1.7: 17 grids of 100 cells a side",
         withAccelerationFields("legacy/effect_1p7_scene_3d.emfx", effect1p7, field1p7, 17, 100), read1p7,
         "17000000"},
        {"1.6: 4000 grids of 100 cells a side",
         withAccelerationFields("legacy/effect_1p6_scene.emfx", effect1p6, field1p6, 4000, 100), read1p6,
         "4000000000"},
        {"1.6: 17 grids of 100 cells a side",
         withAccelerationFields("legacy/effect_1p6_scene.emfx", effect1p6, field1p6, 17, 100), read1p6, "17000000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string message;
        const std::size_t growth = emberlume::test::peakHeapGrowthOf([&] {
            try {
                row.read(row.text);
            } catch (const emberlume::DeserializationException& error) {
                message = error.what();
            }
        });
        EXPECT_EQ(message, std::string("The acceleration grids of the effect hold ") + row.total +
                               " cells, more than the limit of 16777216");
        EXPECT_LE(growth, 64 * row.text.size()) << growth << " bytes at the peak";
    }
}

TEST_F(ReaderMemoryTest, AccelerationGridsWithinTheEffectsLimitAreRead) {
    auto effect1p7 = [](Json& document) -> Json& { return document["effect"]; };
    auto asset = loadEffectAsset1p7(
        withAccelerationFields("legacy/effect_1p7_scene_3d.emfx", effect1p7, field1p7, 3, 20));
    std::size_t fields = 0;
    for (const auto& node : asset.effect().sceneGraph()) {
        if (const auto* field = dynamic_cast<const emberlume::AccelerationField*>(node.get())) {
            EXPECT_EQ(field->accelerationStrengthGrid().size(), 8000u);
            ++fields;
        }
    }
    EXPECT_EQ(fields, 3u);
}

// The file "256,256,256" once loaded as 16,777,216 zero cells (432 MB) and reported success.
TEST_F(ReaderMemoryTest, AVectorFieldLargerThanItsFileIsRefusedBeforeItsGridIsAllocated) {
    emberlume::test::ScratchFolder folder("reader-memory-vector-field");
    struct Row {
        const char* name;
        std::string text;
    };
    const Row rows[] = {
        {"a size line alone", "256,256,256"},
        {"a size line with a line feed", "256,256,256\n"},
        {"a size line and one cell", "128,128,128\n1,2,3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = folder.write("field.fga", row.text);
        bool refused = false;
        const std::size_t growth = emberlume::test::peakHeapGrowthOf([&] {
            try {
                loadVectorField(path);
            } catch (const std::out_of_range&) {
                refused = true;
            }
        });
        EXPECT_TRUE(refused);
        EXPECT_LE(growth, std::size_t(1) << 20) << growth << " bytes at the peak";
    }
}

}
}
