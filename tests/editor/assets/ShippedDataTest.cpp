/*
 * Checks the data folders that ship with the editor against the code that reads them. Two helpers
 * feed the preset tests: one lists the .emfx files under effects and emitters, the other turns a
 * file into an effect asset. The tests then simulate the presets, look through their scene graphs
 * and compare their embedded images and meshes with the files on disk. The remaining tests cover
 * the sprites, the copies in the build directory, the preset listing, and the materials and
 * palettes. Several expectations are exact lists, so adding, renaming or removing shipped data
 * means changing them too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "editor/assets/AssetFileAccess.h"
#include "editor/assets/AssetRepository.h"
#include "editor/assets/EffectPresetPathRepository.h"
#include "editor/assets/ImageImport.h"
#include "editor/assets/MaterialImport.h"
#include "editor/assets/MeshImport.h"
#include "editor/assets/PaletteImport.h"
#include "engine/asset/EffectAsset.h"
#include "engine/asset/ImageEffectSettings.h"
#include "engine/computegraph/ComputeGraph.h"
#include "engine/effect/Collider.h"
#include "engine/effect/ForceField.h"
#include "engine/engine/SingleThreadedEffectEngine.h"
#include "tests/support/ProcessRunner.h"

// The data folders shipped beside the editor: every preset reads with the engine's reader and
// simulates, every embedded sprite or mesh is the shipped file, every repository loads
// without a warning.
namespace lumeditor::assets {
namespace {

// The root is a macro set by the build, so the tests do not depend on the working directory.
std::filesystem::path shipped(const std::string& relative) {
    return std::filesystem::path(EMBERLUME_SHIPPED_DATA_DIR) / relative;
}

// Directory iteration has no fixed order, so the list is sorted to make runs and their failure
// traces comparable. A missing folder throws from the iterator instead of giving an empty list.
std::vector<std::filesystem::path> presetFiles() {
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"effects", "emitters"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(shipped(folder))) {
            if (entry.path().extension() == ".emfx") {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

emberlume::EffectAsset readPreset(const std::filesystem::path& path) {
    return emberlume::deserializeEffectAsset(readFileText(path, std::uint64_t(1) << 24));
}

class ShippedDataTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so node types and image effects are in place
    // before a preset is deserialized.
    static void SetUpTestSuite() {
        emberlume::ComputeGraph::nodeFactory.registerBuiltInNodes();
        emberlume::ImageEffectSettings::loadEffectCollection();
    }
};

TEST_F(ShippedDataTest, EveryPresetSimulatesWithFiniteParticles) {
    const auto files = presetFiles();
    // Without a lower bound, an empty folder would let the loop below pass with nothing checked.
    ASSERT_GE(files.size(), 10u);
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const emberlume::EffectAsset asset = readPreset(file);
        const emberlume::Effect& effect = asset.effect();
        // The file name is held to the content in both directions: Comet3D must be a 3D effect,
        // while Fountain, with no "3D" in its stem, must not be.
        EXPECT_EQ(effect.is3d(), file.stem().string().find("3D") != std::string::npos);
        emberlume::SingleThreadedEffectEngine engine(effect, 1000);
        // A fixed seed, set before the first step, keeps the random part of the run the same each
        // time.
        engine.seed(11);
        std::uint64_t mostParticles = 0;
        // 60 steps of 1/60 add up to 1.0 of simulated time.
        for (int step = 0; step < 60; ++step) {
            engine.advance(1.0 / 60.0);
            // The peak is kept, not the last count, because a short burst may have died out by the
            // final step.
            mostParticles = std::max<std::uint64_t>(mostParticles, engine.particleCount());
        }
        EXPECT_GT(mostParticles, 5u);
        for (const auto& id : effect.particleRuntimeIds()) {
            const auto* particles = engine.particles(id.emitterId, id.particleTypeId);
            // The pointer is dereferenced next, so a null must end the test here and not merely be
            // recorded.
            ASSERT_NE(particles, nullptr);
            const auto p = particles->readPtr(0);
            // Positions are looked at after the last step only. A particle type with no living
            // particles passes.
            for (std::uint32_t i = 0; i < particles->count(); ++i) {
                EXPECT_TRUE(std::isfinite(p.globalPosition[i].x) && std::isfinite(p.globalPosition[i].y) &&
                            std::isfinite(p.globalPosition[i].z));
            }
        }
    }
}

// An emitter preset is merged into an effect of the user's: a force field or collider in it would
// act on every emitter there, wherever it stood in the tree.
TEST_F(ShippedDataTest, EmitterPresetsHoldNoForceFieldOrCollider) {
    for (const auto& file : presetFiles()) {
        // Two levels up from emitters/Basic/Fountain.emfx is "emitters". The test counts on
        // exactly one category folder between the two.
        if (file.parent_path().parent_path().filename() != "emitters") {
            continue;
        }
        SCOPED_TRACE(file.string());
        const emberlume::EffectAsset asset = readPreset(file);
        for (const auto& node : asset.effect().sceneGraph()) {
            // dynamic_cast also matches classes derived from these two, so a new kind of force
            // field or collider is covered without a change here.
            EXPECT_EQ(dynamic_cast<const emberlume::ForceField*>(node.get()), nullptr) << node->name();
            EXPECT_EQ(dynamic_cast<const emberlume::Collider*>(node.get()), nullptr) << node->name();
        }
    }
}

TEST_F(ShippedDataTest, EmbeddedResourcesAreTheShippedFiles) {
    std::set<std::string> embedded;
    for (const auto& file : presetFiles()) {
        SCOPED_TRACE(file.string());
        const auto asset = readPreset(file);
        for (const auto& [id, image] : asset.effect().resources().images()) {
            embedded.insert(id);
            // The resource id doubles as the file name below sprites, so renaming a sprite breaks
            // the presets that embed it.
            const auto onDisk = loadImage(shipped("sprites/" + id), emberlume::ColorSpace::srgb, false);
            EXPECT_EQ(image.width(), onDisk.width());
            EXPECT_EQ(image.height(), onDisk.height());
            EXPECT_EQ(image.data(), onDisk.data());
            // A resource that is embedded but not used by the effect fails here.
            EXPECT_TRUE(asset.usesResource(id));
        }
        for (const auto& [id, mesh] : asset.effect().resources().meshes()) {
            embedded.insert(id);
            // Normals are not generated on loading, so the embedded ones are compared with what
            // the file itself yields.
            const auto onDisk = loadMesh(shipped("meshes/" + id), MeshNormalsAutoGeneration::none, false);
            EXPECT_EQ(mesh.faces(), onDisk.faces());
            EXPECT_EQ(mesh.positions(), onDisk.positions());
            EXPECT_EQ(mesh.normals(), onDisk.normals());
            EXPECT_EQ(mesh.textureCoords(), onDisk.textureCoords());
            EXPECT_TRUE(asset.usesResource(id));
        }
    }
    // The set merges the ids of all presets, so one used twice counts once. The basic_* sprites
    // are shipped but embedded in no preset, which is why they are not listed.
    EXPECT_EQ(embedded, (std::set<std::string>{"cube.obj", "ember_01.png", "flame_01.png", "glow_01.png",
                                               "smoke_01.png"}));
}

TEST_F(ShippedDataTest, SpritesAreValidPngFiles) {
    for (const char* sprite : {"basic_01.png", "basic_02.png", "basic_03.png", "basic_04.png", "ember_01.png",
                               "flame_01.png", "glow_01.png", "smoke_01.png"}) {
        SCOPED_TRACE(sprite);
        // Needs the pngcheck program on the machine that runs the tests. Its output is printed
        // when the exit code is not 0.
        const auto check = emberlume::test::runProcess({"pngcheck", shipped(std::string("sprites/") + sprite).string()});
        EXPECT_EQ(check.exitCode, 0) << check.output;
        const auto image = loadImage(shipped(std::string("sprites/") + sprite), emberlume::ColorSpace::srgb, false);
        EXPECT_EQ(image.width(), 64u);
        EXPECT_EQ(image.height(), 64u);
        // White shapes on a transparent ground: the corner is clear, the centre is not.
        EXPECT_EQ(image.data()[3], 0u);
    }
}

TEST_F(ShippedDataTest, TheBuildCopiesTheFoldersBesideTheEditor) {
    for (const char* file : {"sprites/basic_01.png", "sprites/basic_03.png", "meshes/cube.obj",
                             "effects/Fire/Campfire2D.emfx", "emitters/Basic/Fountain.emfx",
                             "materials/SoftGlow.emmt", "palettes/Fire.gpl"}) {
        SCOPED_TRACE(file);
        const auto copy = std::filesystem::path(EMBERLUME_EDITOR_BINARY_DIR) / file;
        ASSERT_TRUE(std::filesystem::is_regular_file(copy));
        // Comparing the bytes also catches a copy left over from an earlier build after the
        // shipped file has changed.
        EXPECT_EQ(readFileBytes(copy, std::uint64_t(1) << 24), readFileBytes(shipped(file), std::uint64_t(1) << 24));
    }
}

TEST_F(ShippedDataTest, PresetFoldersListByCategoryAndDimension) {
    struct Row {
        const char* name;
        const char* folder;
        bool want2d;
        bool want3d;
        std::map<std::string, std::vector<std::string>> presets;
    };
    // Burst and Fountain are expected in both emitter rows, whereas each effect belongs to one
    // dimension only.
    const Row rows[] = {
        {"2D effects", "effects", true, false,
         {{"Fire", {"Campfire2D.emfx"}}, {"Magic", {"Portal2D.emfx"}}, {"Smoke", {"Smoke2D.emfx"}}}},
        {"3D effects", "effects", false, true,
         {{"Debris", {"Debris3D.emfx"}}, {"Fire", {"Sparks3D.emfx"}}, {"Magic", {"Orb3D.emfx"}}, {"Smoke", {"Smoke3D.emfx"}}}},
        {"2D emitters", "emitters", true, false, {{"Basic", {"Burst.emfx", "Fountain.emfx"}}}},
        {"3D emitters", "emitters", false, true, {{"Basic", {"Burst.emfx", "Fountain.emfx"}}, {"Trails", {"Comet3D.emfx"}}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new repository for each row keeps the presets of one row out of the next.
        EffectPresetPathRepository repository;
        repository.discover(shipped(row.folder), row.want2d, row.want3d);
        std::map<std::string, std::vector<std::string>> found;
        for (const auto& [category, paths] : repository.presetPaths()) {
            for (const auto& path : paths) {
                // Only file names are kept, as the leading path differs between machines. Their
                // order within a category still counts: Burst comes before Fountain.
                found[category].push_back(path.filename().string());
            }
        }
        EXPECT_EQ(found, row.presets);
    }
}

TEST_F(ShippedDataTest, MaterialAndPaletteFoldersLoadWithoutWarnings) {
    AssetRepository<emberlume::MaterialAsset> materials(
        [](const std::filesystem::path& path) {
            MaterialImportWarnings warnings;
            auto asset = loadMaterial(path, warnings);
            if (!warnings.empty()) {
                // The importer reports warnings without failing, so the first one is thrown to
                // keep such a material from counting as loaded.
                throw std::runtime_error(warnings.front());
            }
            return asset;
        },
        {".emmt"});
    materials.load(shipped("materials"));
    // The streamed front() is evaluated only when the expectation fails, that is, when there is at
    // least one warning to show.
    EXPECT_TRUE(materials.warnings().empty()) << materials.warnings().front();
    std::set<std::string> materialNames;
    for (const auto& [path, asset] : materials.assets()) {
        materialNames.insert(asset.material().name());
        EXPECT_EQ(asset.images().size(), 1u);
    }
    EXPECT_EQ(materialNames, (std::set<std::string>{"Bright spark", "Lit puff", "Soft glow"}));

    // This loader hands its warnings straight to the repository, so nothing has to be thrown as
    // for the materials.
    AssetRepository<Palette> palettes([](const std::filesystem::path& path, std::vector<std::string>& warnings) { return loadPalette(path, warnings); },
                                      paletteFileTypes);
    palettes.load(shipped("palettes"));
    EXPECT_TRUE(palettes.warnings().empty());
    std::map<std::string, std::size_t> colorCounts;
    for (const auto& [path, palette] : palettes.assets()) {
        colorCounts[path.filename().string()] = palette.colors().size();
    }
    // One palette for each of three file types, so a reader that drops or adds a colour shows up
    // in the count.
    EXPECT_EQ(colorCounts, (std::map<std::string, std::size_t>{{"Fire.gpl", 8}, {"Ice.pal", 6}, {"Neon.txt", 6}}));
}

}
}
