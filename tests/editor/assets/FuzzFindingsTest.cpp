#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/OutsideFileChecks.h"
#include "tests/support/TestDataFiles.h"

namespace lumeditor::assets {
namespace {

// Inputs that the fuzz targets of the readers of outside files once failed on
// (tests/data/fuzz/<target>/, see fuzz/run.sh): each must now be refused or read as its check
// demands, with the normal build and its sanitizers.
TEST(FuzzFindingsTest, EveryKeptInputIsRefusedOrReadSoundly) {
    emberlume::test::prepareOutsideFileReaders();
    const auto root = std::filesystem::path(EMBERLUME_TEST_DATA_DIR) / "fuzz";
    std::size_t replayed = 0;
    for (const auto& [name, check] : emberlume::test::outsideFileChecks()) {
        const auto folder = root / name;
        if (!std::filesystem::is_directory(folder)) {
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            SCOPED_TRACE(name + ": " + entry.path().filename().string());
            const std::string bytes =
                emberlume::test::readTestDataFile("fuzz/" + name + "/" + entry.path().filename().string());
            EXPECT_NO_THROW(check(bytes));
            ++replayed;
        }
    }
    std::printf("[ figures  ] %zu kept inputs replayed\n", replayed);
}

// The hand-written files of each kind pass their own checks: the checks demand nothing that
// a sound file lacks.
TEST(FuzzFindingsTest, TheSeedFilesPassTheirChecks) {
    emberlume::test::prepareOutsideFileReaders();
    struct Row {
        const char* check;
        const char* file;
        bool reads;
    };
    const Row rows[] = {
        {"ply", "assets/cube_ascii.ply", true},
        {"ply", "assets/cube_binary_le.ply", true},
        {"obj", "assets/cube_plain.obj", true},
        {"fga", "assets/wind.fga", true},
        {"palette", "assets/palettes/Tango.gpl", true},
        {"effect1p6", "legacy/effect_1p6_scene.emfx", true},
        {"effect1p7", "legacy/effect_1p7_scene_3d.emfx", true},
        {"materialfile", "valid/textured.emmt", true},
        {"preferences", "preferences/default_preferences.json", true},
        {"ply", "assets/cube_quads.ply", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.check) + ": " + row.file);
        const auto& check = emberlume::test::outsideFileChecks().at(row.check);
        EXPECT_EQ(check(emberlume::test::readTestDataFile(row.file)), row.reads);
    }
    EXPECT_TRUE(emberlume::test::outsideFileChecks().at("languages")(
        emberlume::test::readTestDataFile("../../resources/languages.csv")));
}

}
}
