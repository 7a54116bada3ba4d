#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "editor/assets/EffectAssetImport.h"
#include "editor/assets/EffectFileIo.h"
#include "editor/assets/MaterialImport.h"
#include "editor/assets/MeshImport.h"
#include "editor/assets/PaletteImport.h"
#include "editor/assets/VectorFieldImport.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor::assets {
namespace {

using emberlume::test::ScratchFolder;

// A pipe without a writer would make an ordinary open wait forever, and a device may never
// end: each reader of files that the user picks refuses them at once with its own message.
TEST(OutsideFileReadsTest, PipesAndDevicesAreRefusedWithoutWaiting) {
    ScratchFolder folder("outside-reads");
    struct Row {
        const char* name;
        std::string fileName;
        std::function<void(const std::filesystem::path&)> read;
        // The message for the path; the effect file reader appends the system's reason, so
        // only its start is fixed.
        std::function<std::string(const std::string&)> message;
        bool wholeMessage;
    };
    const Row rows[] = {
        {"effect file", "pipe.emfx", [](const auto& path) { readEffectFileText(path); },
         [](const std::string& path) { return "Failed to read file \"" + path + "\": "; }, false},
        {"effect file through the fall-back",
         "pipe2.emfx",
         [](const auto& path) {
             std::vector<std::string> warnings;
             loadEffectAsset(path, warnings);
         },
         [](const std::string& path) { return "Failed to read file \"" + path + "\": "; }, false},
        {"material", "pipe.emmt", [](const auto& path) { MaterialImportWarnings warnings; loadMaterial(path, warnings); },
         [](const std::string& path) { return "Material file not found: \"" + path + "\""; }, true},
        {"OBJ mesh", "pipe.obj", [](const auto& path) { loadMeshOBJ(path); },
         [](const std::string&) { return std::string("Failed to read file"); }, true},
        {"PLY mesh", "pipe.ply", [](const auto& path) { loadMeshPLY(path); },
         [](const std::string& path) { return "Could not open file: \"" + path + "\""; }, true},
        {"vector field", "pipe.fga", [](const auto& path) { loadVectorFieldFGA(path); },
         [](const std::string& path) { return "Error while loading vector field file: \"" + path + "\""; }, true},
        {"palette", "pipe.gpl", [](const auto& path) { std::vector<std::string> warnings; loadPalette(path, warnings); },
         [](const std::string& path) { return "Palette file not found: \"" + path + "\""; }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto pipe = folder / row.fileName;
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        for (const auto& path : {pipe, std::filesystem::path("/dev/zero")}) {
            SCOPED_TRACE(path.string());
            const std::string expected = row.message(path.string());
            try {
                row.read(path);
                ADD_FAILURE() << "read " << path;
            } catch (const std::runtime_error& error) {
                if (row.wholeMessage) {
                    EXPECT_EQ(std::string(error.what()), expected);
                } else {
                    EXPECT_EQ(std::string(error.what()).rfind(expected, 0), 0u) << error.what();
                }
            }
        }
    }
}

}
}
