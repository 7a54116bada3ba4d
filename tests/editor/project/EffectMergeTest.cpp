/*
 * Merges one effect into a project and checks that ids, names, references and resources move
 * without disturbing what the project held; the second half adds emitters from preset effects.
 * Successful edits run through the history helper, so undo and redo are checked along the way. A
 * merge fills two maps, from incoming node and type ids to new ones, and the tests use them to
 * find what arrived. Refused edits must report one error and leave both the asset and the history
 * as they were.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/assets/EffectAssetImport.h"
#include "editor/project/DefaultMaterialGraphs.h"
#include "editor/project/EffectProject.h"
#include "engine/computegraph/UtilComputeNodes.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/DragField.h"
#include "engine/effect/PointLightSource.h"
#include "engine/effect/VectorField.h"
#include "tests/support/ShaderLanguageFixture.h"
#include "tests/editor/project/EditingTestSupport.h"

namespace lumeditor::project {
namespace {

using emberlume::id_t;
using test::editRoundTrips;
using test::ErrorRecorder;
using test::json;
using IdMap = EffectProject::IdMap;

// Plain numbers in an ordered map can be compared directly with the literal tables below.
std::map<unsigned int, unsigned int> sorted(const IdMap& map) {
    std::map<unsigned int, unsigned int> result;
    for (const auto& [from, to] : map) {
        result.emplace(from.value(), to.value());
    }
    return result;
}

// The invalid parent id makes each group a root. Ids are handed out from 0, so groups(5) leaves 4
// as the largest node id.
emberlume::EffectAsset groups(unsigned int count) {
    emberlume::EffectAsset asset;
    for (unsigned int i = 0; i < count; ++i) {
        asset.effect().sceneGraph().add<emberlume::GroupNode>(id_t()).name("Project group " + std::to_string(i));
    }
    return asset;
}

// Group 0 (root) with an emitter 1 below it listing types 0 and 7 (7 is not in the effect) and
// an attraction field 2 excluding both; type 0 named like a common project node.
emberlume::EffectAsset incomingAsset() {
    emberlume::EffectAsset asset;
    auto& scene = asset.effect().sceneGraph();
    scene.add<emberlume::GroupNode>(id_t()).name("Group");
    auto& emitter = scene.add<emberlume::ParticleEmitter>(0);
    emitter.name("Emitter");
    // Type 7 does not exist in this effect. A merge has to drop it instead of carrying over a
    // number that could name some other type.
    emitter.particleTypes({0, 7});
    auto& field = scene.add<emberlume::AttractionField>(0);
    field.name("Field");
    field.exclusionSet() = {0, 7};
    field.startTrigger(1);
    asset.effect().particleTypes().add().name("Root");
    // The trigger and input ids are not 0, and they differ, so a shift by the wrong base shows up
    // in the results.
    asset.effect().triggers()[1] = emberlume::Trigger("Go");
    asset.effect().inputs()[2] = emberlume::EffectInput("Speed", emberlume::VariantValue());
    return asset;
}

// Merges as one undoable command and returns the node map; the type map is handed out only to
// callers that pass a pointer for it.
IdMap merged(EffectProject& project, const emberlume::EffectAsset& incoming, bool settings, IdMap* typesOut = nullptr) {
    IdMap nodes;
    IdMap types;
    EXPECT_TRUE(editRoundTrips(project, "action_add",
                               [&](EffectProject& p) { p.merge(incoming, settings, nodes, types); }));
    if (typesOut != nullptr) {
        *typesOut = types;
    }
    return nodes;
}

// Each kind of id has its own base, one above the largest in use, or 1 when there is none. The new
// id is the base plus the incoming id.
TEST(EffectMergeTest, IdsMoveAboveTheProjectsAndReferencesFollow) {
    struct Case {
        std::string name;
        emberlume::EffectAsset project;
        std::map<unsigned int, unsigned int> nodeMap;
        std::map<unsigned int, unsigned int> typeMap;
        unsigned int trigger;
        unsigned int input;
    };
    // Types 0 and 1 give base 2, so type 0 becomes 2. Trigger 4 gives base 5, so trigger 1 becomes
    // 6. Input 0 gives base 1, so input 2 becomes 3.
    auto withTypes = groups(5);
    withTypes.effect().particleTypes().add();
    withTypes.effect().particleTypes().add();
    withTypes.effect().triggers()[4] = emberlume::Trigger("Go");
    withTypes.effect().inputs()[0] = emberlume::EffectInput("Speed", emberlume::VariantValue());
    std::vector<Case> cases = {
        {"empty project: every base is 1", emberlume::EffectAsset(), {{0, 1}, {1, 2}, {2, 3}}, {{0, 1}}, 2, 3},
        {"largest node id 4", groups(5), {{0, 5}, {1, 6}, {2, 7}}, {{0, 1}}, 2, 3},
        {"types, triggers and inputs in use", withTypes, {{0, 5}, {1, 6}, {2, 7}}, {{0, 2}}, 6, 3},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EffectProject project(row.project);
        IdMap types;
        auto nodes = merged(project, incomingAsset(), false, &types);
        EXPECT_EQ(sorted(nodes), row.nodeMap);
        EXPECT_EQ(sorted(types), row.typeMap);
        const auto& effect = project.effectAsset().effect();
        const auto& scene = effect.sceneGraph();
        id_t group = nodes.at(0);
        // A root of the incoming effect stays a root and is not hung below a project node.
        EXPECT_FALSE(scene.at(group).parentId().valid());
        EXPECT_EQ(scene.at(nodes.at(1)).parentId(), group);
        auto& emitter = dynamic_cast<const emberlume::ParticleEmitter&>(scene.at(nodes.at(1)));
        EXPECT_EQ(emitter.particleTypes(), (std::vector<id_t>{types.at(0)})) << "type 7 was not merged";
        auto& field = dynamic_cast<const emberlume::ForceField&>(scene.at(nodes.at(2)));
        // The exclusion set is rewritten like the emitter's list: known types are mapped and type
        // 7 disappears.
        EXPECT_EQ(field.exclusionSet(), (std::set<id_t>{types.at(0)}));
        EXPECT_EQ(field.startTrigger(), id_t(row.trigger));
        EXPECT_EQ(effect.triggers().at(row.trigger).name(), "Go");
        EXPECT_EQ(effect.inputs().at(row.input).name(), "Speed") << "inputs keep their names";
    }
}

TEST(EffectMergeTest, MergedNamesAreMadeUniqueAcrossNodesAndTypes) {
    EffectProject project(test::sampleAsset());  // holds a node "Root" and types "Particle", "Particle1"
    auto incoming = incomingAsset();
    incoming.effect().particleTypes().add().name("Particle");
    IdMap types;
    auto nodes = merged(project, incoming, false, &types);
    const auto& effect = project.effectAsset().effect();
    // Nodes and particle types share one set of names. The type Root clashes with a project node
    // and becomes Root1, Particle skips the taken Particle1 and becomes Particle2, and Group has
    // no clash and keeps its name.
    EXPECT_EQ(effect.particleTypes().at(types.at(0)).name(), "Root1");
    EXPECT_EQ(effect.particleTypes().at(types.at(1)).name(), "Particle2");
    EXPECT_EQ(effect.sceneGraph().at(nodes.at(1)).name(), "Emitter1");
    EXPECT_EQ(effect.sceneGraph().at(nodes.at(0)).name(), "Group");
}

TEST(EffectMergeTest, ComputeGraphsReadTheMovedInputs) {
    auto incoming = incomingAsset();
    emberlume::ComputeGraph graph;
    id_t output = graph.addNode<emberlume::Merge4ComputeNode>();
    id_t source = graph.addNode<emberlume::Merge4ComputeNode>();
    // Input slot 0 of the output node reads effect input 2, and slot 1 reads the other compute
    // node. Only the first kind of link depends on ids that a merge moves.
    graph.linkNodeToInput(output, 0, 2);
    graph.linkNodes(source, output, 0u, 1u);
    // The same graph goes on a scene node and on a particle type, since the merge has to rewrite
    // the properties of both.
    incoming.effect().sceneGraph().at(0).scale().computeGraph(graph);
    incoming.effect().particleTypes().at(0).opacityVariance().computeGraph(graph);

    EffectProject project(groups(2));
    // With 3 as the largest input id the base is 4, so the incoming input 2 ends up as 6.
    project.effectAsset().effect().inputs()[3] = emberlume::EffectInput("Size", emberlume::VariantValue());
    IdMap types;
    auto nodes = merged(project, incoming, false, &types);
    const auto& effect = project.effectAsset().effect();
    ASSERT_TRUE(effect.inputs().contains(2 + 4));
    for (const auto* property : {&effect.sceneGraph().at(nodes.at(0)).scale().computeGraph(),
                                 &effect.particleTypes().at(types.at(0)).opacityVariance().computeGraph()}) {
        const auto& links = property->node(output).inputLinks();
        EXPECT_EQ(links.at(0).slot, 6u) << "input 2 moved up by the input base 4";
        // A link without a valid node refers to an effect input, and its slot is then the input's
        // id.
        EXPECT_FALSE(links.at(0).node.valid());
        EXPECT_EQ(links.at(1).node, source) << "links between compute nodes are kept";
        EXPECT_EQ(links.at(1).slot, 0u);
    }
}

// The flag decides over the 3D switch and the camera, whereas the render settings stay the
// project's own in both passes.
TEST(EffectMergeTest, SettingsAreTakenOnlyWhenAsked) {
    auto incoming = incomingAsset();
    incoming.effect().enable3d(true);
    incoming.cameraSettings().zoom = 4.0;
    incoming.renderSettings().frameWidth = 77;
    for (bool settings : {false, true}) {
        SCOPED_TRACE(settings ? "with settings" : "without settings");
        // A new project for each pass, so settings taken in one cannot show up in the other.
        EffectProject project;
        merged(project, incoming, settings);
        EXPECT_EQ(project.effectAsset().effect().is3d(), settings);
        EXPECT_EQ(project.effectAsset().cameraSettings().zoom, settings ? 4.0 : 1.0);
        EXPECT_NE(project.effectAsset().renderSettings().frameWidth, 77u) << "render settings are never taken";
    }
}

// Each kind of resource has an incoming entry whose id the project already uses for other content,
// and one image is the same on both sides. The incoming entries must move, the identical one must
// be shared, and every reference to a moved id has to follow.
TEST(EffectMergeTest, ClashingResourcesOfOtherContentAreRenamedWithTheirReferences) {
    emberlume::test::loadCompiledLanguage();
    EffectProject project(groups(1));
    auto& own = project.effectAsset().effect().resources();
    emberlume::ImageResource projectImage;
    projectImage.name("project image");
    emberlume::ImageResource sameImage;
    sameImage.name("shared image");
    own.images()["a.png"] = projectImage;
    // Takes the first candidate for a new name, so the incoming a.png has to go on to a.png2.
    own.images()["a.png1"] = projectImage;
    own.images()["shared.png"] = sameImage;
    own.meshes()["cube"] = emberlume::MeshResource("project cube");
    own.materials()["mat"] = emberlume::MaterialResource("project material", emberlume::BlendMode::normal,
                                                         emberlume::LightingMode::unlit, assets::buildEmptyShaderGraph());
    emberlume::VectorFieldResource projectField;
    projectField.name("project field");
    own.vectorFields()["wind"] = projectField;

    auto incoming = incomingAsset();
    auto& theirs = incoming.effect().resources();
    emberlume::ImageResource incomingImage;
    incomingImage.name("incoming image");
    theirs.images()["a.png"] = incomingImage;
    theirs.images()["shared.png"] = sameImage;
    theirs.meshes()["cube"] = emberlume::MeshResource("incoming cube");
    // The material's graph refers to a.png itself, so the rename must reach into shader graphs as
    // well as particle types.
    theirs.materials()["mat"] = emberlume::MaterialResource("incoming material", emberlume::BlendMode::additive,
                                                            emberlume::LightingMode::unlit,
                                                            assets::buildTextureShaderGraph("a.png"));
    emberlume::VectorFieldResource incomingField;
    incomingField.name("incoming field");
    theirs.vectorFields()["wind"] = incomingField;
    auto& type = incoming.effect().particleTypes().at(0);
    type.materialInstance() = emberlume::MaterialInstance("mat", theirs.materials().at("mat"));
    // One parameter names the image that will be renamed and the next one the shared image, which
    // must keep its id.
    type.materialInstance().materialParameters()[900] = emberlume::VariantParameter::Value::ImageResourceValue("a.png");
    type.materialInstance().materialParameters()[901] =
        emberlume::VariantParameter::Value::ImageResourceValue("shared.png");
    type.meshRendererSettings().meshResourceId = "cube";
    auto& vector = incoming.effect().sceneGraph().add<emberlume::VectorField>(0);
    vector.vectorFieldResourceId("wind");

    IdMap types;
    auto nodes = merged(project, incoming, false, &types);
    const auto& effect = project.effectAsset().effect();
    const auto& resources = effect.resources();
    // Project resources are untouched.
    EXPECT_EQ(resources.images().at("a.png"), projectImage);
    EXPECT_EQ(resources.images().at("a.png1"), projectImage);
    EXPECT_EQ(resources.meshes().at("cube").name(), "project cube");
    EXPECT_EQ(resources.materials().at("mat").name(), "project material");
    EXPECT_EQ(resources.vectorFields().at("wind").name(), "project field");
    // Incoming ones moved to the first id free on both sides; identical content shares its id.
    EXPECT_EQ(resources.images().at("a.png2"), incomingImage);
    // Two project images, the shared one and a.png2 make four; a second copy of the shared image
    // would make five.
    EXPECT_EQ(resources.images().size(), 4u);
    EXPECT_EQ(resources.meshes().at("cube1").name(), "incoming cube");
    EXPECT_EQ(resources.materials().at("mat1").name(), "incoming material");
    EXPECT_EQ(resources.vectorFields().at("wind1").name(), "incoming field");
    // Every reference follows.
    const auto& mergedType = effect.particleTypes().at(types.at(0));
    EXPECT_EQ(mergedType.materialInstance().materialId(), "mat1");
    EXPECT_FALSE(mergedType.materialInstance().builtInMaterial());
    EXPECT_EQ(mergedType.materialInstance().materialParameters().at(900).valueResourceId(), "a.png2");
    EXPECT_EQ(mergedType.materialInstance().materialParameters().at(901).valueResourceId(), "shared.png");
    EXPECT_EQ(mergedType.meshRendererSettings().meshResourceId, "cube1");
    // The vector field was added after nodes 0, 1 and 2 of the incoming effect, so its incoming id
    // is 3.
    EXPECT_EQ(dynamic_cast<const emberlume::VectorField&>(effect.sceneGraph().at(nodes.at(3))).vectorFieldResourceId(),
              "wind1");
    // An asset with nothing but the merged material, so the image can be found only through the
    // material's graph.
    emberlume::EffectAsset materialOnly;
    materialOnly.effect().resources().materials()["m"] = resources.materials().at("mat1");
    EXPECT_TRUE(materialOnly.usesResource("a.png2"));
    EXPECT_FALSE(materialOnly.usesResource("a.png"));
}

// Each row puts one kind of id so near its upper end that the shifted incoming ids no longer fit.
// The merge has to refuse before changing anything, both as a command and when called directly.
TEST(EffectMergeTest, IdsBeyondTheRangeAreRefusedAndNothingIsMerged) {
    struct Case {
        std::string name;
        std::function<void(emberlume::Effect&)> prepareProject;
    };
    std::vector<Case> cases = {
        {"node ids",
         [](emberlume::Effect& effect) {
             // The next free id would be maxNodeId, which leaves room for one node, while the
             // incoming effect has three.
             effect.sceneGraph().add(emberlume::GroupNode(emberlume::SceneGraph::maxNodeId - 1, id_t()), 1);
         }},
        {"particle type ids",
         [](emberlume::Effect& effect) {
             // The largest id allowed for a stored type is taken, so even one more type has no
             // place.
             emberlume::ParticleType type(emberlume::ParticleTypeCollection::maxStoredId);
             effect.particleTypes().add(type, 0);
         }},
        {"trigger ids", [](emberlume::Effect& effect) { effect.triggers()[id_t::nullValue - 2] = emberlume::Trigger("Last"); }},
        {"input ids that would reach the null id",
         [](emberlume::Effect& effect) {
             // The next free id would be the null id itself, which cannot name an input.
             effect.inputs()[id_t::nullValue - 1] = emberlume::EffectInput("Last", emberlume::VariantValue());
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EffectProject project;
        row.prepareProject(project.effectAsset().effect());
        std::string before = json(project.effectAsset());
        ErrorRecorder recorder;
        // Starts with an entry, so the check for an empty map below shows that a refused merge
        // clears what the caller passed in.
        IdMap nodes{{1, 1}};
        IdMap types;
        // Run as a command, the failure does not reach the caller: it arrives at the recorder as
        // an error, and no undo entry is made. The direct call further down throws instead.
        project.modify("action_add", {}, [&](EffectProject& p) { p.merge(incomingAsset(), false, nodes, types); });
        EXPECT_TRUE(project.effectCommandStack().undoCommands().empty());
        ASSERT_EQ(recorder.errors.size(), 1u);
        EXPECT_NE(recorder.errors[0].message.find("largest"), std::string::npos) << recorder.errors[0].message;
        EXPECT_EQ(json(project.effectAsset()), before);
        EXPECT_TRUE(nodes.empty());

        // Called directly, outside the history, the merge leaves the effect as it was too.
        EXPECT_THROW(project.merge(incomingAsset(), false, nodes, types), std::exception);
        EXPECT_EQ(json(project.effectAsset()), before);
    }
}

// Runs presets from memory through the caching loader, so the tests control both what a preset
// holds and how often it is read.
class EmitterPresetTest : public ::testing::Test {
protected:
    // Emitter 1 (types 0, 1) and emitter 3 (type 2) under group 0, a drag field 2 under emitter
    // 1 and a light 4 under group 0; type 3 belongs to no emitter.
    static emberlume::EffectAsset preset() {
        emberlume::EffectAsset asset;
        auto& scene = asset.effect().sceneGraph();
        scene.add<emberlume::GroupNode>(id_t()).name("Preset group");
        // Nodes get their ids in the order of these calls, which is how the parent ids 0 and 1
        // below are known. The type ids listed here exist only once the types are added further
        // down.
        scene.add<emberlume::ParticleEmitter>(0).particleTypes({0, 1});
        scene.add<emberlume::DragField>(1).name("Drag");
        scene.add<emberlume::ParticleEmitter>(0).particleTypes({2});
        scene.add<emberlume::PointLightSource>(0).name("Lamp");
        for (const char* name : {"Spark", "Smoke", "Other", "Unused"}) {
            asset.effect().particleTypes().add().name(name);
        }
        // Makes Smoke a child of Spark, a link that has to survive when both types get new ids.
        asset.effect().particleTypes().parent(1, 0);
        return asset;
    }

    // Counts the actual reads. The lambda refers to loads, declared after it, which is fine
    // because it runs only when a preset is asked for, long after the fixture is built.
    assets::CachedAssetLoader<emberlume::EffectAsset> presets{[this](const std::filesystem::path& path) {
        ++loads;
        if (path == "empty.emfx") {
            return groups(1);
        }
        if (path != "fire.emfx") {
            // Plays the part of a file that cannot be read; the message must come through to the
            // error recorder.
            throw std::runtime_error("Failed to read file");
        }
        return preset();
    }};
    int loads = 0;
    EffectProject project{test::sampleAsset()};
};

// Adds the same preset twice, once under the root group and once as a root itself, and checks the
// first emitter in detail and the totals after both.
TEST_F(EmitterPresetTest, TheFirstEmitterArrivesWithItsTypesAndItsOwnSubtreeOnly) {
    id_t added;
    ASSERT_TRUE(editRoundTrips(project, "action_add", [&](EffectProject& p) {
        added = p.addParticleEmitter(0, "fire.emfx", false, presets);
    }));
    ASSERT_TRUE(editRoundTrips(project, "action_add", [&](EffectProject& p) {
        p.addParticleEmitter(id_t(), "fire.emfx", false, presets);
    }));
    // Two additions, each of them undone and redone, still cost one read.
    EXPECT_EQ(loads, 1) << "the preset is read once";
    const auto& effect = project.effectAsset().effect();
    const auto& emitter = dynamic_cast<const emberlume::ParticleEmitter&>(effect.sceneGraph().at(added));
    EXPECT_EQ(emitter.parentId(), id_t(0));
    EXPECT_TRUE(emitter.primary());
    std::vector<std::string> typeNames;
    // Follows the emitter's own order, so the comparison checks the order of its types as well as
    // their names.
    for (id_t id : emitter.particleTypes()) {
        typeNames.push_back(effect.particleTypes().at(id).name());
    }
    EXPECT_EQ(typeNames, (std::vector<std::string>{"Spark", "Smoke"}));
    // The parent link between the two types was mapped to their new ids.
    EXPECT_EQ(effect.particleTypes().at(emitter.particleTypes()[1]).parentId(), emitter.particleTypes()[0]);
    // Two merges of the preset: each brings one emitter, its two types and the drag field below
    // it. The lamp lay beside the emitter: it would light every other emitter, so it stays out.
    EXPECT_EQ(effect.particleTypes().count(), 2u + 2u + 2u);
    EXPECT_EQ(effect.sceneGraph().count(), 6u + 2u + 2u);
    // Names are made unique on merging, so the plain name Drag belongs to the first addition, and
    // its parent must be the first emitter.
    auto dragIndex = effect.sceneGraph().indexOfName("Drag");
    ASSERT_NE(dragIndex, emberlume::SceneGraph::noIndex);
    EXPECT_EQ(effect.sceneGraph().atIndex(dragIndex).parentId(), added);
    EXPECT_EQ(effect.sceneGraph().indexOfName("Lamp"), emberlume::SceneGraph::noIndex);
}

// A preset's force beside its emitter bends every particle of the effect it lands in; adding
// the emitter must leave the rest of the effect as it was.
TEST_F(EmitterPresetTest, AForceBesideThePresetsEmitterStaysOut) {
    assets::CachedAssetLoader<emberlume::EffectAsset> withGravity{[](const std::filesystem::path&) {
        emberlume::EffectAsset asset;
        auto& scene = asset.effect().sceneGraph();
        // Emitter and field are both roots, so neither is below the other. The emitter lists type
        // 0 before that type is added a few lines down.
        scene.add<emberlume::ParticleEmitter>(id_t()).particleTypes({0});
        scene.add<emberlume::AccelerationField>(id_t()).name("Gravity");
        asset.effect().particleTypes().add().name("Drop");
        return asset;
    }};
    const std::size_t nodesBefore = project.effectAsset().effect().sceneGraph().count();
    ASSERT_TRUE(editRoundTrips(project, "action_add", [&](EffectProject& p) {
        p.addParticleEmitter(id_t(), "fountain.emfx", false, withGravity);
    }));
    const auto& scene = project.effectAsset().effect().sceneGraph();
    // Exactly one more node, the emitter.
    EXPECT_EQ(scene.count(), nodesBefore + 1);
    EXPECT_EQ(scene.indexOfName("Gravity"), emberlume::SceneGraph::noIndex);
}

// The whole node as text, so a change to any value it saves shows up in a plain string comparison.
std::string nodeJson(const emberlume::Node& node) {
    nlohmann::ordered_json j;
    emberlume::to_json(j, node);
    return j.dump();
}

// Every shipped emitter preset, added to a project with an emitter of its own: the nodes and
// particle types that were there stay exactly as they were, and what arrives is the new
// emitter and nodes below it, no force field or collider (they act on the whole effect).
TEST_F(EmitterPresetTest, ShippedEmitterPresetsChangeNothingElseInTheEffect) {
    assets::CachedAssetLoader<emberlume::EffectAsset> shipped{
        [](const std::filesystem::path& path) { return assets::loadEffectAssetLoggingWarnings(path); }};
    std::vector<std::filesystem::path> paths;
    // Presets lie two levels down, in one folder for each category.
    for (const auto& category : std::filesystem::directory_iterator(EMBERLUME_SHIPPED_DATA_DIR "/emitters")) {
        for (const auto& file : std::filesystem::directory_iterator(category.path())) {
            paths.push_back(file.path());
        }
    }
    // An empty folder would otherwise let the test pass without looking at a single preset.
    ASSERT_FALSE(paths.empty());
    for (const auto& path : paths) {
        SCOPED_TRACE(path.filename().string());
        // A new project for each preset, so names and ids from one cannot affect the next.
        EffectProject target{test::sampleAsset()};
        // Read before and after the edit, so it relies on the project keeping its effect in the
        // same place through modify, undo and redo.
        const auto& effect = target.effectAsset().effect();
        std::map<std::uint64_t, std::string> nodesBefore;
        // Remembers every node under its id, which later tells old nodes from new ones as well as
        // showing changes.
        for (const auto& node : effect.sceneGraph()) {
            nodesBefore[node->id().value()] = nodeJson(*node);
        }
        std::size_t typesBefore = effect.particleTypes().count();
        id_t added;
        ASSERT_TRUE(editRoundTrips(target, "action_add", [&](EffectProject& p) {
            added = p.addParticleEmitter(id_t(), path, false, shipped);
        }));
        for (const auto& node : effect.sceneGraph()) {
            auto before = nodesBefore.find(node->id().value());
            if (before != nodesBefore.end()) {
                EXPECT_EQ(nodeJson(*node), before->second) << node->name();
                continue;
            }
            // Walks up from the node itself, so the new emitter counts as inside its own subtree.
            // A node outside it runs past its root to an invalid id, and the check after the loop
            // fails.
            id_t ancestor = node->id();
            while (ancestor.valid() && ancestor != added) {
                ancestor = effect.sceneGraph().parentId(ancestor);
            }
            EXPECT_EQ(ancestor, added) << node->name() << " arrived outside the new emitter";
            // A force or collider acts on every emitter of the effect, wherever it stands.
            EXPECT_EQ(dynamic_cast<const emberlume::ForceField*>(node.get()), nullptr) << node->name();
            EXPECT_EQ(dynamic_cast<const emberlume::Collider*>(node.get()), nullptr) << node->name();
        }
        const auto& emitter = dynamic_cast<const emberlume::ParticleEmitter&>(effect.sceneGraph().at(added));
        // The number of types grows by exactly those the emitter lists, so types the preset's
        // other emitters use stay out.
        EXPECT_EQ(effect.particleTypes().count(), typesBefore + emitter.particleTypes().size());
    }
}

TEST_F(EmitterPresetTest, ASubEmitterIsSecondaryAndItsTypesDescendFromTheParentsFirstType) {
    auto& emitter = dynamic_cast<emberlume::ParticleEmitter&>(project.effectAsset().effect().sceneGraph().at(1));
    // The order is turned round so that the first type in the list is 1 and not the lowest id;
    // taking the lowest would fail below.
    emitter.particleTypes({1, 0});
    id_t added;
    ASSERT_TRUE(editRoundTrips(project, "action_add", [&](EffectProject& p) {
        added = p.addParticleEmitter(1, "fire.emfx", true, presets);
    }));
    const auto& effect = project.effectAsset().effect();
    const auto& sub = dynamic_cast<const emberlume::ParticleEmitter&>(effect.sceneGraph().at(added));
    EXPECT_EQ(sub.parentId(), id_t(1));
    EXPECT_FALSE(sub.primary());
    EXPECT_EQ(sub.emissionMode(), emberlume::ParticleEmitter::EmissionMode::burst_end);
    ASSERT_EQ(sub.particleTypes().size(), 2u);
    // Both types hang directly below type 1, even Smoke, whose parent in the preset was Spark.
    for (id_t type : sub.particleTypes()) {
        EXPECT_EQ(effect.particleTypes().at(type).parentId(), id_t(1));
    }
}

// The parent emitter lists type 2, which does not exist until the merge gives that very id to
// Spark. Making the new types children of the parent's first type would then make Spark its own
// parent.
TEST_F(EmitterPresetTest, AMergedTypeThatTakesTheParentsDanglingIdIsNotItsOwnParent) {
    // Types 0 and 1 exist, so the merged types become 2 and 3; the parent lists type 2.
    dynamic_cast<emberlume::ParticleEmitter&>(project.effectAsset().effect().sceneGraph().at(1)).particleTypes({2});
    id_t added;
    ASSERT_TRUE(editRoundTrips(project, "action_add", [&](EffectProject& p) {
        added = p.addParticleEmitter(1, "fire.emfx", true, presets);
    }));
    const auto& types = project.effectAsset().effect().particleTypes();
    EXPECT_FALSE(types.parentId(2).valid()) << "Spark keeps no parent rather than itself";
    // For Smoke, type 2 is a valid parent, as it is a different type.
    EXPECT_EQ(types.parentId(3), id_t(2));
    EXPECT_FALSE(types.findParentLoop().valid());
}

// All rows use one project. That works because a refused edit leaves the asset as it was, which
// the helper checks, so node ids are the same in every row.
TEST_F(EmitterPresetTest, RefusedPresetsAndParentsRecordNothing) {
    struct Case {
        std::string name;
        std::filesystem::path path;
        id_t parent;
        std::string message;
    };
    // Node 0 is a group and node 1 an emitter that lists no types yet. Id 7 is one the merge
    // itself hands out, so it would pass for an existing parent if it were looked up only after
    // merging.
    std::vector<Case> cases = {
        {"no emitter in the preset", "empty.emfx", id_t(), "Preset does not contain a particle emitter"},
        {"unreadable preset", "missing.emfx", id_t(), "Failed to read file"},
        {"parent that is no emitter", "fire.emfx", 0,
         "Cannot make new particle emitter a sub emitter of the given parent node"},
        {"parent emitter without types", "fire.emfx", 1,
         "Cannot make new particle emitter a sub emitter of the given parent node"},
        {"parent that does not exist", "fire.emfx", 40, ""},
        {"parent that came with the preset", "fire.emfx", 7,
         "Node 7 came with the preset and cannot be the new emitter's parent"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A new recorder for each row, so exactly one error must come from this edit alone.
        ErrorRecorder recorder;
        EXPECT_FALSE(editRoundTrips(project, "action_add", [&](EffectProject& p) {
            p.addParticleEmitter(row.parent, row.path, true, presets);
        }));
        ASSERT_EQ(recorder.errors.size(), 1u);
        // The wording is compared only for rows that give one; the missing parent just has to
        // report an error.
        if (!row.message.empty()) {
            EXPECT_EQ(recorder.errors[0].message, row.message);
        }
    }
    EXPECT_TRUE(project.effectCommandStack().undoCommands().empty());
}

}
}
