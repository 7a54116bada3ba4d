/*
 * Checks which preset files a repository collects from a folder tree and how it groups and orders
 * them. A discovery files the presets under the name of their subfolder, with "." for those
 * directly in the root, and adds to what earlier calls found until clear() is called. A path that
 * is missing or no folder is silently empty, whereas a folder that exists but cannot be listed
 * leaves a warning.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/assets/EffectPresetPathRepository.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/UnprivilegedCheck.h"

namespace lumeditor::assets {
namespace {

using emberlume::test::ScratchFolder;

// Keeps the repository's order, so callers check sorting too. An unknown category and an empty one
// both give an empty list.
std::vector<std::string> namesIn(const EffectPresetPathRepository& repository, const std::string& category) {
    std::vector<std::string> names;
    const auto found = repository.presetPaths().find(category);
    if (found != repository.presetPaths().end()) {
        for (const auto& path : found->second) {
            names.push_back(path.filename().string());
        }
    }
    return names;
}

// A name without a tag suits both dimensions, and so does one with both tags. Tags and extension
// are case-sensitive: fire2d.emfx counts as untagged, and Fire.EMFX is left out. The latter lies
// beside Fire.emfx, so the test needs a file system that tells the two apart.
TEST(EffectPresetPathRepositoryTest, DimensionTagsChooseThePresets) {
    ScratchFolder folder("presets-tags");
    for (const char* name : {"Weather/Fire.emfx", "Weather/Smoke2D.emfx", "Weather/Rain3D.emfx", "Weather/Mix2D3D.emfx",
                             "Weather/fire2d.emfx", "Weather/Fire.EMFX", "Weather/Readme", "Loose.emfx",
                             "Weather/Deeper/Hidden.emfx", "Zeta/Zeta.emfx", "Zeta/alpha.emfx"}) {
        folder.write(name, "{}");
    }
    struct Row {
        const char* name;
        bool want2d;
        bool want3d;
        std::vector<std::string> weather;
    };
    // The lists are in byte order, where capitals come before small letters: Smoke2D.emfx stands
    // before fire2d.emfx.
    const Row rows[] = {
        {"2D only", true, false, {"Fire.emfx", "Mix2D3D.emfx", "Smoke2D.emfx", "fire2d.emfx"}},
        {"3D only", false, true, {"Fire.emfx", "Mix2D3D.emfx", "Rain3D.emfx", "fire2d.emfx"}},
        {"both", true, true, {"Fire.emfx", "Mix2D3D.emfx", "Rain3D.emfx", "Smoke2D.emfx", "fire2d.emfx"}},
        {"neither", false, false, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new repository for each row, because discover() would add to the presets of the row
        // before.
        EffectPresetPathRepository repository;
        repository.discover(folder.path(), row.want2d, row.want3d);
        EXPECT_EQ(namesIn(repository, "Weather"), row.weather);
        // With neither dimension wanted nothing is found, and the at("Weather").front() below
        // would have no entry to return.
        if (row.want2d || row.want3d) {
            EXPECT_EQ(namesIn(repository, "."), std::vector<std::string>{"Loose.emfx"});
            EXPECT_EQ(namesIn(repository, "Zeta"), (std::vector<std::string>{"Zeta.emfx", "alpha.emfx"}));
            EXPECT_EQ(repository.presetPaths().at("Weather").front(), folder / "Weather" / "Fire.emfx");
        }
        // Only one level of subfolders is searched: Hidden.emfx shows up neither under its own
        // folder nor in the Weather list above.
        EXPECT_EQ(repository.presetPaths().count("Deeper"), 0u);
        EXPECT_TRUE(repository.warnings().empty());
    }
}

TEST(EffectPresetPathRepositoryTest, RepeatedDiscoveryAddsCopiesSideBySide) {
    ScratchFolder folder("presets-twice");
    folder.write("Fx/B.emfx", "{}");
    folder.write("Fx/A.emfx", "{}");
    EffectPresetPathRepository repository;
    repository.discover(folder.path(), true, true);
    repository.discover(folder.path(), true, true);
    // The copies of both runs are sorted together and not appended as A, B, A, B. B.emfx was
    // written first, so the order does not come from creation either.
    EXPECT_EQ(namesIn(repository, "Fx"), (std::vector<std::string>{"A.emfx", "A.emfx", "B.emfx", "B.emfx"}));
    repository.clear();
    EXPECT_TRUE(repository.presetPaths().empty());
}

TEST(EffectPresetPathRepositoryTest, MissingFolderOrFileGivesNothing) {
    ScratchFolder folder("presets-missing");
    const auto file = folder.write("file.emfx", "{}");
    EffectPresetPathRepository repository;
    // Both calls share one repository, so the checks below cover them together.
    repository.discover(folder / "missing", true, true);
    repository.discover(file, true, true);
    EXPECT_TRUE(repository.presetPaths().empty());
    EXPECT_TRUE(repository.warnings().empty());
}

TEST(EffectPresetPathRepositoryTest, AFolderThatCannotBeListedIsAWarning) {
    ScratchFolder folder("presets-locked");
    folder.write("locked/Fx/A.emfx", "{}");
    chmod((folder / "locked").c_str(), 0);
    // Root could list the folder in spite of mode 0, so the discovery has to run without
    // privileges.
    EXPECT_TRUE(emberlume::test::passesWithoutPrivileges([&] {
        EffectPresetPathRepository repository;
        repository.discover(folder / "locked", true, true);
        return repository.presetPaths().empty() && repository.warnings().size() == 1;
    }));
    // Gives the access back, so that a user bound by permissions can list and remove the tree
    // afterwards.
    chmod((folder / "locked").c_str(), 0755);
}

}
}
