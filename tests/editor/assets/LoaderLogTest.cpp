/*
 * Checks which log lines the loaders of meshes, vector fields, effects and presets cause, and at
 * which level. A capture created before the call collects the lines, each as level, bar and text.
 * Loaders write debug lines themselves but hand their warnings back, through an argument or a
 * repository, and a caller such as loadEffectAssetLoggingWarnings or logWarnings turns them into
 * log lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/assets/EffectAssetImport.h"
#include "editor/assets/MeshImport.h"
#include "editor/assets/PresetRepositories.h"
#include "editor/assets/VectorFieldImport.h"
#include "editor/log/LogWarnings.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestDataFiles.h"

namespace lumeditor::assets {
namespace {

using emberlume::test::DefaultLogCapture;
using emberlume::test::ScratchFolder;

// What loaders notice goes to the editor's log: their progress at debug level, by themselves;
// what they return as warnings, by their callers at warning level.
TEST(LoaderLogTest, LoadersLogTheirProgressAtDebugLevel) {
    ScratchFolder folder("loader-log");
    struct Row {
        const char* name;
        std::function<void()> load;
        std::vector<std::string> lines;
    };
    // The three corners share one texture coordinate and have no normal; the log counts the
    // entries of the file, so it reports 3 vertices, 0 normals and 1 texture coordinate.
    const auto obj = folder.write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\n");
    const auto ply = folder.write("tri.ply", "ply\nformat ascii 1.0\ncomment made by hand\nobj_info one triangle\n"
                                             "element vertex 3\nproperty float x\nproperty float y\n"
                                             "property float z\nelement face 1\n"
                                             "property list uchar int vertex_indices\nend_header\n"
                                             "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    // Normals and texture coordinates as "s" and "t", in the little-endian binary layout.
    std::string binaryPly = "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
                            "property float y\nproperty float z\nproperty double nx\nproperty double ny\n"
                            "property double nz\nproperty float s\nproperty float t\nelement face 1\n"
                            "property list uint8 uint16 vertex_indices\nend_header\n";
    // Three vertices of three floats, three doubles and two floats: 3 * (12 + 24 + 8) = 132 zero
    // bytes.
    binaryPly.append(3 * (3 * 4 + 3 * 8 + 2 * 4), '\0');
    // One count byte of 3 and the indices 0, 1, 2 in two bytes each, low byte first, make 7 bytes.
    // The length is passed because a string built from the bare literal would end at its first
    // zero byte.
    binaryPly += std::string("\x03\x00\x00\x01\x00\x02\x00", 7);
    const auto shadedPly = folder.write("shaded.ply", binaryPly);
    const auto smallField = folder.write("small.fga", "1,1,1\n1,2,3\n");
    const std::vector<std::string> objLines = {"debug|Loading mesh \"" + obj.generic_string() + "\"...",
                                               "debug|Processing 3 vertices, 0 normals and 1 texture coordinates...",
                                               "debug|Processing shape 1 of 1 with 1 faces..."};
    // The header is logged in file order. For a list property, list_type names the type of the
    // count and type that of the entries; a plain property shows a dash.
    const std::vector<std::string> plyLines = {"debug|Loading mesh \"" + ply.generic_string() + "\"...",
                                               "debug|Reading ascii ply file...",
                                               "debug|PLY file comment: \"made by hand\"",
                                               "debug|PLY file info: \"one triangle\"",
                                               "debug|PLY element \"vertex\" (size=3)",
                                               "debug|PLY property \"x\" (type=float, list_type=-)",
                                               "debug|PLY property \"y\" (type=float, list_type=-)",
                                               "debug|PLY property \"z\" (type=float, list_type=-)",
                                               "debug|PLY element \"face\" (size=1)",
                                               "debug|PLY property \"vertex_indices\" (type=int, list_type=uchar)",
                                               "debug|Mesh contains no normal data",
                                               "debug|Mesh contains no texture coordinate data",
                                               "debug|Processing 1 faces...",
                                               "debug|Processing 3 vertices..."};
    // Takes the list by value, so the shared base lists stay as they are for the other rows.
    // Generated normals are logged last, after the vertices.
    auto plus = [](std::vector<std::string> lines, const std::string& line) {
        lines.push_back(line);
        return lines;
    };
    // The lambdas hold references to the paths above and run later, in the loop. In the binary row
    // the header's uint8 and uint16 are logged as uchar and ushort.
    const Row rows[] = {
        {"OBJ mesh", [&] { loadMesh(obj, MeshNormalsAutoGeneration::none, false); }, objLines},
        {"OBJ mesh with smooth normals", [&] { loadMesh(obj, MeshNormalsAutoGeneration::smooth, false); },
         plus(objLines, "debug|Computing smooth mesh normals...")},
        {"PLY mesh", [&] { loadMesh(ply, MeshNormalsAutoGeneration::none, false); }, plyLines},
        {"PLY mesh with flat normals", [&] { loadMesh(ply, MeshNormalsAutoGeneration::flat, false); },
         plus(plyLines, "debug|Computing flat mesh normals...")},
        // Normals in the file: none are computed, whatever the mode asks.
        {"binary PLY mesh with normals and texture coordinates",
         [&] { loadMesh(shadedPly, MeshNormalsAutoGeneration::smooth, false); },
         {"debug|Loading mesh \"" + shadedPly.generic_string() + "\"...", "debug|Reading binary ply file...",
          "debug|PLY element \"vertex\" (size=3)", "debug|PLY property \"x\" (type=float, list_type=-)",
          "debug|PLY property \"y\" (type=float, list_type=-)", "debug|PLY property \"z\" (type=float, list_type=-)",
          "debug|PLY property \"nx\" (type=double, list_type=-)",
          "debug|PLY property \"ny\" (type=double, list_type=-)",
          "debug|PLY property \"nz\" (type=double, list_type=-)",
          "debug|PLY property \"s\" (type=float, list_type=-)", "debug|PLY property \"t\" (type=float, list_type=-)",
          "debug|PLY element \"face\" (size=1)",
          "debug|PLY property \"vertex_indices\" (type=ushort, list_type=uchar)", "debug|Processing 1 faces...",
          "debug|Processing 3 vertices...", "debug|Processing 3 normals...",
          "debug|Processing 3 texture coordinates..."}},
        {"vector field", [&] { loadVectorField(smallField); },
         {"debug|Reading vector field data with dimension 1x1x1"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new capture for each row keeps the lines of one load apart from those of the row
        // before. The whole list is compared, so an extra line or another order fails.
        DefaultLogCapture capture;
        row.load();
        EXPECT_EQ(capture.lines(), row.lines);
    }
}

TEST(LoaderLogTest, TheObjParsersWarningTextIsReturnedForTheCallerToLog) {
    ScratchFolder folder("loader-log-obj");
    // Materials are never read, so a material that a face uses is one the parser warns about.
    const auto path = folder.write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n");
    // Filled by the loader when passed as the last argument. The load still succeeds, so the text
    // lands in the warnings, with the parser's own line break at its end.
    MeshImportMessages messages;
    loadMesh(path, MeshNormalsAutoGeneration::none, false, &messages);
    EXPECT_TRUE(messages.errors.empty());
    EXPECT_EQ(messages.warnings, std::vector<std::string>{"material [ 'red' ] not found in .mtl\n"});
}

TEST(LoaderLogTest, EffectFilesReadThroughTheLoggingLoaderLogEachFallBack) {
    test::loadEffectCatalogues();
    // The current reader fails first and names 1.7 as the next layout, then the 1.7 reader fails
    // and names 1.6, which reads the file. Two failed attempts make two warnings, in that order.
    DefaultLogCapture capture;
    loadEffectAssetLoggingWarnings(emberlume::test::testDataPath("legacy/effect_1p6_scene.emfx"));
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    // rfind with position 0 tests the start of the line alone. The cause in parentheses is left
    // open, since it is the failed reader's text.
    EXPECT_EQ(lines[0].rfind("warning|Failed to deserialize project (", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("parsing as project file of Emberlume 1.7"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("warning|Failed to deserialize project (", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("parsing as project file of Emberlume 1.6..."), std::string::npos) << lines[1];

    // A file that none of the layouts reads still leaves the trace of the layouts tried.
    ScratchFolder folder("loader-log-effect");
    // The lines above were copied out before this second capture starts. The failure of the last
    // reader reaches the caller as the exception, so three failed readers leave two warnings.
    DefaultLogCapture failedCapture;
    EXPECT_ANY_THROW(loadEffectAssetLoggingWarnings(folder.write("broken.emfx", "not json")));
    EXPECT_EQ(failedCapture.lines().size(), 2u);
}

// The owner of the preset repositories (the user interface root) logs their warnings: the
// loaders' own as well as the failures.
TEST(LoaderLogTest, PresetRepositoriesCollectTheirLoadersWarningsForTheOwnerToLog) {
    ScratchFolder folder("loader-log-repositories");
    // 70 colours are 8 more than the 62 a palette keeps; the file still loads, cut to that size.
    std::string manyColors = "GIMP Palette\n";
    for (int i = 0; i < 70; ++i) {
        manyColors += std::to_string(i) + " 0 0\n";
    }
    folder.write("palettes/many.gpl", manyColors);
    // A file that cannot be read costs the repository just that asset: the other palette is still
    // there, and the failure becomes a warning.
    folder.write("palettes/broken.gpl", "not a palette\n");
    folder.write("materials/old.emmt", R"({"version": 8, "material": {"name": "Old"}})");

    auto palettes = makePaletteRepository();
    palettes.load(folder / "palettes");
    auto materials = makeMaterialRepository();
    materials.load(folder / "materials");
    ASSERT_EQ(palettes.assets().size(), 1u);
    EXPECT_EQ(palettes.assets()[0].second.colors().size(), Palette::maxColors);
    ASSERT_EQ(materials.assets().size(), 1u);

    // Started after the loading, so it holds what the two logWarnings calls write.
    DefaultLogCapture capture;
    log::logWarnings(palettes.warnings());
    log::logWarnings(materials.warnings());
    auto lines = capture.lines();
    // The order in which a folder lists its files is not fixed, so the lines are sorted before the
    // comparison; the expected ones are written in sorted order.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "warning|Failed to deserialize material asset (Unsupported material asset version 8), "
                         "parsing as material asset of Emberlume 1.7",
                         "warning|Failed to load asset from \"" + (folder / "palettes/broken.gpl").generic_string() +
                             "\": Palette format not supported",
                         "warning|Palette \"" + (folder / "palettes/many.gpl").string() +
                             "\" holds 70 colours, only the first 62 are kept",
                     }));
}

}
}
