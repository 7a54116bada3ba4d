/*
 * Exercises the events that apply to scene nodes of different kinds: adding, removing,
 * duplicating, re-parenting, renaming, lifetime, triggers and transforms. Events are queued and
 * dispatched through the controller, then nodes are read back by id from the sample's scene graph.
 * Three outcomes are told apart: an edit that adds an undo entry, a refusal that reports an error,
 * and a rename that is dropped without either. The order in which event kinds are handled is
 * tested too, because it can differ from the order of posting.
 */
#include <gtest/gtest.h>

#include "editor/controller/NodeController.h"
#include "editor/events/EventChannel.h"
#include "tests/support/ControllerTestSupport.h"

namespace lumeditor::controller {
namespace {

using emberlume::AnimatedProperty;
using emberlume::Curve;
using emberlume::EffectAsset;
using emberlume::Node;
using events::EventChannel;
using test::nodeAs;
using test::post;

class NodeControllerTest : public test::ControllerTest {
protected:
    NodeController controller{state};
};

// Builds the undo name expected for a property edit: property_node_scale on node 9 gives
// "action_set property_node_scale (label_node)#9". The id suffix distinguishes the same edit on
// different nodes.
std::string nodeSetName(const std::string& property, unsigned id) {
    return "action_set " + property + " (label_node)#" + std::to_string(id);
}

// A property whose keyframe curve has no keyframe, as the curve editor sends after the last
// one was deleted.
AnimatedProperty<glm::dvec3> withoutKeyframes() {
    // The value 9 differs from the position the test sets beforehand, so it would stand out if it
    // leaked into the node.
    AnimatedProperty<glm::dvec3> property(glm::dvec3(9.0));
    // Works on a copy of the curve; clearing it has no effect on the property until it is assigned
    // back below.
    Curve<glm::dvec3> empty = property.keyframes();
    empty.clear();
    property.keyframes(empty);
    return property;
}

// Returns a reference into the asset's scene graph, so it should be used before another event can
// remove the node.
const Node& node(const EffectAsset& a, unsigned id) { return a.effect().sceneGraph().at(id); }

TEST_F(NodeControllerTest, EveryEventOfTheTableBecomesOneUndoableCommand) {
    // Three different components, so that a scale forced to be uniform can be told from one that
    // was kept. Two rows below send this same value to different kinds of field.
    const AnimatedProperty<glm::dvec3> scale123(glm::dvec3(1, 2, 3));
    // The flag after the command name is false for the two trigger rows, named as never merged,
    // and true for the other edits that set a property. Adding, removing, duplicating,
    // re-parenting and renaming have it false as well.
    const std::vector<test::EditRow> rows = {
        {"add a group under a parent", post(ui::NodeAddEvent{test::emitter}), "action_add (label_node)", false,
         [](const EffectAsset& a) { EXPECT_EQ(node(a, 12).parentId(), emberlume::id_t(test::emitter)); }},
        {"add a group under a missing parent", post(ui::NodeAddEvent{test::missingNode}), "action_add (label_node)",
         false, [](const EffectAsset& a) { EXPECT_FALSE(node(a, 12).parentId().valid()); }},
        {"remove hands the children to the parent", post(ui::NodeRemoveEvent{test::emitter}),
         "action_remove (label_node)", false,
         [](const EffectAsset& a) {
             // Removing a node does not remove its subtree: the emitter goes, and its child group
             // moves up to the root group that held the emitter.
             EXPECT_FALSE(a.effect().sceneGraph().contains(test::emitter));
             EXPECT_EQ(node(a, test::childGroup).parentId(), emberlume::id_t(test::rootGroup));
         },
         post(ui::NodeRemoveEvent{test::childGroup})},
        {"duplicate", post(ui::NodeDuplicateEvent{test::drag}), "action_duplicate (label_node)", false,
         [](const EffectAsset& a) { EXPECT_EQ(node(a, 12).name(), "Drag (copy)"); }},
        {"re-parent leaves the children with the former parent", post(ui::NodeParentEvent{test::emitter, test::drag}),
         "action_changeparent (label_node)", false,
         [](const EffectAsset& a) {
             EXPECT_EQ(node(a, test::emitter).parentId(), emberlume::id_t(test::drag));
             // Only the emitter itself moves under the drag node. Its child group stays behind
             // with the root group, so a re-parent does not carry the subtree along.
             EXPECT_EQ(node(a, test::childGroup).parentId(), emberlume::id_t(test::rootGroup));
         }},
        {"re-parent to the top", post(ui::NodeParentEvent{test::noise, emberlume::id_t()}),
         "action_changeparent (label_node)", false,
         [](const EffectAsset& a) { EXPECT_FALSE(node(a, test::noise).parentId().valid()); }},
        {"rename", post(ui::NodeNameEvent{test::drag, "Brake"}), "action_rename (label_node)", false,
         [](const EffectAsset& a) { EXPECT_EQ(node(a, test::drag).name(), "Brake"); },
         post(ui::NodeNameEvent{test::drag, "Brake2"})},
        {"lifetime", post(ui::NodeLifetimeEvent{test::emitter, 0.5, 2.0, false}),
         nodeSetName("property_node_lifetime", test::emitter), true,
         [](const EffectAsset& a) {
             // One event carries start, duration and repeat, and the three are applied together as
             // a single command.
             EXPECT_EQ(node(a, test::emitter).start(), 0.5);
             EXPECT_EQ(node(a, test::emitter).duration(), 2.0);
             EXPECT_FALSE(node(a, test::emitter).repeat());
         }},
        {"start trigger is never merged", post(ui::NodeStartTriggerEvent{test::emitter, 3}),
         nodeSetName("property_node_start_trigger", test::emitter), false,
         [](const EffectAsset& a) { EXPECT_EQ(node(a, test::emitter).startTrigger(), emberlume::id_t(3)); }},
        {"stop trigger is never merged", post(ui::NodeStopTriggerEvent{test::emitter, 4}),
         nodeSetName("property_node_stop_trigger", test::emitter), false,
         [](const EffectAsset& a) { EXPECT_EQ(node(a, test::emitter).stopTrigger(), emberlume::id_t(4)); }},
        {"position", post(ui::NodePositionEvent{test::emitter, AnimatedProperty<glm::dvec3>(glm::dvec3(4, 5, 6))}),
         nodeSetName("property_node_position", test::emitter), true,
         [](const EffectAsset& a) { EXPECT_EQ(node(a, test::emitter).position().at(0.5), glm::dvec3(4, 5, 6)); }},
        {"rotation", post(ui::NodeRotationEvent{test::emitter, AnimatedProperty<glm::dvec3>(glm::dvec3(0, 90, 0))}),
         nodeSetName("property_node_rotation", test::emitter), true,
         [](const EffectAsset& a) { EXPECT_EQ(node(a, test::emitter).rotation().at(0.0), glm::dvec3(0, 90, 0)); }},
        {"scale of an acceleration field keeps its components", post(ui::NodeScaleEvent{test::acceleration, scale123}),
         nodeSetName("property_node_scale", test::acceleration), true,
         [](const EffectAsset& a) { EXPECT_EQ(node(a, test::acceleration).scale().at(0.0), glm::dvec3(1, 2, 3)); }},
        {"scale of an attraction field stays uniform", post(ui::NodeScaleEvent{test::attraction, scale123}),
         nodeSetName("property_node_scale", test::attraction), true,
         [](const EffectAsset& a) {
             const auto& scale = node(a, test::attraction).scale();
             // The incoming (1, 2, 3) ends as (1, 1, 1). Both the stored keyframe and the
             // evaluated value are checked, so a correction made only when sampling, or only in
             // the curve, would be noticed.
             EXPECT_EQ(scale.keyframes().points().front().value, glm::dvec3(1));
             EXPECT_EQ(scale.at(0.0), glm::dvec3(1));
         }},
    };
    expectEdits(rows, controller);
}

TEST_F(NodeControllerTest, APositionWithoutKeyframesKeepsTheNodeWhereItStarted) {
    EventChannel::queue(ui::NodePositionEvent{test::emitter, AnimatedProperty<glm::dvec3>(glm::dvec3(2, 3, 4))});
    controller.dispatch();
    // The test expects two undo entries for two position edits of the same node. Moving the clock
    // on separates them in time, so the second is not taken as a continuation of the first.
    clock.advance(5.0);
    EventChannel::queue(ui::NodePositionEvent{test::emitter, withoutKeyframes()});
    controller.dispatch();
    ASSERT_TRUE(errors.empty());
    const auto& keyframes = node(asset(), test::emitter).position().keyframes();
    // An empty curve is not stored as it came. The node gets one keyframe at position 0 holding
    // its former start value (2, 3, 4), so neither the 9 of the incoming property nor a missing
    // value decides where it stands.
    ASSERT_EQ(keyframes.points().size(), 1u);
    EXPECT_EQ(keyframes.points().front().position, 0.0);
    EXPECT_EQ(keyframes.points().front().value, glm::dvec3(2, 3, 4));
    EXPECT_EQ(node(asset(), test::emitter).position().at(1.0), glm::dvec3(2, 3, 4));
    EXPECT_EQ(undoCount(), 2u);
}

TEST_F(NodeControllerTest, NamesThatAreEmptyOrTakenAreDroppedSilently) {
    // Covers an empty name, the node's own current name and names taken by other nodes. The sample
    // is not reopened between passes, because a dropped rename leaves nothing to undo.
    for (const std::string name : {"", "Drag", "Emitter", "Particle1"}) {
        SCOPED_TRACE(name);
        EventChannel::queue(ui::NodeNameEvent{test::drag, name});
        controller.dispatch();
        // Unlike a rename of a missing node, which reports an error, an unusable name for an
        // existing node produces no message.
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(undoCount(), 0u);
        EXPECT_EQ(node(asset(), test::drag).name(), "Drag");
    }
}

TEST_F(NodeControllerTest, EventsNamingNoNodeOrClosingACycleAreRefused) {
    const std::string failed = project::EffectProject::modifyErrorTitle;
    // Node 40 is the missing one, which is why that number is expected in several messages; an
    // empty text leaves the message open. The rename row uses an unused name, so it is refused for
    // the missing node and not dropped as a taken name. Making a node its own parent is the
    // shortest possible cycle.
    expectRefusals(
        {
            {"remove a missing node", post(ui::NodeRemoveEvent{test::missingNode}), failed, "40"},
            {"duplicate a missing node", post(ui::NodeDuplicateEvent{test::missingNode}), failed, ""},
            {"re-parent a missing node", post(ui::NodeParentEvent{test::missingNode, test::rootGroup}), failed, "40"},
            {"re-parent under a missing node", post(ui::NodeParentEvent{test::drag, test::missingNode}), failed, "40"},
            {"re-parent under itself", post(ui::NodeParentEvent{test::drag, test::drag}), failed, "own parent"},
            {"rename a missing node", post(ui::NodeNameEvent{test::missingNode, "Fresh"}), failed, ""},
            {"position of a missing node", post(ui::NodePositionEvent{test::missingNode, {}}), failed, "40"},
            {"start trigger of a missing node", post(ui::NodeStartTriggerEvent{test::missingNode, 1}), failed, "40"},
        },
        controller);
}

TEST_F(NodeControllerTest, AddsAreAppliedBeforeRemovesWhateverTheOrderOfPosting) {
    // Names a node that does not exist yet: 12 is the id the add posted next will receive. Handled
    // in posting order, the remove would find nothing and report an error.
    EventChannel::queue(ui::NodeRemoveEvent{12});
    EventChannel::queue(ui::NodeAddEvent{test::rootGroup});
    controller.dispatch();
    EXPECT_TRUE(errors.empty());
    // Two entries with the remove as the newest show that the add ran first and the remove then
    // found node 12.
    ASSERT_EQ(undoCount(), 2u);
    EXPECT_FALSE(asset().effect().sceneGraph().contains(12));
    EXPECT_EQ(newestCommand(), "action_remove (label_node)");
}

}
}
