/*
 * Feeds small .fga texts to the vector field loader and checks both what it accepts and how it
 * refuses. The texts are written to a scratch folder, since the loader takes a path. The first
 * test compares size, cells and number of warnings, the second the exact exception type and
 * message, and the last the handling of the file extension. Together the tables fix where lenient
 * reading ends and an error begins.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "editor/assets/VectorFieldImport.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor::assets {
namespace {

using emberlume::test::ScratchFolder;

TEST(VectorFieldImportTest, ReadsCellsXFastest) {
    ScratchFolder folder("vector-field");
    struct Row {
        const char* name;
        std::string text;
        std::size_t width, height, depth;
        std::vector<glm::dvec3> cells;
        // The number of warnings, not their text. Only the two rows whose cell data stops early
        // expect one.
        std::size_t warnings;
    };
    // Numbers are read up to the first character that does not fit: "12abc" gives 12, and "0x5"
    // gives 0 because hexadecimal is not recognised. Values after the third on a line are dropped,
    // so "4,5,6,7,8" is the cell 4, 5, 6.
    const Row rows[] = {
        {"trailing commas", "2,1,1\n1,0,0,\n0,1,0,\n", 2, 1, 1, {{1, 0, 0}, {0, 1, 0}}, 0},
        {"y after x", "1, 2, 1\n 1.5 ,2e1, -3\n4,5,6,7,8\n", 1, 2, 1, {{1.5, 20, -3}, {4, 5, 6}}, 0},
        {"trailing letters are ignored", "1,1,1abc\n12abc,0x5,3\n", 1, 1, 1, {{12, 0, 3}}, 0},
        {"no cells", "0,5,5\nnot read\n", 0, 5, 5, {}, 0},
        {"lines after the last cell are not read", "1,1,1\n1,2,3\ngarbage\n", 1, 1, 1, {{1, 2, 3}}, 0},
        {"unterminated last line leaves zeros", "3,1,1\n1,1,1\n2,2,2", 3, 1, 1, {{1, 1, 1}, {2, 2, 2}, {0, 0, 0}}, 1},
        {"a size line alone within the cells that may be missing", "4,4,4", 4, 4, 4,
         std::vector<glm::dvec3>(64, glm::dvec3(0.0)), 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Created anew for each row, so the count below belongs to that row alone.
        VectorFieldImportWarnings warnings;
        const auto field = loadVectorField(folder.write("field.fga", row.text), &warnings);
        EXPECT_EQ(field.name(), "unknown");
        EXPECT_EQ(field.field().width(), row.width);
        EXPECT_EQ(field.field().height(), row.height);
        EXPECT_EQ(field.field().depth(), row.depth);
        EXPECT_EQ(field.field().cells(), row.cells);
        EXPECT_EQ(warnings.size(), row.warnings);
    }
}

TEST(VectorFieldImportTest, RefusesWhatItCannotRead) {
    ScratchFolder folder("vector-field-refusals");
    // A directory with the right extension must be refused like a missing file, so the extension
    // alone is not enough.
    std::filesystem::create_directories(folder / "dir.fga");
    struct Row {
        const char* name;
        std::filesystem::path path;
        // A reference, because type_info cannot be copied. The objects that typeid yields live
        // until the program ends.
        const std::type_info& type;
        std::string message;
    };
    // 4294967296 is 2^32, so its square wraps to 0 in 64 bits and an unchecked product would look
    // like an empty field. 256 x 256 x 256 is exactly the limit of 16777216 and fails only on the
    // file size: 65536 cells are granted, plus one for each six bytes, so 12 bytes allow 65538.
    // Row g differs from the accepted short file by its final line feed, which turns the missing
    // cell into an error.
    const Row rows[] = {
        {"missing", folder / "missing.fga", typeid(std::runtime_error),
         "Vector field file not found: \"" + (folder / "missing.fga").generic_string() + "\""},
        {"directory", folder / "dir.fga", typeid(std::runtime_error),
         "Vector field file not found: \"" + (folder / "dir.fga").generic_string() + "\""},
        {"text extension", folder.write("a.txt", "1,1,1\n0,0,0\n"), typeid(std::runtime_error),
         "Vector field file type not supported: \"" + (folder / "a.txt").generic_string() + "\""},
        {"missing size", folder.write("b.fga", "1,1\n"), typeid(std::invalid_argument), "stoul"},
        {"size without number", folder.write("c.fga", "x,1,1\n"), typeid(std::invalid_argument), "stoul"},
        {"size too large for 64 bits", folder.write("d.fga", "99999999999999999999,1,1\n"), typeid(std::out_of_range), "stoul"},
        {"product over 64 bits", folder.write("e.fga", "4294967296,4294967296,2\n"), typeid(std::out_of_range),
         "Vector field of 4294967296 x 4294967296 x 2 cells exceeds the limit of 16777216 cells"},
        {"product over the cell limit", folder.write("f.fga", "1024,1024,17\n"), typeid(std::out_of_range),
         "Vector field of 1024 x 1024 x 17 cells exceeds the limit of 16777216 cells"},
        {"too few lines with a final line feed", folder.write("g.fga", "2,1,1\n1,2,3\n"), typeid(std::invalid_argument), "stod"},
        {"missing component", folder.write("h.fga", "1,1,1\n1,2\n"), typeid(std::invalid_argument), "stod"},
        {"component out of range", folder.write("i.fga", "1,1,1\n1e999,0,0\n"), typeid(std::out_of_range), "stod"},
        {"not a number", folder.write("j.fga", "1,1,1\nnan,0,0\n"), typeid(std::out_of_range), "stod"},
        // Each cell line takes at least six bytes: a size beyond what the rest of the file can
        // hold is refused before the grid is allocated.
        {"a size line alone", folder.write("k.fga", "256,256,256"), typeid(std::out_of_range),
         "Vector field of 256 x 256 x 256 cells exceeds the 65536 cells that the 0 bytes of its cell lines can hold"},
        {"a size line with a few cells", folder.write("l.fga", "300,300,1\n1,2,3\n4,5,6\n"), typeid(std::out_of_range),
         "Vector field of 300 x 300 x 1 cells exceeds the 65538 cells that the 12 bytes of its cell lines can hold"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            loadVectorField(row.path);
            ADD_FAILURE() << "no failure";
        } catch (const std::exception& error) {
            // typeid on the reference gives the type that was thrown, so a class derived from the
            // expected one does not match.
            EXPECT_EQ(typeid(error), row.type);
            // The bare "stoul" and "stod" are the texts of libstdc++; another standard library may
            // word them differently. std::stod itself accepts "nan", so the loader has to refuse
            // that value on its own.
            EXPECT_EQ(std::string(error.what()), row.message);
        }
    }
}

TEST(VectorFieldImportTest, ExtensionCaseDoesNotMatter) {
    ScratchFolder folder("vector-field-case");
    EXPECT_EQ(loadVectorField(folder.write("WIND.FGA", "1,1,1\n1,2,3\n")).field().cells().size(), 1u);
    // Only the lower case form is listed, so the upper case name above is accepted by ignoring
    // case, not by a second entry.
    EXPECT_EQ(std::vector<std::string>(supportedVectorFieldImportTypes.begin(), supportedVectorFieldImportTypes.end()),
              std::vector<std::string>{".fga"});
}

}
}
