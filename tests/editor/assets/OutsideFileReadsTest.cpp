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
#include "support/ScratchFolder.h"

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
        std::string messageStart;
    };
    const Row rows[] = {
        {"effect file", "pipe.emfx", [](const auto& path) { readEffectFileText(path); }, "Failed to read file \""},
        {"effect file through the fall-back",
         "pipe2.emfx",
         [](const auto& path) {
             std::vector<std::string> warnings;
             loadEffectAsset(path, warnings);
         },
         "Failed to read file \""},
        {"material", "pipe.emmt", [](const auto& path) { MaterialImportWarnings warnings; loadMaterial(path, warnings); }, ""},
        {"OBJ mesh", "pipe.obj", [](const auto& path) { loadMeshOBJ(path); }, "Failed to read file"},
        {"PLY mesh", "pipe.ply", [](const auto& path) { loadMeshPLY(path); }, "Could not open file: \""},
        {"vector field", "pipe.fga", [](const auto& path) { loadVectorFieldFGA(path); },
         "Error while loading vector field file: \""},
        {"palette", "pipe.gpl", [](const auto& path) { std::vector<std::string> warnings; loadPalette(path, warnings); }, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto pipe = folder / row.fileName;
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        for (const auto& path : {pipe, std::filesystem::path("/dev/zero")}) {
            try {
                row.read(path);
                ADD_FAILURE() << "read " << path;
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(std::string(error.what()).rfind(row.messageStart, 0), 0u) << error.what();
            }
        }
    }
}

}
}
