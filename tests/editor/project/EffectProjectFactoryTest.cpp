/*
 * Checks what a project factory puts into projects it builds empty, with default contents, or
 * around an already opened effect asset. Each test asks the factory for a project and reads the
 * result back through its effect asset, command stack and update flags. The factory loads default
 * resources from its application directory, which the fixture points at the editor's data and two
 * tests later move to scratch folders to provoke a load failure. Failures and replaced settings
 * are observed through a process-wide log sink, which a test installs before the factory call and
 * clears right after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/project/EffectProjectFactory.h"
#include "editor/project/ProjectLog.h"
#include "editor/project/ResourceHash.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/ParticleEmitter.h"
#include "tests/support/ScratchFolder.h"
#include "tests/editor/project/EditorDataFolder.h"

namespace lumeditor::project {
namespace {

using emberlume::id_t;
using test::editorData;

// GoogleTest builds a new fixture for each test, so a test that moves the application directory
// does not affect the next one. The materials repository here only supplies expected values and is
// not handed to the factory.
class EffectProjectFactoryTest : public ::testing::Test {
protected:
    EffectProjectFactoryTest() { factory.applicationDirectory(editorData); }

    rendering::BuiltInMaterialRepository materials;
    EffectProjectFactory factory;
};

// Rebuilds the id expected for a loaded image: the bare file name followed directly by the decimal
// hash. The folder part is dropped, so "sprites/basic_01.png" gives "basic_01.png" and then the
// digits.
std::string defaultImageId(const char* file) {
    auto path = editorData / file;
    return path.filename().string() + std::to_string(assets::ResourceHash(path, false)());
}

// The longer side is brought down to 512 and the other side scaled by the same ratio, while frames
// that already fit are not enlarged. For 1920x1080 the height is 1080 * 512 / 1920 = 288. For
// 513x100 it is 99.8, cut to 99 and not rounded to 100. A zero height stays zero.
TEST_F(EffectProjectFactoryTest, KeepsTheRenderFrameWithin512PixelsAtTheChosenAspectRatio) {
    struct Case {
        std::string name;
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t renderWidth;
        std::uint32_t renderHeight;
    };
    const Case cases[] = {
        {"landscape HD", 1920, 1080, 512, 288},
        {"portrait HD", 1080, 1920, 288, 512},
        {"large square", 1000, 1000, 512, 512},
        {"fits already", 512, 300, 512, 300},
        {"just too wide, 99.8 truncated", 513, 100, 512, 99},
        {"small", 64, 32, 64, 32},
        {"zero height", 1000, 0, 512, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto project = factory.createEmptyProject(row.width, row.height, false);
        const auto& asset = project.effectAsset();
        EXPECT_EQ(asset.renderSettings().frameWidth, row.renderWidth);
        EXPECT_EQ(asset.renderSettings().frameHeight, row.renderHeight);
        // Only the render frame is limited; the preview keeps the requested size, even the zero
        // height.
        EXPECT_EQ(asset.previewSettings().frameWidth, row.width);
        EXPECT_EQ(asset.previewSettings().frameHeight, row.height);
    }
}

TEST_F(EffectProjectFactoryTest, SetsUpHdrAndTheCameraByDimension) {
    struct Case {
        std::string name;
        bool is3d;
        bool hdr;
        double bloom;
        double exposure;
        glm::dvec3 cameraPosition;
        double pitch;
    };
    // The 2D row takes its expected values from a default-constructed record, so it follows a
    // change of the engine defaults. The 3D values are fixed numbers that must be changed here
    // together with the factory.
    const emberlume::RenderSettings defaults;
    const Case cases[] = {
        {"2D", false, false, defaults.hdrBloomIntensity, defaults.hdrExposure, {0, 0, 1}, 0.0},
        {"3D", true, true, 0.2, 2.0, {0, 1, 2}, -20.0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto project = factory.createEmptyProject(800, 600, row.is3d);
        const auto& asset = project.effectAsset();
        EXPECT_EQ(asset.effect().is3d(), row.is3d);
        // Render and preview settings must agree on HDR, so both records go through the same
        // checks.
        for (const auto* settings : {&asset.renderSettings(), &asset.previewSettings()}) {
            EXPECT_EQ(settings->hdrEnabled, row.hdr);
            // The comparison is exact. It holds because the value passes through unchanged as a
            // double; 0.2 narrowed to float on the way would no longer be equal.
            EXPECT_EQ(settings->hdrBloomIntensity, row.bloom);
            EXPECT_EQ(settings->hdrExposure, row.exposure);
        }
        EXPECT_EQ(asset.previewSettings().duration, 5.0);
        EXPECT_TRUE(asset.previewSettings().loop);
        EXPECT_EQ(asset.cameraSettings().position, row.cameraPosition);
        EXPECT_EQ(asset.cameraSettings().pitch, row.pitch);
        EXPECT_EQ(asset.cameraSettings().zoom, emberlume::CameraSettings().zoom);
        EXPECT_TRUE(asset.effect().sceneGraph().nodes().empty());
        EXPECT_EQ(asset.effect().particleTypes().count(), 0u);
    }
}

// Nodes and particle types are numbered separately, both from 0. So id 0 is the root group in the
// scene graph but the particle type in the emitter's list, and the emitter itself is node 1.
TEST_F(EffectProjectFactoryTest, ADefaultProjectHoldsRootEmitterParticleTypeAndDefaultResources) {
    for (bool is3d : {false, true}) {
        SCOPED_TRACE(is3d ? "3D" : "2D");
        auto project = factory.createDefaultProject(1280, 720, is3d);
        const auto& effect = project.effectAsset().effect();

        // Asserted rather than expected, because the lookups below need both nodes to exist.
        ASSERT_EQ(effect.sceneGraph().count(), 2u);
        const auto& root = effect.sceneGraph().at(id_t(0));
        // Casting the pointer gives null for a node of another type, where casting the reference
        // would throw.
        EXPECT_NE(dynamic_cast<const emberlume::GroupNode*>(&root), nullptr);
        EXPECT_EQ(root.name(), "Root");
        EXPECT_FALSE(root.parentId().valid());
        const auto* emitter = dynamic_cast<const emberlume::ParticleEmitter*>(&effect.sceneGraph().at(id_t(1)));
        ASSERT_NE(emitter, nullptr);
        EXPECT_EQ(emitter->name(), "Emitter");
        EXPECT_EQ(emitter->parentId(), id_t(0));
        EXPECT_EQ(emitter->duration(), 2.0);
        // The single-argument vector sets all three components, so the emitter must be scaled
        // evenly to 0.1.
        EXPECT_EQ(emitter->scale().keyframes().points().at(0).value, glm::dvec3(0.1));
        EXPECT_EQ(emitter->spread().keyframes().points().at(0).value, 20.0);
        EXPECT_EQ(emitter->particleTypes(), (std::vector<id_t>{id_t(0)}));

        ASSERT_EQ(effect.particleTypes().count(), 1u);
        const auto& type = effect.particleTypes().at(id_t(0));
        EXPECT_EQ(type.name(), "Particle");
        EXPECT_FALSE(type.parentId().valid());
        EXPECT_EQ(type.layer(), 1u);
        EXPECT_EQ(type.count().keyframes().points().at(0).value, 100.0);
        EXPECT_EQ(type.renderer(), emberlume::ParticleRendererType::sprite);
        EXPECT_EQ(type.materialInstance().materialId(), "SpriteUnlitAlpha");
        EXPECT_TRUE(type.materialInstance().builtInMaterial());
        // Parameter 0 of this material is the one that holds the texture. Its resource id must
        // match the id under which the image was loaded, or the particle type would refer to an
        // image the effect does not have.
        const auto& texture = type.materialInstance().materialParameters().at(id_t(0));
        EXPECT_EQ(texture.valueResourceId(), defaultImageId("sprites/basic_01.png"));
        // The material instance must carry one value for each parameter the built-in material
        // declares, not just the texture.
        EXPECT_EQ(type.materialInstance().materialParameters().size(),
                  materials.find("SpriteUnlitAlpha")->parameters().size());

        const auto& resources = effect.resources();
        EXPECT_TRUE(resources.images().contains(defaultImageId("sprites/basic_01.png")));
        EXPECT_TRUE(resources.images().contains(defaultImageId("sprites/basic_03.png")));
        EXPECT_EQ(resources.meshes().size(), 1u);
        // The texture the particle type names is loaded.
        EXPECT_TRUE(resources.images().contains(texture.valueResourceId()));

        // The default contents are not recorded as commands, so the user cannot undo them and the
        // stack reports no unsaved changes. The asset is still flagged as modified, and both
        // update flags are raised so that the new contents get picked up.
        EXPECT_TRUE(project.effectCommandStack().undoCommands().empty());
        EXPECT_FALSE(project.effectCommandStack().hasUnsavedChanges());
        EXPECT_TRUE(project.effectAssetModified());
        EXPECT_TRUE(project.propertyUpdateNeeded());
        EXPECT_TRUE(project.rendererUpdateNeeded());
    }
}

TEST_F(EffectProjectFactoryTest, NamesAndIdsOfTheDefaultContentsAreUnique) {
    auto project = factory.createDefaultProject(640, 480, false);
    const auto& effect = project.effectAsset().effect();
    // Node and particle type names share one set, so a type named like a node also fails. Here
    // Root, Emitter and Particle give 3 names for 2 nodes and 1 type.
    std::set<std::string> names;
    std::set<unsigned> nodeIds;
    for (const auto& node : effect.sceneGraph().nodes()) {
        names.insert(node->name());
        nodeIds.insert(node->id().value());
    }
    for (const auto& type : effect.particleTypes()) {
        names.insert(type.name());
    }
    EXPECT_EQ(names.size(), effect.sceneGraph().count() + effect.particleTypes().count());
    EXPECT_EQ(nodeIds.size(), effect.sceneGraph().count());
    // The id is already taken by the loaded default image, so the first free variant is the same
    // id with "1" appended.
    EXPECT_EQ(project.generateUniqueResourceId(defaultImageId("sprites/basic_01.png")),
              defaultImageId("sprites/basic_01.png") + "1");
}

// A missing default file once refused every new project; now the project is built without
// the defaults and the log names the file.
TEST_F(EffectProjectFactoryTest, NewProjectsWithoutADefaultFileAreBuiltAndTheFailureLogged) {
    // Both images are present and only the mesh is left out, so loading fails after images have
    // already been read.
    emberlume::test::ScratchFolder folder("factory-missing");
    std::filesystem::create_directories(folder / "sprites");
    std::filesystem::copy_file(editorData / "sprites/basic_01.png", folder / "sprites/basic_01.png");
    std::filesystem::copy_file(editorData / "sprites/basic_03.png", folder / "sprites/basic_03.png");
    factory.applicationDirectory(folder.path());
    for (bool defaultContents : {false, true}) {
        SCOPED_TRACE(defaultContents ? "default project" : "empty project");
        std::vector<std::string> errors;
        // The sink refers to a vector local to this pass, so it has to be cleared before the pass
        // ends; a later message would otherwise write to a destroyed vector.
        projectLogSink([&](ProjectLogLevel level, const std::string& message) {
            if (level == ProjectLogLevel::error) {
                errors.push_back(message);
            }
        });
        auto project =
            defaultContents ? factory.createDefaultProject(100, 100, true) : factory.createEmptyProject(100, 100, true);
        projectLogSink(nullptr);
        const auto& effect = project.effectAsset().effect();
        // All or nothing: the images that did load are not kept without the mesh.
        EXPECT_TRUE(effect.resources().images().empty());
        EXPECT_TRUE(effect.resources().meshes().empty());
        // The nodes and the particle type are created even though their resources could not be
        // loaded.
        EXPECT_EQ(effect.sceneGraph().count(), defaultContents ? 2u : 0u);
        EXPECT_EQ(effect.particleTypes().count(), defaultContents ? 1u : 0u);
        EXPECT_TRUE(project.effectCommandStack().undoCommands().empty());
        ASSERT_EQ(errors.size(), 1u);
        // Searching backwards from position 0 can only match at the start, so this tests for a
        // prefix.
        EXPECT_EQ(errors[0].rfind("Failed to load default resources", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find("meshes/cube.obj"), std::string::npos) << errors[0];
    }
}

// A record below the editor's smallest frame on either side is what a file that stores no
// settings reads as; it gets what a new effect of the dimension gets at the New effect dialog's
// size. Every other record stays exactly as stored.
TEST_F(EffectProjectFactoryTest, AnOpenedFileWithoutUsableFramesGetsThoseOfANewEffect) {
    // A width of 4 is just large enough to be kept, and the narrow copy with 3 is just too small.
    // Duration and seed are filled in because whole records are compared: a kept record must keep
    // them, and a replaced one must lose them.
    emberlume::RenderSettings stored;
    stored.frameWidth = 4;
    stored.frameHeight = 300;
    stored.duration = 7.0;
    stored.simulationSeed = 9;
    emberlume::RenderSettings narrow = stored;
    narrow.frameWidth = 3;
    struct Row {
        std::string name;
        bool is3d;
        emberlume::RenderSettings render;
        emberlume::RenderSettings preview;
        bool renderGiven;
        bool previewGiven;
    };
    // The two flags say which record is expected to be replaced. Each record is judged alone, so
    // the three-pixel render record is replaced while the usable preview beside it stays.
    const std::vector<Row> rows = {
        {"2D, none stored", false, {}, {}, true, true},
        {"3D, none stored", true, {}, {}, true, true},
        {"render stored", false, stored, {}, false, true},
        {"preview stored", true, {}, stored, true, false},
        {"both stored", true, stored, stored, false, false},
        {"three pixels wide", false, narrow, stored, true, false},
    };
    // At this size the preview stays 1024x1024 and the render frame is limited to 512x512, so
    // those are the frames a replaced record receives.
    const EffectProject fresh2d = factory.createEmptyProject(1024, 1024, false);
    const EffectProject fresh3d = factory.createEmptyProject(1024, 1024, true);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset opened;
        opened.effect() = emberlume::Effect(row.is3d);
        // A distinctive yaw shows that the opened camera survives even when the settings around it
        // are replaced.
        opened.cameraSettings().yaw = 33.0;
        opened.renderSettings() = row.render;
        opened.previewSettings() = row.preview;
        std::vector<std::string> lines;
        projectLogSink([&](ProjectLogLevel level, const std::string& message) {
            if (level == ProjectLogLevel::info) {
                lines.push_back(message);
            }
        });
        auto project = factory.createProjectFromEffectAsset(opened);
        projectLogSink(nullptr);
        const auto& fresh = (row.is3d ? fresh3d : fresh2d).effectAsset();
        const auto& asset = project.effectAsset();
        EXPECT_EQ(asset.renderSettings(), row.renderGiven ? fresh.renderSettings() : row.render);
        EXPECT_EQ(asset.previewSettings(), row.previewGiven ? fresh.previewSettings() : row.preview);
        EXPECT_EQ(asset.cameraSettings(), opened.cameraSettings());
        // One info line is expected for each replaced record and none for a kept one, so the total
        // is 0, 1 or 2.
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(row.renderGiven) + static_cast<std::size_t>(row.previewGiven));
        std::size_t line = 0;
        for (const auto& [given, name] : {std::pair{row.renderGiven, "render"}, std::pair{row.previewGiven, "preview"}}) {
            if (given) {
                EXPECT_NE(lines[line].find(std::string("no usable ") + name + " settings"), std::string::npos)
                    << lines[line];
                EXPECT_NE(lines[line].find(row.is3d ? "new 3D effect" : "new 2D effect"), std::string::npos)
                    << lines[line];
                ++line;
            }
        }
    }
}

TEST_F(EffectProjectFactoryTest, AnOpenedFileKeepsItsContentsAndGetsTheDefaultsOrALoggedFailure) {
    emberlume::EffectAsset opened;
    opened.effect().sceneGraph().add<emberlume::GroupNode>(id_t()).name("Opened");
    opened.cameraSettings().zoom = 7.0;
    // Stored under id 2 with no lower ids in use, so the input is not simply the first entry of a
    // dense list.
    opened.effect().inputs()[id_t(2)] = emberlume::EffectInput("speed", emberlume::VariantValue::Float(2.5));

    auto project = factory.createProjectFromEffectAsset(opened);
    const auto& asset = project.effectAsset();
    EXPECT_EQ(asset.effect().sceneGraph().at(id_t(0)).name(), "Opened");
    EXPECT_EQ(asset.cameraSettings().zoom, 7.0);
    EXPECT_EQ(asset.effect().inputs().size(), 1u);
    // The opened effect brought no images, so both come from the defaults added on opening. As
    // with new projects, adding them leaves nothing to undo.
    EXPECT_EQ(asset.effect().resources().images().size(), 2u);
    EXPECT_TRUE(project.effectCommandStack().undoCommands().empty());

    std::vector<std::string> errors;
    projectLogSink([&](ProjectLogLevel level, const std::string& message) {
        // The filter matters here: the opened asset has no usable frames, so info lines about
        // replaced settings are logged as well and must not be counted.
        if (level == ProjectLogLevel::error) {
            errors.push_back(message);
        }
    });
    // With nothing in the folder, the first image already fails. Exactly one error naming that
    // image shows that loading stops there instead of reporting each absent file.
    emberlume::test::ScratchFolder empty("factory-empty");
    factory.applicationDirectory(empty.path());
    auto withoutDefaults = factory.createProjectFromEffectAsset(opened);
    projectLogSink(nullptr);
    EXPECT_EQ(withoutDefaults.effectAsset().effect().sceneGraph().at(id_t(0)).name(), "Opened");
    EXPECT_TRUE(withoutDefaults.effectAsset().effect().resources().images().empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Failed to load default resources", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("basic_01.png"), std::string::npos) << errors[0];
}

}
}
