/*
 * Checks how material files are read and written. Loading tries the current reader first; when
 * that fails, its error goes into the warnings and the reader for version 8 takes over, whose own
 * error is the one the caller sees. An empty warning list after a load therefore shows that the
 * current reader was enough. Writing is checked for what it leaves on disk: the new file alone
 * after success, the old contents unchanged after a failure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "editor/assets/MaterialExport.h"
#include "editor/assets/MaterialImport.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestDataFiles.h"

namespace lumeditor::assets {
namespace {

using emberlume::test::ScratchFolder;
using emberlume::test::testDataPath;

TEST(MaterialFileTest, WrittenMaterialsReadBackThroughTheCurrentReaderAlone) {
    ScratchFolder folder("material-roundtrip");
    // One list serves both loads, so it has to be empty after each of them.
    MaterialImportWarnings warnings;
    const auto original = loadMaterial(testDataPath("valid/textured.emmt"), warnings);
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(original.images().size(), 2u);

    const auto path = folder / "copy.emmt";
    writeMaterial(path, original);
    const auto copy = loadMaterial(path, warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(copy.material().name(), "Textured glow");
    EXPECT_EQ(copy.images(), original.images());
    // Comparing the serialised texts covers what a material file stores without naming its fields.
    EXPECT_EQ(emberlume::serializeMaterialAsset(copy, 4), emberlume::serializeMaterialAsset(original, 4));
    // Indented by four blanks, and nothing but the file is left in the folder.
    EXPECT_NE(emberlume::test::readTestDataFile("valid/textured.emmt").find("\n    \"material\""), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(MaterialFileTest, VersionEightFilesLoadAfterAWarning) {
    ScratchFolder folder("material-old");
    struct Row {
        const char* name;
        std::string text;
        std::string materialName;
        std::size_t images;
    };
    // Keys that are absent fall back to defaults, such as the name "unknown" and no images, and
    // the key "extra" is skipped.
    const Row rows[] = {
        {"version only gives the default material", R"({"version": 8})", "unknown", 0},
        {"material read with the current reader", R"({"version": 8, "material": {"name": "Old"}, "extra": 1})", "Old", 0},
        {"images read with the current reader",
         R"({"version": 8, "images": {"dot": {"name": "dot", "width": 1, "height": 1, "channels": 1, "color_space": "linear", "compression": "none", "data": "/w=="}}})",
         "unknown", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MaterialImportWarnings warnings;
        const auto asset = loadMaterial(folder.write("old.emmt", row.text), warnings);
        EXPECT_EQ(asset.material().name(), row.materialName);
        EXPECT_EQ(asset.images().size(), row.images);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0],
                  "Failed to deserialize material asset (Unsupported material asset version 8), parsing as material "
                  "asset of Emberlume 1.7");
    }
}

TEST(MaterialFileTest, FailuresReportTheOlderReadersError) {
    ScratchFolder folder("material-failures");
    std::filesystem::create_directories(folder / "dir.emmt");
    struct Row {
        const char* name;
        std::filesystem::path path;
        std::string message;
        std::string warningCause;
    };
    // In the version 9 row the current reader's failure goes into the warning, and the older
    // reader then refuses the version, which is the error thrown. A cause of "(" accepts whichever
    // text the current reader gave. An empty cause means that no warning may appear, as for the
    // directory, which is turned down before a reader is tried.
    const Row rows[] = {
        {"directory", folder / "dir.emmt", "Material file not found: \"" + (folder / "dir.emmt").string() + "\"", ""},
        {"version 7", folder.write("v7.emmt", R"({"version": 7})"), "Unsupported material asset version 7",
         "Unsupported material asset version 7"},
        {"version 9 with a malformed image", testDataPath("broken/material_image_size_mismatch.emmt"),
         "Unsupported material asset version 9", "("},
        {"version 8 images as an array", folder.write("arr.emmt", R"({"version": 8, "images": []})"), "type_error",
         "Unsupported material asset version 8"},
        {"not json", folder.write("text.emmt", "hello"), "parse_error", "("},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MaterialImportWarnings warnings;
        try {
            loadMaterial(row.path, warnings);
            // Reached only when the load returns, which none of these rows may do.
            ADD_FAILURE() << "no failure";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
        }
        EXPECT_EQ(warnings.size(), row.warningCause.empty() ? 0u : 1u);
        if (!warnings.empty()) {
            EXPECT_NE(warnings[0].find(row.warningCause), std::string::npos) << warnings[0];
        }
    }
}

// Two large images, each within what the editor imports, made a material text longer than the
// reader takes, and the save wrote it: a file that never opened again. Such a text is refused
// before the old file is touched; a text at the limit goes on to the file, which a size limit
// of the process cuts short here so that no 256 MiB are written.
TEST(MaterialFileTest, AMaterialLongerThanTheReaderTakesIsNotWritten) {
    ScratchFolder folder("material-limit");
    const std::string previous = "previous contents";
    struct Row {
        const char* name;
        std::uint64_t size;
        std::string message;
        bool sizeLimited;
    };
    // The limit is 256 * 1024 * 1024 = 268435456 bytes. One byte more is refused with both sizes
    // in the message; exactly the limit passes that check and fails later, at the file itself,
    // with the plain message.
    const Row rows[] = {
        {"one byte more than the reader takes", maxMaterialFileBytes + 1,
         ": 268435457 bytes are more than the limit of 268435456 bytes that a material file may hold", false},
        {"as much as the reader takes", maxMaterialFileBytes, "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = folder.write("material.emmt", previous);
        // Blanks will do, as writeMaterialText is given a finished text and its length is what
        // counts here.
        const std::string text(row.size, ' ');
        std::optional<emberlume::test::FileSizeLimit> limit;
        if (row.sizeLimited) {
            // Set after the old file is written and held in an optional, so that it applies to the
            // write of this row and is lifted by the reset() below before the checks run.
            limit.emplace(64);
        }
        EXPECT_EQ(emberlume::test::runtimeErrorOf([&] { writeMaterialText(path, text); }),
                  "Failed to write file: " + emberlume::test::quoted(path) + row.message);
        limit.reset();
        // Compared by size first: a failure must not print hundreds of megabytes.
        ASSERT_EQ(std::filesystem::file_size(path), previous.size());
        // The old contents survive the write that was cut short too, and no partial file stays
        // beside them, so new text must not go straight into the old file.
        std::ifstream file(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), previous);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    }
}

TEST(MaterialFileTest, WritingIntoAMissingFolderFails) {
    ScratchFolder folder("material-write");
    const auto path = folder / "missing/material.emmt";
    // The missing folder is not created; the failure names the whole path.
    EXPECT_EQ(emberlume::test::runtimeErrorOf([&] { writeMaterial(path, emberlume::MaterialAsset()); }),
              "Failed to write file: " + emberlume::test::quoted(path));
}

}
}
