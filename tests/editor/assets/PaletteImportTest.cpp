#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/assets/PaletteImport.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/UnprivilegedCheck.h"
#include "tests/support/TestDataFiles.h"

// Tango.gpl and Bears.gpl are palettes shipped by GIMP (gimp-data).
namespace lumeditor::assets {
namespace {

using emberlume::test::ScratchFolder;
using emberlume::test::testDataPath;

glm::dvec4 rgb(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0, 1.0};
}

const glm::dvec4 black = rgb(0, 0, 0);

std::string paletteFailureOf(const std::filesystem::path& path) {
    return emberlume::test::runtimeErrorOf([&] {
        std::vector<std::string> warnings;
        loadPalette(path, warnings);
    });
}

TEST(PaletteImportTest, ReadsGimpPalettesShippedByGimp) {
    struct Row {
        const char* name;
        const char* file;
        std::size_t colors;
        std::size_t firstFileColor;
        glm::dvec4 first;
        glm::dvec4 last;
        std::size_t warnings;
    };
    // Their "Name:" and "Columns:" header lines are not comments, so each adds black. Bears
    // holds 257 colours, of which the first 62 are kept.
    const Row rows[] = {
        {"Tango", "assets/palettes/Tango.gpl", 29, 2, rgb(252, 233, 79), rgb(46, 52, 54), 0},
        {"Bears", "assets/palettes/Bears.gpl", 62, 1, rgb(8, 8, 8), rgb(24, 8, 8), 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> warnings;
        const Palette palette = loadPalette(testDataPath(row.file), warnings);
        EXPECT_EQ(warnings.size(), row.warnings);
        ASSERT_EQ(palette.colors().size(), row.colors);
        EXPECT_EQ(palette.colors()[0], black);
        EXPECT_EQ(palette.colors()[row.firstFileColor], row.first);
        EXPECT_EQ(palette.colors().back(), row.last);
        EXPECT_EQ(palette.name(), "");
    }
}

TEST(PaletteImportTest, ReadsTheThreeFormatsWhateverTheExtension) {
    ScratchFolder folder("palette-formats");
    struct Row {
        const char* name;
        const char* file;
        std::string text;
        std::string paletteName;
        std::string description;
        std::vector<glm::dvec4> colors;
    };
    const Row rows[] = {
        {"gimp comments name and describe", "a.gpl",
         "GIMP Palette\n# Palette Name: Fire\n#Description: Warm tones\n#\n26\t28\t44\tNight\n300 -5 7\n", "Fire",
         "Description: Warm tones", {rgb(26, 28, 44), {1.0, 0.0, 7 / 255.0, 1.0}}},
        {"later comments replace earlier ones", "b.gpl", "GIMP Palette\n# Palette Name: One\n# Palette Name: Two\n",
         "Two", "", {}},
        {"a name line ending in a carriage return keeps it", "c.gpl", "GIMP Palette\r\n# Palette Name: Fire\r\n",
         "Fire\r", "", {}},
        {"label with a single character after it", "d.gpl", "GIMP Palette\n#Palette Name:x\n1 2 3", "", "",
         {rgb(1, 2, 3)}},
        {"label at the very end", "e.gpl", "GIMP Palette\n#Palette Name:\n", "", "", {}},
        {"unreadable numbers and blank lines", "f.gpl", "GIMP Palette\nColumns: 4\n   \n\n1 x 3\n", "", "",
         {black, black, rgb(1, 0, 0)}},
        {"jasc skips version and count", "g.pal", "JASC-PAL\n0100\n255 255 255\n10 20 30\n# 40 50 60\n", "", "",
         {rgb(10, 20, 30), rgb(0, 0, 0)}},
        {"paint.net ignores alpha", "h.txt", "; paint.net Palette File\n; Palette Name: Net\nFF1A1C2C\n001A1C2C\n",
         "Net", "", {rgb(26, 28, 44), rgb(26, 28, 44)}},
        {"gimp in a .txt", "i.txt", "GIMP Palette\n1 2 3\n", "", "", {rgb(1, 2, 3)}},
        {"paint.net in a .gpl", "j.gpl", "paint.net\nFF0000FF\n", "", "", {rgb(0, 0, 255)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> warnings;
        const Palette palette = loadPalette(folder.write(row.file, row.text), warnings);
        EXPECT_EQ(palette.name(), row.paletteName);
        EXPECT_EQ(palette.description(), row.description);
        EXPECT_EQ(palette.colors(), row.colors);
    }
}

// A number too large for its type once became a full channel (white); like any number that
// cannot be read it now counts as 0, and so does every number after it on the line.
TEST(PaletteImportTest, NumbersThatCannotBeReadCountAsZero) {
    ScratchFolder folder("palette-numbers");
    struct Row {
        const char* name;
        std::string text;
        std::vector<glm::dvec4> colors;
    };
    const Row rows[] = {
        {"gimp red beyond 64 bits", "GIMP Palette\n99999999999999999999 10 20\n", {black}},
        {"gimp blue beyond 64 bits", "GIMP Palette\n10 20 99999999999999999999\n", {rgb(10, 20, 0)}},
        {"gimp negative beyond 64 bits", "GIMP Palette\n-99999999999999999999 10 20\n", {black}},
        {"jasc green beyond 64 bits", "JASC-PAL\n0100\n1\n5 99999999999999999999 7\n", {rgb(5, 0, 0)}},
        {"paint.net beyond 32 bits", "; paint.net\nFFFFFFFFFF\n", {black}},
        {"in range but above a channel still clamps", "GIMP Palette\n300 0 0\n", {rgb(255, 0, 0)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> warnings;
        EXPECT_EQ(loadPalette(folder.write("p.gpl", row.text), warnings).colors(), row.colors);
    }
}

TEST(PaletteImportTest, KeepsAtMostTheColoursAnImageEffectCanHoldAndWarnsAboutTheRest) {
    ScratchFolder folder("palette-count");
    struct Row {
        const char* name;
        std::size_t written;
        std::size_t kept;
        std::size_t warnings;
    };
    const Row rows[] = {{"62 colours", 62, 62, 0}, {"63 colours", 63, 62, 1}, {"1000 colours", 1000, 62, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text = "GIMP Palette\n";
        for (std::size_t i = 0; i < row.written; ++i) {
            text += std::to_string(i % 256) + " 1 2\n";
        }
        const auto path = folder.write("many.gpl", text);
        std::vector<std::string> warnings;
        const Palette palette = loadPalette(path, warnings);
        ASSERT_EQ(palette.colors().size(), row.kept);
        EXPECT_EQ(palette.colors().back(), rgb(static_cast<int>(row.kept - 1), 1, 2));
        ASSERT_EQ(warnings.size(), row.warnings);
        if (row.warnings != 0) {
            EXPECT_EQ(warnings[0], "Palette " + emberlume::test::quoted(path) + " holds " + std::to_string(row.written) +
                                       " colours, only the first 62 are kept");
        }
    }
}

TEST(PaletteImportTest, RefusesFilesItCannotRead) {
    ScratchFolder folder("palette-refusals");
    std::filesystem::create_directories(folder / "folder.gpl");
    using emberlume::test::quoted;
    struct Row {
        const char* name;
        std::filesystem::path path;
        std::string message;
    };
    const Row rows[] = {
        {"missing", folder / "missing.gpl", "Palette file not found: " + quoted(folder / "missing.gpl")},
        {"directory", folder / "folder.gpl", "Palette file not found: " + quoted(folder / "folder.gpl")},
        {"other extension", folder.write("a.act", "GIMP Palette\n"), "Palette format not supported: " + quoted(folder / "a.act")},
        {"empty first line", folder.write("b.gpl", "\nGIMP Palette\n"), "Palette format not supported"},
        {"empty file", folder.write("c.gpl", ""), "Palette format not supported"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(paletteFailureOf(row.path), row.message);
    }
}

TEST(PaletteImportTest, AnUnreadableFileIsAnErrorNotAnEmptyPalette) {
    ScratchFolder folder("palette-unreadable");
    const auto path = folder.write("locked.gpl", "GIMP Palette\n1 2 3\n");
    chmod(path.c_str(), 0);
    EXPECT_TRUE(emberlume::test::passesWithoutPrivileges([&] {
        return paletteFailureOf(path) == "Palette file cannot be read: \"" + path.string() + "\" (Failed to read file)";
    }));
}

TEST(PaletteImportTest, ANamedPipeIsNoPaletteFile) {
    ScratchFolder folder("palette-fifo");
    const auto path = folder / "pipe.gpl";
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    EXPECT_EQ(paletteFailureOf(path), "Palette file not found: \"" + path.string() + "\"");
}

TEST(PaletteTest, EditingOperations) {
    Palette palette;
    palette.name("Warm");
    palette += rgb(1, 0, 0);
    palette.addColor(rgb(2, 0, 0));
    palette += rgb(3, 0, 0);
    palette -= 5;
    EXPECT_EQ(palette.colors().size(), 3u);
    palette.removeColor(3);
    EXPECT_EQ(palette.colors().size(), 3u);
    palette -= 0;
    EXPECT_EQ(palette.colors(), (std::vector<glm::dvec4>{rgb(2, 0, 0), rgb(3, 0, 0)}));

    Palette other;
    other.name("Other");
    other += rgb(9, 9, 9);
    palette += other;
    palette.addPalette(other);
    EXPECT_EQ(palette.colors(), (std::vector<glm::dvec4>{rgb(2, 0, 0), rgb(3, 0, 0), rgb(9, 9, 9), rgb(9, 9, 9)}));
    EXPECT_EQ(palette.name(), "Warm");
    EXPECT_EQ(std::vector<std::string>(paletteFileTypes.begin(), paletteFileTypes.end()),
              (std::vector<std::string>{".gpl", ".pal", ".txt"}));
}

}
}
