/*
 * Exercises the edits that change the scene graph: adding, removing, duplicating and reparenting
 * nodes, and swapping a node for another sub type. Most edits run through editRoundTrips, which
 * receives the action key and the edit and reports success or refusal; the lambdas pass new ids
 * out through captured variables. The tests then read the graph to check ids, names, parents and
 * carried values. Nodes are looked up again by id after an edit, because a type change replaces
 * the node object.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/project/EffectProject.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/DirectionalLightSource.h"
#include "engine/effect/DragField.h"
#include "engine/effect/NoiseField.h"
#include "engine/effect/PlaneCollider.h"
#include "engine/effect/PointLightSource.h"
#include "engine/effect/VectorField.h"
#include "tests/editor/project/EditingTestSupport.h"

namespace lumeditor::project {
namespace {

using emberlume::id_t;
using test::editRoundTrips;
using test::ErrorRecorder;
using test::json;

// Reads the stored keyframe value rather than evaluating the property. A property built from one
// constant holds that constant in its first keyframe, which is how the tests check plain values.
glm::dvec3 firstKeyframe(const emberlume::AnimatedProperty<glm::dvec3>& property) {
    return property.keyframes().points().at(0).value;
}

double firstKeyframe(const emberlume::AnimatedProperty<double>& property) {
    return property.keyframes().points().at(0).value;
}

// Returns the project's own graph, not a copy, so tests can arrange nodes directly before an edit
// and see its result afterwards. The reference must not outlive the project.
emberlume::SceneGraph& sceneOf(EffectProject& project) { return project.effectAsset().effect().sceneGraph(); }

// The steps share one project and build on each other, so their order matters. Three groups take
// ids 0 to 2; removing 1 frees both its id and the name "Group1", and the next group gets exactly
// these back instead of id 3 and "Group3".
TEST(SceneEditingTest, NewNodesTakeTheLowestFreeIdAndTheNextFreeName) {
    EffectProject project;
    struct Step {
        std::string name;
        std::function<id_t(EffectProject&)> edit;
        unsigned int expectedId;
        std::string expectedName;
    };
    // The null id as parent makes the new group a root.
    auto addGroup = [](EffectProject& p) { return p.addGroupNode(id_t()); };
    std::vector<Step> steps = {
        {"first group", addGroup, 0, "Group"},
        {"second group", addGroup, 1, "Group1"},
        {"third group", addGroup, 2, "Group2"},
        {"removing id 1 frees it", [](EffectProject& p) { p.removeNode(1); return id_t(1); }, 1, ""},
        {"the freed id is taken again", addGroup, 1, "Group1"},
        {"a base name ending in a digit still gets a number",
         [](EffectProject& p) {
             // This group takes id 3, which is why the light ends up with 4. Renaming it to
             // "Light2" does not occupy the plain name "Light", so the new light gets that without
             // a number.
             auto id = p.addGroupNode(id_t());
             sceneOf(p).at(id).name("Light2");
             return p.addLightSource(id_t(), emberlume::LightSourceType::point);
         },
         4, "Light"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        id_t id;
        ASSERT_TRUE(editRoundTrips(project, "action_add", [&](EffectProject& p) { id = step.edit(p); }));
        EXPECT_EQ(id.value(), step.expectedId);
        // The removal step has no node left to look up, so its empty name skips this check.
        if (!step.expectedName.empty()) {
            EXPECT_EQ(sceneOf(project).at(id).name(), step.expectedName);
        }
    }
}

// Each row starts with an empty project and passes 7 as the parent. No such node exists there, and
// the add functions still accept the id and store it as given.
TEST(SceneEditingTest, AddedNodesHaveTheirClassNameAndStartingValues) {
    using emberlume::ParticleEmitter;
    struct Case {
        std::string name;
        std::function<id_t(EffectProject&)> add;
        std::string expectedName;
        std::function<void(emberlume::Node&)> check;
    };
    const std::vector<glm::dvec3> threePoints{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    std::vector<Case> cases = {
        {"emitter", [](EffectProject& p) { return p.addEmptyParticleEmitter(7, false); }, "Emitter",
         [](emberlume::Node& node) {
             // A cast to a reference throws if the node has another class, so the checks below
             // cannot run on the wrong type.
             auto& emitter = dynamic_cast<ParticleEmitter&>(node);
             EXPECT_EQ(emitter.duration(), 2.0);
             EXPECT_EQ(firstKeyframe(emitter.scale()), glm::dvec3(0.1));
             EXPECT_EQ(firstKeyframe(emitter.spread()), 20.0);
             EXPECT_TRUE(emitter.primary());
             EXPECT_TRUE(emitter.particleTypes().empty());
         }},
        {"sub emitter", [](EffectProject& p) { return p.addEmptyParticleEmitter(7, true); }, "Emitter",
         [](emberlume::Node& node) {
             // Passing true makes the emitter non-primary and sets it to emit at burst_end. Like
             // the normal emitter, it starts without particle types.
             auto& emitter = dynamic_cast<ParticleEmitter&>(node);
             EXPECT_FALSE(emitter.primary());
             EXPECT_EQ(emitter.emissionMode(), ParticleEmitter::EmissionMode::burst_end);
             EXPECT_TRUE(emitter.particleTypes().empty());
         }},
        {"acceleration field at a position",
         [](EffectProject& p) { return p.addForceField(7, emberlume::ForceFieldType::acceleration, {1, 2, 3}); },
         "Force",
         [](emberlume::Node& node) {
             // The pointer form of the cast yields null for another class, which the expectation
             // reports without an exception.
             EXPECT_NE(dynamic_cast<emberlume::AccelerationField*>(&node), nullptr);
             EXPECT_EQ(firstKeyframe(node.position()), glm::dvec3(1, 2, 3));
         }},
        {"drag field", [](EffectProject& p) { return p.addForceField(7, emberlume::ForceFieldType::drag, {}); },
         "Force", [](emberlume::Node& node) { EXPECT_NE(dynamic_cast<emberlume::DragField*>(&node), nullptr); }},
        {"line collider keeps its points",
         [&](EffectProject& p) { return p.addCollider(7, emberlume::ColliderType::line, threePoints); }, "Collider",
         [&](emberlume::Node& node) { EXPECT_EQ(dynamic_cast<emberlume::LineCollider&>(node).points(), threePoints); }},
        {"line collider without points",
         [](EffectProject& p) { return p.addCollider(7, emberlume::ColliderType::line, {}); }, "Collider",
         [](emberlume::Node& node) { EXPECT_TRUE(dynamic_cast<emberlume::LineCollider&>(node).points().empty()); }},
        {"plane collider", [&](EffectProject& p) { return p.addCollider(7, emberlume::ColliderType::plane, threePoints); },
         "Collider", [](emberlume::Node& node) { EXPECT_NE(dynamic_cast<emberlume::PlaneCollider*>(&node), nullptr); }},
        {"spot light above, turned over", [](EffectProject& p) { return p.addLightSource(7, emberlume::LightSourceType::spot); },
         "Light",
         [](emberlume::Node& node) {
             // The light starts one unit up the y axis and is rotated by 180 about x.
             EXPECT_NE(dynamic_cast<emberlume::SpotLightSource*>(&node), nullptr);
             EXPECT_EQ(firstKeyframe(node.position()), glm::dvec3(0, 1, 0));
             EXPECT_EQ(firstKeyframe(node.rotation()), glm::dvec3(180, 0, 0));
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EffectProject project;
        id_t id;
        ASSERT_TRUE(editRoundTrips(project, "action_add", [&](EffectProject& p) { id = row.add(p); }));
        auto& node = sceneOf(project).at(id);
        EXPECT_EQ(node.name(), row.expectedName);
        EXPECT_EQ(node.parentId(), id_t(7));
        row.check(node);
    }
}

// A particle type that already holds "Force" pushes the first force field to "Force1", although no
// node has that name. A search for free names must therefore cover both collections.
TEST(SceneEditingTest, NodesAndParticleTypesShareOneNameSpace) {
    EffectProject project;
    project.effectAsset().effect().particleTypes().add().name("Force");
    id_t id;
    ASSERT_TRUE(editRoundTrips(project, "action_add", [&](EffectProject& p) {
        id = p.addForceField(id_t(), emberlume::ForceFieldType::attraction, {});
    }));
    EXPECT_EQ(sceneOf(project).at(id).name(), "Force1");
}

// The rows use ids of the sample asset, where 0 is a group, 1 an emitter, 2 a force field and 4 a
// collider. Casts produce type values that match no known type; these must be refused before a
// node is added.
TEST(SceneEditingTest, RefusedEditsRecordNothingAndReportTheirReason) {
    struct Case {
        std::string name;
        std::function<void(EffectProject&)> edit;
        std::string message;
    };
    std::vector<Case> cases = {
        {"unknown force field type",
         [](EffectProject& p) { p.addForceField(0, static_cast<emberlume::ForceFieldType>(9), {}); },
         "Unknown force field type"},
        {"unknown collider type", [](EffectProject& p) { p.addCollider(0, static_cast<emberlume::ColliderType>(-1), {}); },
         "Unknown collider type"},
        {"unknown light source type",
         [](EffectProject& p) { p.addLightSource(0, static_cast<emberlume::LightSourceType>(3)); },
         "Unknown light source type"},
        {"group given to a collider change",
         [](EffectProject& p) { p.changeColliderType(0, emberlume::ColliderType::plane); }, "Node 0 is not a collider"},
        {"emitter given to a force field change",
         [](EffectProject& p) { p.changeForceFieldType(1, emberlume::ForceFieldType::drag); },
         "Node 1 is not a force field"},
        {"collider given to a light change",
         [](EffectProject& p) { p.changeLightSourceType(4, emberlume::LightSourceType::point); },
         "Node 4 is not a light source"},
        {"change of a missing node", [](EffectProject& p) { p.changeLightSourceType(40, emberlume::LightSourceType::point); },
         ""},
        {"duplicate of a missing node", [](EffectProject& p) { p.duplicateNode(40); }, ""},
        {"node as its own parent", [](EffectProject& p) { p.changeNodeParent(2, 2); }, "Node 2 cannot be its own parent"},
        {"parent that does not exist", [](EffectProject& p) { p.changeNodeParent(2, 17); },
         "Parent node 17 of node 2 does not exist"},
        {"node that does not exist", [](EffectProject& p) { p.changeNodeParent(17, 0); }, "Node 17 does not exist"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EffectProject project(test::sampleAsset());
        ErrorRecorder recorder;
        EXPECT_FALSE(editRoundTrips(project, "action_add", row.edit));
        EXPECT_TRUE(project.effectCommandStack().undoCommands().empty());
        // Stops the test here if the count is wrong, since the next lines read the first entry.
        ASSERT_EQ(recorder.errors.size(), 1u);
        EXPECT_EQ(recorder.errors[0].title, "Failed to apply action");
        // Rows with an empty message leave the wording open; they still need the single error with
        // the common title.
        if (!row.message.empty()) {
            EXPECT_EQ(recorder.errors[0].message, row.message);
        }
    }
}

// Moving a node does not take its subtree along: its children are handed to the parent it had
// before the move.
TEST(SceneEditingTest, ReparentingMovesTheNodeAloneAndRefusesACycle) {
    EffectProject project(test::sampleAsset());
    auto& scene = sceneOf(project);
    scene.parent(3, 2);  // 3 under 2, both under the root group 0
    scene.at(2).position() = emberlume::AnimatedProperty<glm::dvec3>(glm::dvec3(1, 0, 0));
    // Before this, 3 hangs under 2 and 2 under 0. Moving 2 under 1 leaves 3 without its parent, so
    // 3 goes up to 0.
    ASSERT_TRUE(editRoundTrips(project, "action_changeparent", [](EffectProject& p) { p.changeNodeParent(2, 1); }));
    EXPECT_EQ(scene.parentId(2), id_t(1));
    EXPECT_EQ(scene.parentId(3), id_t(0)) << "children stay behind with the former parent";
    // A null parent is a valid target and means root. Node 0 is a root already, so this also shows
    // that a move to the present parent is accepted.
    ASSERT_TRUE(editRoundTrips(project, "action_changeparent", [](EffectProject& p) { p.changeNodeParent(0, id_t()); }));
    EXPECT_EQ(scene.parentId(0), id_t());

    // A chain that already loops through the new parent cannot reach a root.
    EffectProject looped(test::sampleAsset());
    auto& loopedScene = sceneOf(looped);
    // The loop is written into the nodes themselves, giving 2 under 3 and 3 under 2.
    loopedScene.at(2).parent(3);
    loopedScene.at(3).parent(2);
    ErrorRecorder recorder;
    // Node 1 is not part of the loop, but following the parents of 2 goes 2, 3, 2 and so on. The
    // edit has to notice this and refuse instead of walking on forever.
    EXPECT_FALSE(editRoundTrips(looped, "action_changeparent", [](EffectProject& p) { p.changeNodeParent(1, 2); }));
    EXPECT_EQ(recorder.errors.size(), 1u);
}

// A sub type is a class of its own, so changing it means building a new node and copying what both
// classes share. The new node gets a new id, and callers have to continue with the id that is
// returned.
TEST(SceneEditingTest, ChangingASubTypeReplacesTheNodeAndCarriesTheCommonFields) {
    EffectProject project(test::sampleAsset());
    auto& scene = sceneOf(project);
    auto& line = dynamic_cast<emberlume::LineCollider&>(scene.at(4));
    // These fields get distinctive values so that one missed in the copying would show up on the
    // replacement below. The reference line must not be used once node 4 has been replaced.
    line.exclusionSet() = {0, 1};
    line.killOnContact() = emberlume::StaticProperty<bool>(true);
    line.bounce() = emberlume::AnimatedProperty<double>(0.75);
    line.startTrigger(3);
    line.position() = emberlume::AnimatedProperty<glm::dvec3>(glm::dvec3(4, 5, 6));
    scene.add<emberlume::GroupNode>(4).name("Child of the line");  // id 6

    // Same type: nothing changes and the id stays.
    id_t same;
    ASSERT_TRUE(editRoundTrips(project, "action_changetype",
                               [&](EffectProject& p) { same = p.changeColliderType(4, emberlume::ColliderType::line); }));
    EXPECT_EQ(same, id_t(4));

    id_t plane;
    ASSERT_TRUE(editRoundTrips(project, "action_changetype",
                               [&](EffectProject& p) { plane = p.changeColliderType(4, emberlume::ColliderType::plane); }));
    // Ids 0 to 6 are in use, including the old collider's 4, so the lowest free one is 7. Removing
    // the old node before adding the new one would have freed 4 and given that instead.
    EXPECT_EQ(plane, id_t(7));
    EXPECT_FALSE(scene.contains(4));
    EXPECT_EQ(scene.nodes().back()->id(), plane) << "the replacement is appended";
    // Name, parent, exclusion set, contact and bounce settings, trigger and position have to match
    // the line collider that was replaced.
    auto& replaced = dynamic_cast<emberlume::PlaneCollider&>(scene.at(plane));
    EXPECT_EQ(replaced.name(), "Line");
    EXPECT_EQ(replaced.parentId(), id_t(0));
    EXPECT_EQ(replaced.exclusionSet(), (std::set<id_t>{0, 1}));
    EXPECT_TRUE(replaced.killOnContact().baseValue());
    EXPECT_EQ(firstKeyframe(replaced.bounce()), 0.75);
    EXPECT_EQ(replaced.startTrigger(), id_t(3));
    EXPECT_EQ(firstKeyframe(replaced.position()), glm::dvec3(4, 5, 6));
    EXPECT_EQ(scene.parentId(6), id_t(0)) << "children go to the former parent, not the replacement";

    // A plane has no points to hand over, so the way back does not restore earlier ones. The new
    // line collider gets a default segment of length 1 along x, centred on the origin.
    id_t lineAgain;
    ASSERT_TRUE(editRoundTrips(project, "action_changetype", [&](EffectProject& p) {
        lineAgain = p.changeColliderType(plane, emberlume::ColliderType::line);
    }));
    const std::vector<glm::dvec3> twoPoints{{-0.5, 0, 0}, {0.5, 0, 0}};
    EXPECT_EQ(dynamic_cast<emberlume::LineCollider&>(scene.at(lineAgain)).points(), twoPoints);

    // Force fields and light sources go through the same kind of replacement; the kept name shows
    // that common fields are copied there too.
    id_t noise;
    ASSERT_TRUE(editRoundTrips(project, "action_changetype", [&](EffectProject& p) {
        noise = p.changeForceFieldType(2, emberlume::ForceFieldType::noise);
    }));
    EXPECT_NE(dynamic_cast<emberlume::NoiseField*>(&scene.at(noise)), nullptr);
    EXPECT_EQ(scene.at(noise).name(), "Field A");

    id_t point;
    ASSERT_TRUE(editRoundTrips(project, "action_changetype", [&](EffectProject& p) {
        point = p.changeLightSourceType(5, emberlume::LightSourceType::point);
    }));
    EXPECT_NE(dynamic_cast<emberlume::PointLightSource*>(&scene.at(point)), nullptr);
    EXPECT_EQ(scene.at(point).name(), "Spot");
}

// Children of a removed node move up to its parent. An unknown id counts as a successful edit
// without effect, unlike duplicating or retyping a missing node, which is refused.
TEST(SceneEditingTest, RemovingANodeLiftsItsChildrenAndAnUnknownIdChangesNothing) {
    struct Case {
        std::string name;
        id_t removed;
        std::vector<unsigned int> remainingIds;
        unsigned int parentOfChild;
    };
    // parentOfChild refers to node 1, which survives in all three rows. Removing root 0 leaves it
    // with the null parent, because 0 had no parent to pass on.
    std::vector<Case> cases = {
        {"root group with children", 0, {1, 2, 3, 4, 5}, id_t::nullValue},
        {"leaf", 3, {0, 1, 2, 4, 5}, 0},
        {"unknown id", 40, {0, 1, 2, 3, 4, 5}, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EffectProject project(test::sampleAsset());
        ASSERT_TRUE(editRoundTrips(project, "action_remove", [&](EffectProject& p) { p.removeNode(row.removed); }));
        std::vector<unsigned int> ids;
        // Ids are gathered in the graph's own order, so the comparison also catches nodes that
        // were reordered by the removal.
        for (const auto& node : sceneOf(project)) {
            ids.push_back(node->id().value());
        }
        EXPECT_EQ(ids, row.remainingIds);
        EXPECT_EQ(sceneOf(project).parentId(1).value(), row.parentOfChild);
    }
}

// A copy is shifted by 0.25 along x, and the shift applies to both keyframes of an animated
// position, so the path moves as a whole.
TEST(SceneEditingTest, DuplicatesAreNamedAsCopiesAndMovedAlongX) {
    EffectProject project(test::sampleAsset());
    auto& scene = sceneOf(project);
    emberlume::Curve<glm::dvec3> keyframes;
    keyframes.addPoint(0.0, {1, 2, 3});
    keyframes.addPoint(1.0, {-1, 0, 0});
    scene.at(0).position().keyframes(keyframes);
    struct Step {
        std::string name;
        unsigned int expectedId;
        std::string expectedName;
        double offset;
    };
    // Both copies are made from node 0, so the second is offset by 0.25 as well, not 0.5. "Root
    // (copy)" is taken by then, which gives the second one the added number 1.
    std::vector<Step> steps = {{"first copy", 6, "Root (copy)", 0.25}, {"second copy", 7, "Root (copy)1", 0.25}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        id_t id;
        ASSERT_TRUE(editRoundTrips(project, "action_duplicate", [&](EffectProject& p) { id = p.duplicateNode(0); }));
        EXPECT_EQ(id.value(), step.expectedId);
        auto& copy = scene.at(id);
        EXPECT_EQ(copy.name(), step.expectedName);
        EXPECT_EQ(copy.parentId(), scene.at(0).parentId());
        const auto& points = copy.position().keyframes().points();
        ASSERT_EQ(points.size(), 2u);
        // With the offset, (1, 2, 3) becomes (1.25, 2, 3) and (-1, 0, 0) becomes (-0.75, 0, 0).
        // These numbers are exact in binary, so comparing without a tolerance works.
        EXPECT_EQ(points[0].value, glm::dvec3(1 + step.offset, 2, 3));
        EXPECT_EQ(points[1].value, glm::dvec3(-1 + step.offset, 0, 0));
        // Evaluating the property at time 0 must agree with the shifted keyframe; changing the
        // points without updating the evaluated curve would fail here.
        EXPECT_EQ(copy.position().at(0.0), points[0].value) << "the result follows the moved keyframes";
    }
    // Six sample nodes plus two copies make 8. Node 0 has five children, so copying them too would
    // have given a larger count.
    EXPECT_EQ(scene.count(), 8u) << "children are not copied";
}

}
}
