#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "editor/assets/EffectAssetImport.h"
#include "editor/assets/EffectAssetImport1p6.h"
#include "editor/assets/EffectAssetImport1p7.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/TestDataFiles.h"

namespace lumeditor::assets {
namespace {

using emberlume::EffectAsset;

// Tokens that turn a value into one of another kind, out of range or malformed.
const std::vector<std::string> replacements = {"0",  "-1", "9", "1e300", "4294967295", "2147483648", "null", "true",
                                               "\"x\"", "[]", "{}", "-", ".",  ":",          ",",          "99999"};

// Copies of the text cut at evenly spaced places, and copies with one byte replaced by a
// token, at places drawn from a fixed seed so that every run checks the same copies.
std::vector<std::string> damagedCopies(const std::string& text, std::size_t cuts, std::size_t mutations) {
    std::vector<std::string> copies;
    for (std::size_t i = 1; i <= cuts; ++i) {
        copies.push_back(text.substr(0, text.size() * i / (cuts + 1)));
    }
    std::mt19937 random(20261213);
    std::uniform_int_distribution<std::size_t> position(0, text.size() - 1);
    std::uniform_int_distribution<std::size_t> token(0, replacements.size() - 1);
    for (std::size_t i = 0; i < mutations; ++i) {
        std::string copy = text;
        copy.replace(position(random), 1, replacements[token(random)]);
        copies.push_back(std::move(copy));
    }
    return copies;
}

class LegacyReaderRobustnessTest : public testing::Test {
protected:
    static void SetUpTestSuite() { test::loadEffectCatalogues(); }
};

// Whatever the damage, a reader returns an asset that can be saved again or throws a
// standard exception: no crash, no undefined behaviour, no other exception.
TEST_F(LegacyReaderRobustnessTest, DamagedCopiesReadOrFailCleanly) {
    struct Row {
        std::string name;
        std::string file;
        std::function<EffectAsset(const std::string&)> reader;
        std::size_t cuts;
        std::size_t mutations;
    };
    const Row rows[] = {
        {"1.7 in 2D", "legacy/effect_1p7_scene_2d.emfx", loadEffectAsset1p7, 12, 40},
        {"1.7 in 3D", "legacy/effect_1p7_scene_3d.emfx", loadEffectAsset1p7, 12, 12},
        {"1.6", "legacy/effect_1p6_scene.emfx", loadEffectAsset1p6, 12, 16},
        {"fall-back over 1.6", "legacy/effect_1p6_scene.emfx",
         [](const std::string& text) {
             std::vector<std::string> warnings;
             return readEffectAssetText(text, warnings);
         },
         4, 6},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::size_t read = 0;
        std::size_t refused = 0;
        for (const auto& copy : damagedCopies(emberlume::test::readTestDataFile(row.file), row.cuts, row.mutations)) {
            try {
                auto asset = row.reader(copy);
                EXPECT_NO_THROW(emberlume::serializeEffectAsset(asset, -1));
                ++read;
            } catch (const std::exception&) {
                ++refused;
            } catch (...) {
                ADD_FAILURE() << "exception outside the standard hierarchy for: " << copy;
            }
        }
        EXPECT_EQ(read + refused, row.cuts + row.mutations);
        EXPECT_GE(refused, row.cuts) << "a cut document is no JSON";
    }
}

}
}
