/*
 * Checks how resource ids are hashed and how EffectProject loads, names and cleans up its
 * resources. The hash tests compare with known answers and with the bits that import options flip.
 * The loading tests read files from the test data or a scratch folder, and a LogRecorder captures
 * messages where a skipped load, a warning or a removal has to be reported. Clean-up and unique
 * ids run on a small asset built in code, where it matters whether a resource is merely stored or
 * also referred to.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "editor/assets/ImageImport.h"
#include "editor/project/EffectProject.h"
#include "editor/project/ProjectLog.h"
#include "editor/project/ResourceHash.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestDataFiles.h"
#include "tests/editor/project/EditorDataFolder.h"

namespace lumeditor::project {
namespace {

using assets::MeshNormalsAutoGeneration;
using assets::ResourceHash;
using test::editorData;

// Keeps the project's log lines while it lives.
class LogRecorder {
public:
    // The sink keeps a pointer to this object, so a recorder must stay where it was created.
    LogRecorder() {
        projectLogSink([this](ProjectLogLevel level, const std::string& message) { lines.emplace_back(level, message); });
    }
    // Detaches the sink, since a later message would otherwise be written to a destroyed object.
    // It sets null rather than an earlier sink, so recorders should not be nested.
    ~LogRecorder() { projectLogSink(nullptr); }

    bool contains(ProjectLogLevel level, const std::string& message) const {
        for (const auto& line : lines) {
            if (line.first == level && line.second == message) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::pair<ProjectLogLevel, std::string>> lines;
};

// Takes two digits per byte, so "00ff" gives two bytes, the first of them zero. An odd last digit
// is ignored, and empty input gives an empty string.
std::string hexDecoded(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::string imageIdOf(const std::filesystem::path& path) {
    return path.filename().string() + std::to_string(ResourceHash(path, false)());
}

EffectProject projectIn(const std::filesystem::path& directory) {
    EffectProject project;
    project.applicationDirectory(directory);
    return project;
}

// The answers come from tests/data/hash/murmurhash64a.py, an implementation of its own.
TEST(ResourceHashTest, MatchesTheKnownAnswersOfAnIndependentImplementation) {
    std::istringstream cases(emberlume::test::readTestDataFile("hash/murmurhash64a_cases.txt"));
    std::string line;
    int count = 0;
    while (std::getline(cases, line)) {
        std::istringstream fields(line);
        std::string seed;
        std::string hex;
        std::string expected;
        // A line holds the seed in hex, the input bytes in hex and the expected hash in decimal,
        // separated by tabs.
        std::getline(fields, seed, '\t');
        std::getline(fields, hex, '\t');
        std::getline(fields, expected, '\t');
        SCOPED_TRACE(seed + " " + hex);
        auto bytes = hexDecoded(hex);
        EXPECT_EQ(assets::murmurHash64A(bytes, std::stoull(seed, nullptr, 16)), std::stoull(expected));
        // Rows with the class's own seed also check ResourceHash. The raw bytes serve as a path,
        // which POSIX systems store unchanged.
        if (std::stoull(seed, nullptr, 16) == ResourceHash::seed) {
            EXPECT_EQ(ResourceHash(std::filesystem::path(bytes))(), std::stoull(expected));
        }
        ++count;
    }
    // A shortened case file would otherwise pass with fewer checks.
    EXPECT_EQ(count, 24);
}

// Options are XORed into the lowest three bits of the path hash: sRGB or flat normals flip 1,
// smooth normals 2, reversal 4. Smooth and reversed together flip 2 + 4 = 6, flat and reversed 1 +
// 4 = 5. Without options the plain path hash remains.
TEST(ResourceHashTest, ImportOptionsChangeOnlyTheLowBitsOfThePathHash) {
    const std::filesystem::path path = "/opt/emberlume/sprites/basic_01.png";
    const std::uint64_t h = ResourceHash(path)();
    struct Case {
        std::string name;
        std::uint64_t hash;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"linear image", ResourceHash(path, false)(), h},
        {"sRGB image", ResourceHash(path, true)(), h ^ 1},
        {"mesh without options", ResourceHash(path, MeshNormalsAutoGeneration::none, false)(), h},
        {"flat normals", ResourceHash(path, MeshNormalsAutoGeneration::flat, false)(), h ^ 1},
        {"smooth normals", ResourceHash(path, MeshNormalsAutoGeneration::smooth, false)(), h ^ 2},
        {"reversed", ResourceHash(path, MeshNormalsAutoGeneration::none, true)(), h ^ 4},
        {"smooth and reversed", ResourceHash(path, MeshNormalsAutoGeneration::smooth, true)(), h ^ 6},
        {"flat and reversed", ResourceHash(path, MeshNormalsAutoGeneration::flat, true)(), h ^ 5},
        {"another folder", ResourceHash("/usr/share/emberlume/sprites/basic_01.png")(), h},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The odd row out: the file name is the same but the folder differs, so the hash must
        // differ too. The whole path counts, not just the name.
        if (row.name == "another folder") {
            EXPECT_NE(row.hash, row.expected);
        } else {
            EXPECT_EQ(row.hash, row.expected);
        }
    }
}

TEST(ProjectResourcesTest, LoadsTheDefaultImagesAndMeshUnderTheirPathIds) {
    LogRecorder log;
    EffectProject project = projectIn(editorData);
    project.loadDefaultResources();
    const auto& resources = project.effectAsset().effect().resources();
    const auto sprite = editorData / "sprites/basic_01.png";
    const auto meshTexture = editorData / "sprites/basic_03.png";
    const auto mesh = editorData / "meshes/cube.obj";
    const auto meshId = "cube.obj" + std::to_string(ResourceHash(mesh, MeshNormalsAutoGeneration::none, false)());

    // basic_01.png is requested more than once, as the "already loaded" message further down
    // shows, but stored once, so two images remain.
    ASSERT_EQ(resources.images().size(), 2u);
    ASSERT_TRUE(resources.images().contains(imageIdOf(sprite)));
    ASSERT_TRUE(resources.images().contains(imageIdOf(meshTexture)));
    ASSERT_EQ(resources.meshes().size(), 1u);
    ASSERT_TRUE(resources.meshes().contains(meshId));
    EXPECT_EQ(resources.meshes().at(meshId).name(), "cube.obj");
    EXPECT_FALSE(resources.meshes().at(meshId).faces().empty());

    const auto& image = resources.images().at(imageIdOf(sprite));
    auto expected = assets::loadImage(sprite, emberlume::ColorSpace::linear, true);
    EXPECT_EQ(image, expected);
    EXPECT_EQ(image.colorSpace(), emberlume::ColorSpace::linear);

    using Level = ProjectLogLevel;
    // Messages name the file relative to the application folder, while the id hashes the full
    // path.
    EXPECT_TRUE(log.contains(Level::debug, "Loading image \"" + imageIdOf(sprite) + "\" from \"sprites/basic_01.png\"..."));
    EXPECT_TRUE(log.contains(Level::debug, "Image \"" + imageIdOf(sprite) + "\" is already loaded"));
    EXPECT_TRUE(log.contains(Level::debug, "Loading mesh \"" + meshId + "\" from \"meshes/cube.obj\"..."));
}

TEST(ProjectResourcesTest, AnExistingResourceIsReplacedOnlyWhenOverwriteIsSet) {
    const auto first = editorData / "sprites/basic_01.png";
    const auto second = editorData / "sprites/basic_03.png";
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep");
        LogRecorder log;
        EffectProject project = projectIn(editorData);
        project.loadImageResource("spark", first, false, false);
        // Uses the same id with another file and colour space. If the old image is kept, the
        // result is the first file as linear; if it is overwritten, the second file as sRGB.
        project.loadImageResource("spark", second, true, overwrite);
        const auto& images = project.effectAsset().effect().resources().images();
        ASSERT_EQ(images.size(), 1u);
        auto expected = overwrite ? assets::loadImage(second, emberlume::ColorSpace::srgb, true)
                                  : assets::loadImage(first, emberlume::ColorSpace::linear, true);
        EXPECT_EQ(images.at("spark"), expected);
        EXPECT_EQ(log.contains(ProjectLogLevel::debug, "Image \"spark\" is already loaded"), !overwrite);
    }
}

// The OBJ parser's texts about a mesh that still loads were once dropped.
TEST(ProjectResourcesTest, TheMeshParsersWarningsReachTheLogAtWarningLevel) {
    emberlume::test::ScratchFolder folder("project-mesh-warnings");
    // Names a material without a material library, which the parser reports as a warning while
    // still producing the triangle.
    const auto path = folder.write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n");
    LogRecorder log;
    EffectProject project = projectIn(folder.path());
    project.loadMeshResource("tri", path, MeshNormalsAutoGeneration::smooth, false, false);
    // One triangle gives 3, because faces holds an entry per corner and not per triangle.
    EXPECT_EQ(project.effectAsset().effect().resources().meshes().at("tri").faces().size(), 3u);
    EXPECT_TRUE(log.contains(ProjectLogLevel::warning, "material [ 'red' ] not found in .mtl\n"));
}

TEST(ProjectResourcesTest, AMissingDefaultFileNamesTheFileAndLoadsNoneOfTheDefaults) {
    struct Case {
        std::string name;
        std::vector<std::string> present;
        std::string missing;
    };
    const Case cases[] = {
        {"no sprite", {"sprites/basic_03.png", "meshes/cube.obj"}, "basic_01.png"},
        {"no mesh texture", {"sprites/basic_01.png", "meshes/cube.obj"}, "basic_03.png"},
        {"no mesh", {"sprites/basic_01.png", "sprites/basic_03.png"}, "cube.obj"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        emberlume::test::ScratchFolder folder("project-defaults");
        for (const auto& file : row.present) {
            std::filesystem::create_directories((folder / file).parent_path());
            std::filesystem::copy_file(editorData / file, folder / file);
        }
        EffectProject project = projectIn(folder.path());
        try {
            project.loadDefaultResources();
            // Records the failure without throwing by default, so the catch below does not take it
            // for the expected error.
            ADD_FAILURE() << "a missing default file was not reported";
        } catch (const std::exception& failure) {
            EXPECT_NE(std::string(failure.what()).find(row.missing), std::string::npos) << failure.what();
        }
        // Loading is all or nothing: with only cube.obj missing, both sprites are present and yet
        // no image is stored.
        EXPECT_TRUE(project.effectAsset().effect().resources().images().empty());
        EXPECT_TRUE(project.effectAsset().effect().resources().meshes().empty());
    }
}

// Resources: images "a" and "b", mesh "m", vector field "v", material "mat". Particle type 0
// uses mesh "m"; nothing uses the rest.
emberlume::EffectAsset assetWithResources() {
    emberlume::EffectAsset asset;
    auto& resources = asset.effect().resources();
    resources.images()["a"] = emberlume::ImageResource("a", 2, 2, 4, emberlume::ColorSpace::linear);
    resources.images()["b"] = emberlume::ImageResource("b", 1, 1, 4, emberlume::ColorSpace::linear);
    resources.meshes()["m"] = emberlume::MeshResource("m");
    resources.vectorFields()["v"] = emberlume::VectorFieldResource();
    resources.materials()["mat"] = emberlume::MaterialResource();
    asset.effect().particleTypes().add().meshRendererSettings().meshResourceId = "m";
    return asset;
}

// Prefixes ids with their kind, so equal ids of two kinds stay distinct, and sorts them so that
// comparisons do not depend on map order.
std::vector<std::string> resourceIds(const emberlume::ResourceCollection& resources) {
    std::vector<std::string> ids;
    for (const auto& [id, image] : resources.images()) {
        ids.push_back("image " + id);
    }
    for (const auto& [id, mesh] : resources.meshes()) {
        ids.push_back("mesh " + id);
    }
    for (const auto& [id, field] : resources.vectorFields()) {
        ids.push_back("vector field " + id);
    }
    for (const auto& [id, material] : resources.materials()) {
        ids.push_back("material " + id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(ProjectResourcesTest, CleanUpKeepsWhatAnyStateOfTheHistoryUses) {
    LogRecorder log;
    EffectProject project(assetWithResources());
    // After this edit the asset no longer names the mesh, but the recorded state before it does.
    // Undo would bring back a type that needs "m", so the project still counts it as used.
    project.modifyEffect("action_remove", "label_particletype", {},
                         [](emberlume::Effect& effect) { effect.particleTypes().remove(emberlume::id_t(0)); });
    ASSERT_FALSE(project.effectAsset().usesResource("m"));
    EXPECT_TRUE(project.usesResource("m"));
    project.removeUnusedResources();
    // Both images and the vector field go. Material "mat" stays although nothing uses it, so the
    // clean-up leaves materials alone.
    EXPECT_EQ(resourceIds(project.effectAsset().effect().resources()),
              (std::vector<std::string>{"material mat", "mesh m"}));
    EXPECT_TRUE(log.contains(ProjectLogLevel::debug, "Removing unused resource \"a\"..."));

    // Undone, the removal lives on in the redo side, which counts too.
    project.undo();
    // The edit records the state before it, in which the type still names "m". Clearing the id in
    // the current asset therefore does not free the mesh.
    project.modifyEffect("action_set", "label_particletype", {}, [](emberlume::Effect& effect) {
        effect.particleTypes().atIndex(0).meshRendererSettings().meshResourceId = "";
    });
    EXPECT_TRUE(project.usesResource("m"));

    // A project whose history never held a state using the mesh lets it go.
    EffectProject fresh(project.effectAsset());
    // The new project starts with an empty history, so the current asset alone decides.
    EXPECT_FALSE(fresh.usesResource("m"));
    fresh.removeUnusedResources();
    EXPECT_EQ(resourceIds(fresh.effectAsset().effect().resources()), (std::vector<std::string>{"material mat"}));
}

// A free base is returned as it is; otherwise numbers are tried from 1 upwards until one is free.
// An id is taken when something refers to it or a resource is stored under it: with image "a" held
// and "a1" in use, "a" becomes "a2".
TEST(ProjectResourcesTest, UniqueIdsCountUpPastIdsInUseOrHeld) {
    struct Case {
        std::string name;
        std::vector<std::string> usedIds;
        std::string base;
        std::string expected;
    };
    const Case cases[] = {
        {"unused base", {}, "material", "material"},
        {"base in use", {"material"}, "material", "material1"},
        {"base and 1 in use", {"material", "material1"}, "material", "material2"},
        {"a gap is not filled", {"material", "material2"}, "material", "material1"},
        {"held but unused mesh counts as taken", {}, "m", "m1"},
        {"held image", {}, "a", "a1"},
        {"held vector field", {}, "v", "v1"},
        {"held material", {}, "mat", "mat1"},
        {"held, then in use", {"a1"}, "a", "a2"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset = assetWithResources();
        // Type 0 refers to "m", so it is removed to leave that mesh held but unused. The types
        // added below do the reverse and refer to ids under which nothing is stored.
        asset.effect().particleTypes().clear();
        for (const auto& id : row.usedIds) {
            asset.effect().particleTypes().add().meshRendererSettings().meshResourceId = id;
        }
        EffectProject project(asset);
        EXPECT_EQ(project.generateUniqueResourceId(row.base), row.expected);
    }
}

}
}
