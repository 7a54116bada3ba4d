/*
 * Checks the particle type edits of EffectProject: adding types and a default emitter, removing,
 * duplicating, and switching between built-in and custom materials. The fixture holds one project
 * with a fixed application folder, since default resource ids are derived from full paths under
 * it. Setup mostly changes the asset directly, while the operation under test runs through
 * editRoundTrips and its result is read back from the project. Ids tie the pieces together:
 * emitters and exclusion sets name types by id, and material values are keyed by parameter id.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/project/DefaultMaterialGraphs.h"
#include "editor/project/EffectProject.h"
#include "editor/project/ResourceHash.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "tests/support/ShaderLanguageFixture.h"
#include "tests/editor/project/EditingTestSupport.h"

namespace lumeditor::project {
namespace {

using emberlume::id_t;
using emberlume::ParticleRendererType;
using test::editRoundTrips;
using Value = emberlume::VariantParameter::Value;

// Replaces the default folder, that of the running executable, so that expected ids come from a
// known path. The hash is made from the path's text, so the files need not exist.
const std::filesystem::path applicationFolder = "/opt/emberlume";
const id_t textureParameter = 0;

// Builds the id of a linear image: the file name followed by the decimal hash of the full path, so
// "sprites/basic_01.png" becomes "basic_01.png" plus digits.
std::string imageId(const std::string& file) {
    auto path = applicationFolder / file;
    return path.filename().generic_string() + std::to_string(assets::ResourceHash(path, false)());
}

// The same scheme for a mesh without generated normals or reversal. Other import options would
// change the hash and with it the id.
std::string meshId(const std::string& file) {
    auto path = applicationFolder / file;
    return path.filename().generic_string() +
           std::to_string(assets::ResourceHash(path, assets::MeshNormalsAutoGeneration::none, false)());
}

class ParticleTypeOperationsTest : public ::testing::Test {
protected:
    ParticleTypeOperationsTest() { project.applicationDirectory(applicationFolder); }

    // Looks the collection up at each call, so a test that has assigned a new project or run an
    // edit works on the current asset.
    emberlume::ParticleTypeCollection& types() { return project.effectAsset().effect().particleTypes(); }
    emberlume::ParticleEmitter& emitter(id_t id) {
        return dynamic_cast<emberlume::ParticleEmitter&>(project.effectAsset().effect().sceneGraph().at(id));
    }

    // The id arises inside the edit callback and comes out through the captured reference. ASSERT
    // cannot be used here, because it returns without a value and this function returns an id.
    id_t addType(ParticleRendererType renderer, id_t parent) {
        id_t id;
        EXPECT_TRUE(editRoundTrips(project, "action_add", [&](EffectProject& p) { id = p.addParticleType(renderer, parent); }));
        return id;
    }

    rendering::BuiltInMaterialRepository materials;
    EffectProject project;
};

// The starting count is 100 for root sprites and meshes, but 10 for trails and for children. The
// renderer also picks the material, the texture and, for meshes, the cube; an unknown renderer
// value falls back to sprite.
TEST_F(ParticleTypeOperationsTest, NewTypesTakeCountMaterialAndMeshByRendererAndParent) {
    struct Case {
        std::string name;
        ParticleRendererType renderer;
        bool child;
        double count;
        std::string material;
        ParticleRendererType resultRenderer;
        std::string mesh;
        std::string texture;
    };
    std::vector<Case> cases = {
        {"root sprite", ParticleRendererType::sprite, false, 100, "SpriteUnlitAlpha", ParticleRendererType::sprite, "",
         imageId("sprites/basic_01.png")},
        {"root trail", ParticleRendererType::trail, false, 10, "TrailUnlitAlpha", ParticleRendererType::trail, "",
         imageId("sprites/basic_01.png")},
        {"root mesh", ParticleRendererType::mesh, false, 100, "MeshUnlit", ParticleRendererType::mesh,
         meshId("meshes/cube.obj"), imageId("sprites/basic_03.png")},
        {"unknown renderer as sprite", static_cast<ParticleRendererType>(7), false, 100, "SpriteUnlitAlpha",
         ParticleRendererType::sprite, "", imageId("sprites/basic_01.png")},
        {"child sprite", ParticleRendererType::sprite, true, 10, "SpriteUnlitAlpha", ParticleRendererType::sprite, "",
         imageId("sprites/basic_01.png")},
        {"child trail", ParticleRendererType::trail, true, 10, "TrailUnlitAlpha", ParticleRendererType::trail, "",
         imageId("sprites/basic_01.png")},
        {"child mesh also gets the cube", ParticleRendererType::mesh, true, 10, "MeshUnlit", ParticleRendererType::mesh,
         meshId("meshes/cube.obj"), imageId("sprites/basic_03.png")},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        project = EffectProject();
        // The new project is back at its default folder, so the fixed one must be set again or the
        // expected resource ids would not match.
        project.applicationDirectory(applicationFolder);
        // A child row first adds a root sprite. That one takes the name "Particle" and layer 1, so
        // the child gets "Particle1" and layer 2. A default id_t stands for no parent.
        id_t parent = row.child ? addType(ParticleRendererType::sprite, id_t()) : id_t();
        id_t id = addType(row.renderer, parent);
        const auto& type = types().at(id);
        EXPECT_EQ(type.name(), row.child ? "Particle1" : "Particle");
        EXPECT_EQ(type.layer(), row.child ? 2u : 1u);
        EXPECT_EQ(type.parentId(), parent);
        EXPECT_EQ(type.count().keyframes().points().at(0).value, row.count);
        EXPECT_EQ(type.materialInstance().materialId(), row.material);
        EXPECT_TRUE(type.materialInstance().builtInMaterial());
        EXPECT_EQ(type.renderer(), row.resultRenderer);
        EXPECT_EQ(type.meshRendererSettings().meshResourceId, row.mesh);
        EXPECT_EQ(type.materialInstance().materialParameters().at(textureParameter).valueResourceId(), row.texture);
        EXPECT_EQ(type.materialInstance().materialParameters().size(), materials.find(row.material)->parameters().size());
    }
}

TEST_F(ParticleTypeOperationsTest, TheDefaultEmitterListsOneNewSpriteType) {
    // The group gets id 0 in the empty scene graph, which is the parent passed to
    // addDefaultParticleEmitter.
    project.effectAsset().effect().sceneGraph().add<emberlume::GroupNode>(id_t()).name("Root");
    id_t id;
    ASSERT_TRUE(editRoundTrips(project, "action_add", [&](EffectProject& p) { id = p.addDefaultParticleEmitter(0); }));
    EXPECT_EQ(emitter(id).name(), "Emitter");
    EXPECT_EQ(emitter(id).parentId(), id_t(0));
    EXPECT_EQ(emitter(id).duration(), 2.0);
    ASSERT_EQ(emitter(id).particleTypes(), (std::vector<id_t>{0}));
    EXPECT_EQ(types().at(0).name(), "Particle");
    EXPECT_EQ(types().at(0).renderer(), ParticleRendererType::sprite);
}

TEST_F(ParticleTypeOperationsTest, RemovingATypeDropsEveryReferenceAndLiftsItsChildren) {
    project = EffectProject(test::sampleAsset());
    auto& scene = project.effectAsset().effect().sceneGraph();
    // Together with the next lines this builds the chain 1, 0, 2 from parent to child. Removing
    // type 0 from the middle must hang type 2 onto type 1 instead of leaving it with a missing
    // parent.
    types().parent(0, 1);
    types().add().name("Child of 0");  // id 2
    types().parent(2, 0);
    // Type 0 is listed twice, so a removal that erased just the first match would leave {1, 0}
    // instead of {1}.
    emitter(1).particleTypes({0, 1, 0});
    dynamic_cast<emberlume::ForceField&>(scene.at(2)).exclusionSet() = {0, 1};
    dynamic_cast<emberlume::Collider&>(scene.at(4)).exclusionSet() = {0};

    ASSERT_TRUE(editRoundTrips(project, "action_remove", [](EffectProject& p) { p.removeParticleType(0); }));
    EXPECT_FALSE(types().contains(0));
    EXPECT_EQ(types().parentId(2), id_t(1));
    EXPECT_EQ(emitter(1).particleTypes(), (std::vector<id_t>{1}));
    EXPECT_EQ(dynamic_cast<emberlume::ForceField&>(scene.at(2)).exclusionSet(), (std::set<id_t>{1}));
    EXPECT_TRUE(dynamic_cast<emberlume::Collider&>(scene.at(4)).exclusionSet().empty());

    // An id no type holds is still cleared from the nodes that name it.
    emberlume::ParticleEmitter& listing = emitter(1);
    listing.addParticleType(9);
    ASSERT_TRUE(editRoundTrips(project, "action_remove", [](EffectProject& p) { p.removeParticleType(9); }));
    EXPECT_EQ(emitter(1).particleTypes(), (std::vector<id_t>{1}));
}

TEST_F(ParticleTypeOperationsTest, DuplicatesCountUpFromTheSourceAndAreListedNowhere) {
    project = EffectProject(test::sampleAsset());
    types().add();
    types().add();
    types().remove(2);  // types 0, 1 and 3
    emitter(1).particleTypes({0});
    struct Step {
        std::string name;
        id_t source;
        unsigned int expected;
    };
    // The steps build on each other. Counting up from 0 passes 1 and takes 2; from 1 it then
    // passes 2 and 3 and takes 4; from 3 it passes 4 and takes 5.
    std::vector<Step> steps = {{"first free above 0", 0, 2}, {"first free above 1", 1, 4}, {"above 3", 3, 5}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        id_t copy;
        ASSERT_TRUE(editRoundTrips(project, "action_duplicate",
                                   [&](EffectProject& p) { copy = p.duplicateParticleType(step.source); }));
        EXPECT_EQ(copy.value(), step.expected);
        EXPECT_EQ(types().at(copy).name(), types().at(step.source).name());
        EXPECT_EQ(types().at(copy).parentId(), types().at(step.source).parentId());
    }
    EXPECT_EQ(emitter(1).particleTypes(), (std::vector<id_t>{0}));
    test::ErrorRecorder recorder;
    // Duplicating an id that no type holds fails the edit with one error, unlike removal and
    // material switches, which accept unknown ids.
    EXPECT_FALSE(editRoundTrips(project, "action_duplicate", [](EffectProject& p) { p.duplicateParticleType(40); }));
    EXPECT_EQ(recorder.errors.size(), 1u);
}

TEST_F(ParticleTypeOperationsTest, BuiltInMaterialSwitchesKeepSharedValuesOfTheSameType) {
    id_t id = addType(ParticleRendererType::sprite, id_t());
    auto& values = types().at(id).materialInstance().materialParameters();
    // The texture sits under an id that the built-in materials share, so it should survive the
    // switches, while the value added next should be dropped.
    values[textureParameter] = Value::ImageResourceValue("mine.png");
    values[id_t(4000)] = Value::FloatValue(1.5);  // a value no built-in material defines

    struct Step {
        std::string name;
        std::string material;
        ParticleRendererType renderer;
        std::string texture;
    };
    // Each step starts from the state the previous one left, which is why the missing material
    // still expects the trail renderer.
    std::vector<Step> steps = {
        {"other sprite material keeps the texture", "SpriteUnlitAdditive", ParticleRendererType::sprite, "mine.png"},
        {"trail material sets the trail renderer", "TrailUnlitAlpha", ParticleRendererType::trail, "mine.png"},
        {"missing name changes nothing", "NoSuchMaterial", ParticleRendererType::trail, "mine.png"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(editRoundTrips(project, "action_set", [&](EffectProject& p) {
            p.useBuiltInMaterialForParticleType(id, step.material);
            // No type has id 77. The call must neither fail the edit nor create a type, as the
            // count of 1 after the loop confirms.
            p.useBuiltInMaterialForParticleType(77, step.material);
        }));
        const auto& instance = types().at(id).materialInstance();
        EXPECT_EQ(types().at(id).renderer(), step.renderer);
        EXPECT_EQ(instance.materialParameters().at(textureParameter).valueResourceId(), step.texture);
        EXPECT_FALSE(instance.materialParameters().contains(id_t(4000)));
    }
    EXPECT_EQ(types().count(), 1u);

    // A value of another type under a shared id gives way to the material's default texture.
    types().at(id).materialInstance().materialParameters()[textureParameter] = Value::FloatValue(2.0);
    ASSERT_TRUE(editRoundTrips(project, "action_set",
                               [&](EffectProject& p) { p.useBuiltInMaterialForParticleType(id, "MeshUnlit"); }));
    EXPECT_EQ(types().at(id).renderer(), ParticleRendererType::mesh);
    EXPECT_EQ(types().at(id).materialInstance().materialParameters().at(textureParameter).valueResourceId(),
              imageId("sprites/basic_03.png"));
}

TEST_F(ParticleTypeOperationsTest, CustomMaterialsResetEveryValueAndKeepTheRenderer) {
    emberlume::test::loadCompiledLanguage();
    id_t id = addType(ParticleRendererType::trail, id_t());
    auto graph = assets::buildTextureShaderGraph("tex.png");
    // Image nodes are collected first, so the graph is not changed while its nodes are being
    // walked.
    std::vector<id_t> imageNodes;
    for (const auto& [nodeId, node] : graph.nodes()) {
        if (!node.parameters().empty() && node.parameters()[0].type() == Value::type_resource_image) {
            imageNodes.push_back(nodeId);
        }
    }
    // After this call the image shows up as a material value under the node's own id, which the
    // lookup with imageNodes[0] relies on.
    for (id_t nodeId : imageNodes) {
        graph.nodeParameterNode(nodeId, true);
    }
    project.effectAsset().effect().resources().materials()["custom"] =
        emberlume::MaterialResource("Custom", emberlume::BlendMode::additive, emberlume::LightingMode::unlit, graph);
    auto& values = types().at(id).materialInstance().materialParameters();
    values[id_t(4000)] = Value::FloatValue(1.5);

    // The whole asset is compared, not just the material, because an unknown material id must
    // leave everything alone while still counting as a successful edit.
    auto before = test::json(project.effectAsset());
    ASSERT_TRUE(editRoundTrips(project, "action_set",
                               [&](EffectProject& p) { p.useCustomMaterialForParticleType(id, "absent"); }));
    EXPECT_EQ(test::json(project.effectAsset()), before) << "a material the effect lacks changes nothing";

    ASSERT_TRUE(editRoundTrips(project, "action_set",
                               [&](EffectProject& p) { p.useCustomMaterialForParticleType(id, "custom"); }));
    const auto& instance = types().at(id).materialInstance();
    const auto& material = project.effectAsset().effect().resources().materials().at("custom");
    EXPECT_EQ(instance.materialId(), "custom");
    EXPECT_FALSE(instance.builtInMaterial());
    ASSERT_FALSE(material.shaderGraph().shaderParameters().empty());
    EXPECT_EQ(instance.materialParameters().size(), material.shaderGraph().shaderParameters().size());
    ASSERT_EQ(imageNodes.size(), 1u);
    EXPECT_EQ(instance.materialParameters().at(imageNodes[0]).valueResourceId(), "tex.png");
    EXPECT_FALSE(instance.materialParameters().contains(id_t(4000)));
    // Unlike a built-in material, a custom one does not decide the renderer, so the trail chosen
    // at creation stays.
    EXPECT_EQ(types().at(id).renderer(), ParticleRendererType::trail);
}

}
}
