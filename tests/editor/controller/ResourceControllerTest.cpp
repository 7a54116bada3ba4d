/*
 * Checks how queued image, mesh and material events change the resources of an open effect. A test
 * opens the sample, queues one or more events, calls controller.dispatch() to have them handled,
 * and then inspects the asset, the reported errors and the undo count. Loading a file changes the
 * resources without recording a command, whereas updating or removing a material goes through
 * undoable commands that also adjust the particle types using it. Table rows share the controller,
 * so loops open the project again for each row and fetch references to its content only
 * afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "editor/assets/ImageImport.h"
#include "editor/assets/MeshImport.h"
#include "editor/controller/ResourceController.h"
#include "editor/events/EventChannel.h"
#include "editor/project/ResourceHash.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "tests/support/TestDataFiles.h"
#include "tests/support/ControllerTestSupport.h"
#include "tests/support/ShaderLanguageFixture.h"

namespace lumeditor::controller {
namespace {

using assets::MeshNormalsAutoGeneration;
using assets::ResourceHash;
using emberlume::EffectAsset;
using emberlume::MaterialInstance;
using emberlume::MaterialResource;
using emberlume::ParticleRendererType;
using emberlume::ShaderGraph;
using Value = emberlume::VariantParameter::Value;
using events::EventChannel;

// The directory comes from a macro defined by the build, so these tests read the editor's own data
// files.
const std::filesystem::path editorData = EMBERLUME_EDITOR_DATA_DIR;

// Joins the file name and a hash that takes the colour space flag as well as the path, so the id
// reflects how the file is to be read and not just which file it is.
std::string imageId(const std::filesystem::path& path, bool srgb) {
    return path.filename().string() + std::to_string(ResourceHash(path, srgb)());
}

// The mesh counterpart of imageId; here the normals mode and the reverse flag enter the hash.
std::string meshId(const std::filesystem::path& path, MeshNormalsAutoGeneration normals, bool reverse) {
    return path.filename().string() + std::to_string(ResourceHash(path, normals, reverse)());
}

// A material whose graph has a number parameter node (id 1, value 0.5) and a colour
// parameter node (id 2), and a plain number node (id 3) that is no parameter.
MaterialResource sampleMaterial(const std::string& name) {
    ShaderGraph graph;
    // Its id is not kept: this node takes id 0, so the ones added after it get 1, 2 and 3. Tests
    // address nodes by those literal numbers, so adding or reordering nodes here breaks them.
    graph.addNode("shader_node_number");
    emberlume::id_t number = graph.addNode("shader_node_number");
    graph.nodeParameterNode(number, true);
    graph.nodeParameter(number, 0u, Value::FloatValue(0.5));
    emberlume::id_t colour = graph.addNode("shader_node_color");
    graph.nodeParameterNode(colour, true);
    graph.nodeParameter(colour, 0u, Value::ColorValue(glm::dvec4(0.1, 0.2, 0.3, 1.0)));
    // Lets a test tell a check of all node values from one that looks at parameter nodes alone.
    graph.addNode("shader_node_number");
    return MaterialResource(name, emberlume::BlendMode::normal, emberlume::LightingMode::unlit, graph);
}

class ResourceControllerTest : public test::ControllerTest {
protected:
    // The body runs once per test, before the test's own code, so the language is loaded by the
    // time a test builds its first shader graph. Members such as the controller are constructed
    // earlier still.
    ResourceControllerTest() { emberlume::test::loadCompiledLanguage(); }

    // Particle type 0 uses the custom material "glow", particle type 1 a built-in one.
    void openWithMaterial() {
        // Has to come first: it sets up the project that the reference below points into.
        openSample();
        auto& effect = project().effectAsset().effect();
        // Written straight into the asset and not through a command, so the undo count still
        // starts at zero.
        effect.resources().materials()["glow"] = sampleMaterial("Glow");
        effect.particleTypes().at(0).materialInstance() = MaterialInstance("glow", false);
        effect.particleTypes().at(1).materialInstance() = MaterialInstance("SpriteUnlitAlpha", true);
    }

    // Wraps a material in an update event whose image map is left empty; a test that needs images
    // adds them to the returned event.
    static ui::MaterialResourceUpdateEvent update(const std::string& id, const MaterialResource& material) {
        ui::MaterialResourceUpdateEvent event{id, {}};
        event.material.material() = material;
        return event;
    }

    rendering::BuiltInMaterialRepository builtInMaterials;
    ResourceController controller{state};
};

TEST_F(ResourceControllerTest, FilesLoadUnderTheIdTheyComeWithAndRecordNoCommand) {
    // The defaulted members let image rows end after the third or fourth value. Mesh rows that set
    // normals must still write out srgb, because aggregate initialisation goes by position.
    struct Row {
        std::string name;
        std::filesystem::path path;
        bool mesh;
        bool srgb = false;
        MeshNormalsAutoGeneration normals = MeshNormalsAutoGeneration::none;
        bool reverse = false;
    };
    const std::vector<Row> rows = {
        {"png image", emberlume::test::testDataPath("assets/corners.png"), false},
        {"srgb jpeg image", emberlume::test::testDataPath("assets/solid.jpg"), false, true},
        {"editor sprite", editorData / "sprites/basic_03.png", false},
        {"obj mesh", emberlume::test::testDataPath("assets/cube_plain.obj"), true},
        {"ply mesh, smooth normals reversed", emberlume::test::testDataPath("assets/cube_ascii.ply"), true, false,
         MeshNormalsAutoGeneration::smooth, true},
        {"editor mesh, flat normals", editorData / "meshes/cube.obj", true, false, MeshNormalsAutoGeneration::flat},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openSample();
        // Fetched anew for each row, after openSample(), so it refers to the project that is open
        // now.
        const auto& resources = asset().effect().resources();
        if (row.mesh) {
            // The id is computed here and sent along; the lookup after dispatch shows that the
            // controller stores the mesh under that id.
            std::string id = meshId(row.path, row.normals, row.reverse);
            EventChannel::queue(ui::MeshResourceLoadEvent{id, row.path, row.normals, row.reverse});
            controller.dispatch();
            ASSERT_EQ(resources.meshes().count(id), 1u);
            auto expected = assets::loadMesh(row.path, row.normals, row.reverse);
            // The controller names a mesh after its file, so the directly loaded copy needs the
            // same name before the two can be equal.
            expected.name(row.path.filename().generic_string());
            EXPECT_EQ(resources.meshes().at(id), expected);
        } else {
            std::string id = imageId(row.path, row.srgb);
            EventChannel::queue(ui::ImageResourceLoadEvent{id, row.path, row.srgb});
            controller.dispatch();
            ASSERT_EQ(resources.images().count(id), 1u);
            // The event carries a flag while the loader takes a colour space, so the expected
            // image needs this mapping: true gives srgb, false gives linear.
            auto space = row.srgb ? emberlume::ColorSpace::srgb : emberlume::ColorSpace::linear;
            EXPECT_EQ(resources.images().at(id), assets::loadImage(row.path, space, true));
        }
        EXPECT_TRUE(errors.empty());
        // A load changes the effect but leaves no entry on the undo stack.
        EXPECT_EQ(undoCount(), 0u);
    }
}

TEST_F(ResourceControllerTest, LoadingAnIdThatIsAlreadyLoadedReadsTheFileAgain) {
    const auto first = emberlume::test::testDataPath("assets/corners.png");
    const auto second = emberlume::test::testDataPath("assets/grey.png");
    // Both events wait in the queue and are handled in order by the single dispatch below. File
    // and colour space both differ, so skipping the second load because the id exists would leave
    // the wrong image in place.
    EventChannel::queue(ui::ImageResourceLoadEvent{"spark", first, false});
    EventChannel::queue(ui::ImageResourceLoadEvent{"spark", second, true});
    const auto cube = emberlume::test::testDataPath("assets/cube_plain.obj");
    EventChannel::queue(ui::MeshResourceLoadEvent{"shape", cube, MeshNormalsAutoGeneration::none, false});
    // Same id and same file as before; only the normals mode and the reverse flag differ, so the
    // result shows that the options of the later event are applied.
    EventChannel::queue(ui::MeshResourceLoadEvent{"shape", cube, MeshNormalsAutoGeneration::flat, true});
    controller.dispatch();
    EXPECT_TRUE(errors.empty());
    const auto& resources = asset().effect().resources();
    EXPECT_EQ(resources.images().at("spark"), assets::loadImage(second, emberlume::ColorSpace::srgb, true));
    auto mesh = assets::loadMesh(cube, MeshNormalsAutoGeneration::flat, true);
    mesh.name("cube_plain.obj");
    EXPECT_EQ(resources.meshes().at("shape"), mesh);
}

TEST_F(ResourceControllerTest, AFailedLoadIsReportedUnderTheResourceIdAndChangesNothing) {
    // Each row gives a name, the action that queues the event, the expected error title and a text
    // for the message. The titles quote the resource id, not the path: the first row expects
    // lost.png1 although the file is lost.png.
    const std::vector<test::RefusalRow> rows = {
        {"missing image",
         [] { EventChannel::queue(ui::ImageResourceLoadEvent{"lost.png1", "/nonexistent/lost.png", false}); },
         "Failed to load image \"lost.png1\"", "lost.png"},
        {"mesh file that is an image",
         [] {
             EventChannel::queue(ui::MeshResourceLoadEvent{"corners", emberlume::test::testDataPath("assets/corners.png"),
                                                           MeshNormalsAutoGeneration::none, false});
         },
         "Failed to load mesh \"corners\"", ""},
        {"image file that is a mesh",
         [] {
             EventChannel::queue(
                 ui::ImageResourceLoadEvent{"cube", emberlume::test::testDataPath("assets/cube_plain.obj"), false});
         },
         "Failed to load image \"cube\"", ""},
        {"tga image, which is only written",
         [] {
             EventChannel::queue(
                 ui::ImageResourceLoadEvent{"corners", emberlume::test::testDataPath("assets/corners.tga"), false});
         },
         "Failed to load image \"corners\"", "not supported"},
        {"image wider than the limit",
         [] {
             // The image decodes to a width the controller's loader refuses, and the message has
             // to contain the number 16385.
             EventChannel::queue(
                 ui::ImageResourceLoadEvent{"wide", emberlume::test::testDataPath("assets/wide.png"), false});
         },
         "Failed to load image \"wide\"", "16385"},
    };
    expectRefusals(rows, controller);
}

TEST_F(ResourceControllerTest, MaterialUpdatesAndRemovalsAreUndoableCommands) {
    const std::vector<test::EditRow> rows = {
        {"update of a new id adds the material",
         [] { EventChannel::queue(update("fresh", sampleMaterial("Fresh"))); }, "action_set (label_material)", false,
         [](const EffectAsset& a) {
             // Adding a material under an unused id must not touch particle types that use another
             // one, hence the second check on glow.
             EXPECT_EQ(a.effect().resources().materials().at("fresh").name(), "Fresh");
             EXPECT_EQ(a.effect().particleTypes().at(0).materialInstance().materialId(), "glow");
         }},
        {"update replaces the material whole",
         [] {
             // Name and blend mode both differ from what sampleMaterial("Glow") stored, so a merge
             // that kept either old value would be noticed.
             auto material = sampleMaterial("Brighter");
             material.blendMode(emberlume::BlendMode::additive);
             EventChannel::queue(update("glow", material));
         },
         "action_set (label_material)", false,
         [](const EffectAsset& a) {
             const auto& stored = a.effect().resources().materials().at("glow");
             EXPECT_EQ(stored.name(), "Brighter");
             EXPECT_EQ(stored.blendMode(), emberlume::BlendMode::additive);
         }},
        {"removal falls back to a built-in material", [] { EventChannel::queue(ui::MaterialResourceRemoveEvent{"glow"}); },
         "action_remove (label_material)", false,
         [](const EffectAsset& a) {
             // One removal does two things: it erases the entry and moves particle type 0 to a
             // built-in material, so no particle type is left naming an id that is gone.
             EXPECT_EQ(a.effect().resources().materials().count("glow"), 0u);
             const auto& instance = a.effect().particleTypes().at(0).materialInstance();
             EXPECT_TRUE(instance.builtInMaterial());
             EXPECT_EQ(instance.materialId(), "SpriteUnlitAlpha");
         }},
    };
    // The rows are run against openWithMaterial, not the bare sample, because they rely on glow
    // being stored and used by particle type 0.
    test::expectEditRows(
        rows, controller, [this] { openWithMaterial(); }, [this]() -> project::EffectProject& { return project(); },
        clock, errors);
}

// The effect file writes a NaN or an infinity as null and its reader then refuses the whole
// file: a material holding one is refused before it is stored.
TEST_F(ResourceControllerTest, MaterialsHoldingANumberThatIsNotFiniteAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Starts from a valid sample material and replaces a single value, so the refusal can only be
    // due to that value. The row lambdas capture by copy and thus hold their own copy of this
    // helper and of the two numbers.
    auto withParameter = [](emberlume::id_t node, Value value) {
        auto material = sampleMaterial("Glow");
        material.shaderGraph().nodeParameter(node, 0u, value);
        return material;
    };
    const std::string failed = project::EffectProject::modifyErrorTitle;
    // The three rows cover a scalar parameter, one component of a colour and a node that is no
    // parameter. The last also uses an id not yet stored, so the check must apply to new materials
    // as well as to replacements.
    const std::vector<test::RefusalRow> rows = {
        {"number parameter not a number",
         [=] { EventChannel::queue(update("glow", withParameter(1, Value::FloatValue(nan)))); }, failed,
         "Material holds nan"},
        {"colour parameter infinite",
         [=] {
             EventChannel::queue(
                 update("glow", withParameter(2, Value::ColorValue(glm::dvec4(0.1, infinity, 0.3, 1.0)))));
         },
         failed, "Material holds inf"},
        {"plain number node, new material",
         [=] { EventChannel::queue(update("fresh", withParameter(3, Value::FloatValue(-infinity)))); }, failed,
         "Material holds -inf"},
    };
    test::expectRefusalRows(
        rows, controller, [this] { openWithMaterial(); }, [this]() -> project::EffectProject& { return project(); },
        errors);
}

TEST_F(ResourceControllerTest, UpdateSetsTheRendererFlagAndRemovalDoesNot) {
    openWithMaterial();
    // Clears what opening and preparing the project may have set, so a flag seen later stems from
    // the event alone.
    project().resetModificationFlags();
    EventChannel::queue(update("glow", sampleMaterial("Glow")));
    controller.dispatch();
    EXPECT_TRUE(project().rendererUpdateNeeded());
    // The update has just set the renderer flag; without this second reset the check after the
    // removal would see the old value.
    project().resetModificationFlags();
    EventChannel::queue(ui::MaterialResourceRemoveEvent{"glow"});
    controller.dispatch();
    EXPECT_FALSE(project().rendererUpdateNeeded());
    // Shows that the removal did take effect, so the unset renderer flag is not merely the result
    // of nothing having happened.
    EXPECT_TRUE(project().effectAssetModified());
}

TEST_F(ResourceControllerTest, UpdateAddsOnlyImagesWithNewIds) {
    openWithMaterial();
    emberlume::ImageResource kept = assets::loadImage(emberlume::test::testDataPath("assets/corners.png"),
                                                      emberlume::ColorSpace::linear, true);
    emberlume::ImageResource other =
        assets::loadImage(emberlume::test::testDataPath("assets/grey.png"), emberlume::ColorSpace::linear, true);
    // Places corners.png under the id held in advance. The event then offers grey.png under both
    // held and new, which lets one dispatch cover the id that is taken and the id that is free.
    project().effectAsset().effect().resources().images()["held"] = kept;
    auto event = update("glow", sampleMaterial("Glow"));
    event.material.images()["held"] = other;
    event.material.images()["new"] = other;
    EventChannel::queue(event);
    controller.dispatch();
    EXPECT_TRUE(errors.empty());
    const auto& images = asset().effect().resources().images();
    // An image already stored wins over the one sent with the material, so updating a material
    // does not alter images that other materials may share.
    EXPECT_EQ(images.at("held"), kept);
    EXPECT_EQ(images.at("new"), other);
}

// Values of parameters that still exist with the same type stay as the particle type set them;
// new or retyped parameters take the node's current value; values of deleted nodes go.
TEST_F(ResourceControllerTest, UpdateBringsTheParameterValuesOfEveryUserInLine) {
    openWithMaterial();
    auto& types = project().effectAsset().effect().particleTypes();
    // One entry per case: 1 matches its number node, 2 holds a number where the node is a colour,
    // and 99 has no node at all.
    types.at(0).materialInstance().materialParameters() = {
        {1, Value::FloatValue(0.9)}, {2, Value::FloatValue(7.0)}, {99, Value::FloatValue(1.0)}};
    // Particle type 1 uses a built-in material, so its entry for 99 must survive although no node
    // stands behind it.
    types.at(1).materialInstance().materialParameters() = {{99, Value::FloatValue(1.0)}};
    // A particle type of another custom material is left alone.
    emberlume::id_t third = types.add().id();
    // The id other is not among the stored materials. It only has to differ from glow for the
    // update to pass this particle type by.
    types.at(third).materialInstance() = MaterialInstance("other", false, {{99, Value::FloatValue(2.0)}});

    auto material = sampleMaterial("Glow");
    // Adds a parameter the particle type holds no value for yet. Its id is kept because the
    // expected values are keyed by it.
    emberlume::id_t added = material.shaderGraph().addNode("shader_node_number");
    material.shaderGraph().nodeParameterNode(added, true);
    material.shaderGraph().nodeParameter(added, 0u, Value::FloatValue(4.0));
    EventChannel::queue(update("glow", material));
    controller.dispatch();
    ASSERT_TRUE(errors.empty()) << errors.front().message;

    const auto& values = asset().effect().particleTypes().at(0).materialInstance().materialParameters();
    // Traced from the start values: 1 keeps 0.9 instead of the node's 0.5, 2 drops the mismatched
    // 7.0 for the node's colour, 99 disappears, and the new node brings its 4.0. Comparing whole
    // maps also catches entries that should have gone.
    const MaterialInstance::ParameterValues expected = {
        {1, Value::FloatValue(0.9)},
        {2, Value::ColorValue(glm::dvec4(0.1, 0.2, 0.3, 1.0))},
        {added, Value::FloatValue(4.0)},
    };
    EXPECT_EQ(values, expected);
    EXPECT_EQ(asset().effect().particleTypes().at(1).materialInstance().materialParameters().size(), 1u);
    EXPECT_EQ(asset().effect().particleTypes().at(third).materialInstance().materialParameters().at(99),
              Value::FloatValue(2.0));
}

TEST_F(ResourceControllerTest, RemovalPicksTheBuiltInMaterialOfEachRenderer) {
    // The built-in replacement is chosen by the particle type's renderer, so a row pairs a
    // renderer with the material id expected for it.
    struct Row {
        std::string name;
        ParticleRendererType renderer;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"sprite", ParticleRendererType::sprite, "SpriteUnlitAlpha"},
        {"trail", ParticleRendererType::trail, "TrailUnlitAlpha"},
        {"mesh", ParticleRendererType::mesh, "MeshUnlit"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openWithMaterial();
        // Set before the event is queued, since the controller reads the renderer while it handles
        // the removal.
        project().effectAsset().effect().particleTypes().at(0).renderer(row.renderer);
        // The material is already gone: the particle types that still name it move all the same.
        project().effectAsset().effect().resources().materials().erase("glow");
        EventChannel::queue(ui::MaterialResourceRemoveEvent{"glow"});
        controller.dispatch();
        EXPECT_TRUE(errors.empty());
        // The removal counts as one command even though the resource map no longer held glow,
        // because a particle type still had to be changed.
        EXPECT_EQ(undoCount(), 1u);
        const auto& type = asset().effect().particleTypes().at(0);
        EXPECT_EQ(type.materialInstance().materialId(), row.expected);
        EXPECT_TRUE(type.materialInstance().builtInMaterial());
        // Only the material is swapped; the renderer that determined the choice has to stay as it
        // was.
        EXPECT_EQ(type.renderer(), row.renderer);
        // Particle type 1 did not use glow, so its material stays the same whichever renderer the
        // row gives to type 0.
        EXPECT_EQ(asset().effect().particleTypes().at(1).materialInstance().materialId(), "SpriteUnlitAlpha");
    }
}

}
}
