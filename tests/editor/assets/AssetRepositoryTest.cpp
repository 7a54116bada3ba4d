/*
 * Checks how an AssetRepository finds files in a folder, loads them through the function it was
 * given and turns failures into warnings. Each test builds a scratch folder, runs discover or load
 * on it and looks at the assets and, after a load, often the warnings too. Discovery returns paths
 * and leaves the repository empty, while load fills both lists. Directory listings have no fixed
 * order, so names and warnings are sorted before they are compared.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/assets/AssetRepository.h"
#include "editor/assets/MaterialImport.h"
#include "editor/assets/PaletteImport.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/UnprivilegedCheck.h"
#include "tests/support/TestDataFiles.h"

namespace lumeditor::assets {
namespace {

using emberlume::test::ScratchFolder;

std::vector<std::string> fileNames(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::string> names;
    for (const auto& path : paths) {
        names.push_back(path.filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The extension list decides which files are tried, and the loader then decides which of those are
// palettes.
AssetRepository<Palette> paletteRepository() {
    return AssetRepository<Palette>([](const std::filesystem::path& path, std::vector<std::string>& warnings) { return loadPalette(path, warnings); },
                                    paletteFileTypes);
}

TEST(AssetRepositoryTest, DiscoversAcceptedExtensionsInAnyCase) {
    ScratchFolder folder("repository-discover");
    folder.write("Upper.GPL", "GIMP Palette\n1 2 3\n");
    folder.write("jasc.pal", "JASC-PAL\n0100\n1\n4 5 6\n");
    folder.write("notes.md", "text");
    // The content is a palette header, so leaving this file out shows that discovery goes by the
    // extension.
    folder.write("noextension", "GIMP Palette\n");
    folder.write("deeper/inner.gpl", "GIMP Palette\n");
    auto repository = paletteRepository();
    EXPECT_EQ(fileNames(repository.discover(folder.path())), (std::vector<std::string>{"Upper.GPL", "jasc.pal"}));
    EXPECT_TRUE(repository.assets().empty());
}

TEST(AssetRepositoryTest, BrokenFilesAreWarnedAboutAndLeftOut) {
    ScratchFolder folder("repository-load");
    folder.write("good.gpl", "GIMP Palette\n1 2 3\n");
    folder.write("broken.gpl", "not a palette\n");
    // A directory with an accepted extension passes discovery and reaches the loader, which
    // reports it as a file not found.
    std::filesystem::create_directories(folder / "folder.txt");
    auto repository = paletteRepository();
    repository.load(folder.path());
    ASSERT_EQ(repository.assets().size(), 1u);
    EXPECT_EQ(repository.assets()[0].first, folder / "good.gpl");
    EXPECT_EQ(repository.assets()[0].second.colors().size(), 1u);
    std::vector<std::string> warnings = repository.warnings();
    std::sort(warnings.begin(), warnings.end());
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "Failed to load asset from \"" + (folder / "broken.gpl").generic_string() +
                                "\": Palette format not supported",
                            "Failed to load asset from \"" + (folder / "folder.txt").generic_string() +
                                "\": Palette file not found: \"" + (folder / "folder.txt").string() + "\"",
                        }));

    // Loading again keeps what is already held: the one good palette is added a second time,
    // giving 1 + 1 = 2 entries.
    repository.load(folder.path());
    EXPECT_EQ(repository.assets().size(), 2u);
}

TEST(AssetRepositoryTest, MissingFoldersGiveNothingAndNoWarning) {
    ScratchFolder folder("repository-missing");
    const auto file = folder.write("file.emmt", "{}");
    AssetRepository<emberlume::MaterialAsset> materials(
        [](const std::filesystem::path& path, std::vector<std::string>& warnings) { return loadMaterial(path, warnings); }, {".emmt"});
    materials.load(folder / "missing");
    // The path of a file given as the folder counts as a missing folder, even though the file has
    // the accepted extension.
    materials.load(file);
    EXPECT_TRUE(materials.assets().empty());
    EXPECT_TRUE(materials.warnings().empty());
}

TEST(AssetRepositoryTest, AFolderThatCannotBeListedIsAWarning) {
    ScratchFolder folder("repository-locked");
    folder.write("locked/a.gpl", "GIMP Palette\n");
    chmod((folder / "locked").c_str(), 0);
    // Root can list a folder whatever its mode, so the check has to run without privileges to see
    // the failure.
    EXPECT_TRUE(emberlume::test::passesWithoutPrivileges([&] {
        auto repository = paletteRepository();
        repository.load(folder / "locked");
        return repository.assets().empty() && repository.warnings().size() == 1 &&
               repository.warnings()[0].rfind("Failed to list asset folder", 0) == 0;
    }));
    // Without its permissions back, an ordinary user could not list the folder to empty it
    // afterwards.
    chmod((folder / "locked").c_str(), 0755);
}

}
}
