/*
 * Checks the converter that reads an effect file, possibly of an earlier layout, and writes it in
 * the current one. The tests convert a file, load the result and compare it with what the source
 * loads as, so a conversion has to keep the content of the asset. The fixture collects the
 * messages the converter reports, and the tests count the warnings among them. Further cases cover
 * a file that is already current, conversion in place, failures that must not create the
 * destination, and use without a message sink.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/assets/EffectAssetImport.h"
#include "editor/conversion/VersionUpdateEffectAssetConverter.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/TestDataFiles.h"

namespace lumeditor::conversion {
namespace {

using emberlume::EffectAsset;
using Level = VersionUpdateEffectAssetConverter::MessageLevel;
using Message = std::pair<Level, std::string>;

class VersionUpdateEffectAssetConverterTest : public testing::Test {
protected:
    // Runs once for the whole suite. The last test in the file does not use this fixture and
    // therefore loads the catalogues itself.
    static void SetUpTestSuite() { test::loadEffectCatalogues(); }

    // The sink appends to messages, which is declared below and so constructed after the
    // converter. That works because the sink is first needed in convert(); a converter that
    // reported from its constructor would write to a vector that does not exist yet.
    VersionUpdateEffectAssetConverter converter{
        [this](Level level, const std::string& text) { messages.emplace_back(level, text); }};
    std::vector<Message> messages;
    test::ScratchFolder folder;

    static EffectAsset load(const std::filesystem::path& path, std::vector<std::string>& warnings) {
        return assets::loadEffectAsset(path, warnings);
    }

    std::size_t warningCount() const {
        std::size_t count = 0;
        for (const auto& [level, text] : messages) {
            count += level == Level::warning ? 1 : 0;
        }
        return count;
    }
};

TEST_F(VersionUpdateEffectAssetConverterTest, EarlierLayoutsBecomeCurrentFilesOfTheSameAsset) {
    struct Row {
        std::string file;
        std::size_t warnings;
    };
    const Row rows[] = {
        {"legacy/effect_1p7_scene_2d.emfx", 1},
        {"legacy/effect_1p7_scene_3d.emfx", 1},
        {"legacy/effect_1p6_scene.emfx", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        // The converter and its sink are shared by the rows, so without this front() would still
        // be the message of the first row.
        messages.clear();
        auto source = emberlume::test::testDataPath(row.file);
        auto destination = folder / "converted.emfx";
        converter.convert(source, destination);

        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.front(),
                  Message(Level::debug, "Updating version of effect asset \"" + source.generic_string() +
                                            "\", writing to \"" + destination.generic_string() + "\""));
        EXPECT_EQ(warningCount(), row.warnings);

        // Only collected because load() wants a list; warnings about the old file are not judged,
        // while the converted one must load without a warning.
        std::vector<std::string> oldWarnings;
        auto original = load(source, oldWarnings);
        std::vector<std::string> newWarnings;
        auto converted = load(destination, newWarnings);
        EXPECT_TRUE(newWarnings.empty());
        EXPECT_EQ(test::textOf(converted), test::textOf(original));
        // With start position 0, rfind() can match only at the very beginning, so a result of 0
        // means that the file starts with this text.
        EXPECT_EQ(test::readFile(destination).rfind("{\n    \"version\": 9,", 0), 0u);
    }
}

TEST_F(VersionUpdateEffectAssetConverterTest, CurrentFileIsWrittenAgainWithoutUnusedResources) {
    // The destination has no extension here; the folder listing below shows that ".emfx" is added
    // to it.
    converter.convert(emberlume::test::testDataPath("valid/particles_resources_3d.emfx"), folder / "again");
    EXPECT_EQ(warningCount(), 0u);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"again.emfx"}));
    std::vector<std::string> warnings;
    auto converted = load(folder / "again.emfx", warnings);
    EXPECT_EQ(converted.effect().resources().images().count("strip_raw"), 0u);
    EXPECT_EQ(converted.effect().resources().images().count("ramp"), 1u);
}

TEST_F(VersionUpdateEffectAssetConverterTest, SourceMayBeItsOwnDestination) {
    auto path = folder / "in_place.emfx";
    // Works on a copy in the scratch folder, because the conversion overwrites its source.
    test::writeFile(path, emberlume::test::readTestDataFile("legacy/effect_1p7_scene_2d.emfx"));
    std::vector<std::string> warnings;
    // Has to be loaded before convert(), since the old content is gone afterwards.
    auto before = load(path, warnings);
    converter.convert(path, path);
    // Drops what loading the old layout may have reported, so the check covers the second load
    // only.
    warnings.clear();
    auto after = load(path, warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(test::textOf(after), test::textOf(before));
}

TEST_F(VersionUpdateEffectAssetConverterTest, FailuresLeaveTheDestinationAlone) {
    struct Row {
        std::string name;
        std::string sourceText;
        bool sourceExists;
        std::filesystem::path destination;
        std::string message;
        std::size_t warnings;
    };
    const Row rows[] = {
        {"missing source", "", false, folder / "out.emfx", "Failed to read file", 0},
        {"source no layout accepts", R"({"resources": {}})", true, folder / "out.emfx", "key 'project' not found", 2},
        {"destination folder missing", emberlume::test::readTestDataFile("valid/minimal.emfx"), true,
         folder / "absent" / "out.emfx", "Failed to write file", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        messages.clear();
        auto source = folder / "source.emfx";
        // Takes away the file an earlier row wrote. When there is none, as on the first row,
        // remove() just returns false.
        std::filesystem::remove(source);
        if (row.sourceExists) {
            test::writeFile(source, row.sourceText);
        }
        std::string message = test::errorMessageOf([&] { converter.convert(source, row.destination); });
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
        EXPECT_EQ(warningCount(), row.warnings);
        // The first two rows share out.emfx, so a file left behind by one would also show up in
        // the other.
        EXPECT_FALSE(std::filesystem::exists(row.destination));
    }
}

TEST(VersionUpdateEffectAssetConverterWithoutSinkTest, ConvertsThroughTheBaseInterface) {
    test::loadEffectCatalogues();
    test::ScratchFolder folder;
    std::unique_ptr<EffectAssetConverter> converter = std::make_unique<VersionUpdateEffectAssetConverter>();
    // The same source gives one warning in the suite above, so the converter has something to
    // report here and must cope with having no sink.
    converter->convert(emberlume::test::testDataPath("legacy/effect_1p7_scene_2d.emfx"), folder / "plain");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"plain.emfx"}));
}

}
}
