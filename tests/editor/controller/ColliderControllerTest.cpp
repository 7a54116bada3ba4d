/*
 * Posts collider events to ColliderController and checks the node, the command name and the
 * merging that follow, then the refusal of events whose target is missing or of the wrong kind.
 * Both tests are tables handed to helpers of the fixture together with the controller. The
 * expected ids rest on the sample project, where the next new node gets id 12, so adding a node to
 * the sample can shift them.
 */
#include <gtest/gtest.h>

#include "editor/controller/ColliderController.h"
#include "editor/events/EventChannel.h"
#include "tests/support/ControllerTestSupport.h"

namespace lumeditor::controller {
namespace {

using emberlume::AnimatedProperty;
using emberlume::Collider;
using emberlume::ColliderType;
using emberlume::EffectAsset;
using emberlume::LineCollider;
using events::EventChannel;
using test::nodeAs;

class ColliderControllerTest : public test::ControllerTest {
protected:
    ColliderController controller{state};
};

// Commands that set a property end in the id of the edited node, #7 for the line and #8 for the
// plane, whereas adding and changing type carry no id. The flag after the name tells whether a
// repeated event may merge into the same undo entry.
TEST_F(ColliderControllerTest, EveryEventOfTheTableBecomesOneUndoableCommand) {
    // The first row captures this list by reference, so it has to outlive the expectEdits call.
    const std::vector<glm::dvec3> points = {glm::dvec3(0, 0, 0), glm::dvec3(0, 1, 0), glm::dvec3(1, 1, 0)};
    const std::vector<test::EditRow> rows = {
        {"add a line under a parent",
         [&] { EventChannel::queue(ui::ColliderAddEvent{ColliderType::line, points, test::emitter}); },
         "action_add (label_collider)", false,
         [&](const EffectAsset& a) {
             EXPECT_EQ(nodeAs<LineCollider>(a, 12).points(), points);
             EXPECT_EQ(nodeAs<LineCollider>(a, 12).parentId(), emberlume::id_t(test::emitter));
         }},
        {"add under a missing parent goes to the top",
         [] { EventChannel::queue(ui::ColliderAddEvent{ColliderType::plane, {}, test::missingNode}); },
         "action_add (label_collider)", false,
         [](const EffectAsset& a) {
             EXPECT_EQ(nodeAs<Collider>(a, 12).colliderType(), ColliderType::plane);
             // A parent that is not in the scene is no error for an add: the collider is still
             // created, with an invalid parent id, which puts it at the top level.
             EXPECT_FALSE(nodeAs<Collider>(a, 12).parentId().valid());
         }},
        {"change type",
         [] { EventChannel::queue(ui::ColliderTypeEvent{test::lineCollider, ColliderType::plane}); },
         "action_changetype (label_collider)", false,
         [](const EffectAsset& a) {
             // A change of type replaces the node: the old id leaves the scene and the successor
             // gets id 12 but keeps the name. That is why this row has a second event addressed to
             // 12; one sent to the old id would find no node.
             EXPECT_FALSE(a.effect().sceneGraph().contains(test::lineCollider));
             EXPECT_EQ(nodeAs<Collider>(a, 12).name(), "Line");
         },
         [] { EventChannel::queue(ui::ColliderTypeEvent{12, ColliderType::line}); }},
        {"exclusion list never merges",
         [] { EventChannel::queue(ui::ColliderExclusionListEvent{test::planeCollider, {0, 1}}); },
         "action_set property_collider_exclusionlist (label_collider)#8", false,
         [](const EffectAsset& a) {
             EXPECT_EQ(nodeAs<Collider>(a, test::planeCollider).exclusionSet(), (std::set<emberlume::id_t>{0, 1}));
         }},
        {"kill on contact",
         [] {
             EventChannel::queue(ui::ColliderKillOnContactEvent{test::planeCollider, emberlume::StaticProperty<bool>(true)});
         },
         "action_set property_collider_killoncontact (label_collider)#8", true,
         [](const EffectAsset& a) { EXPECT_TRUE(nodeAs<Collider>(a, test::planeCollider).killOnContact().baseValue()); }},
        {"bounce",
         [] { EventChannel::queue(ui::ColliderBounceEvent{test::lineCollider, AnimatedProperty<double>(0.25)}); },
         "action_set property_collider_bounce (label_collider)#7", true,
         [](const EffectAsset& a) { EXPECT_EQ(nodeAs<Collider>(a, test::lineCollider).bounce().at(0.0), 0.25); }},
        {"friction",
         [] { EventChannel::queue(ui::ColliderFrictionEvent{test::lineCollider, AnimatedProperty<double>(0.75)}); },
         "action_set property_collider_friction (label_collider)#7", true,
         [](const EffectAsset& a) { EXPECT_EQ(nodeAs<Collider>(a, test::lineCollider).friction().at(0.0), 0.75); }},
        {"vertices replace the whole list",
         [] { EventChannel::queue(ui::ColliderVerticesEvent{test::lineCollider, {glm::dvec3(5, 5, 5)}}); },
         "action_set property_collider_vertices (label_collider)#7", true,
         [](const EffectAsset& a) {
             // The single value fills all three components, so it equals the posted point (5, 5,
             // 5). One point in the result shows that the earlier points were dropped and not
             // appended to.
             EXPECT_EQ(nodeAs<LineCollider>(a, test::lineCollider).points(), std::vector<glm::dvec3>{glm::dvec3(5)});
         }},
        {"empty vertices leave the line without points",
         [] { EventChannel::queue(ui::ColliderVerticesEvent{test::lineCollider, {}}); },
         "action_set property_collider_vertices (label_collider)#7", true,
         [](const EffectAsset& a) { EXPECT_TRUE(nodeAs<LineCollider>(a, test::lineCollider).points().empty()); }},
    };
    expectEdits(rows, controller);
}

// Nodes of all kinds share one id space, so an id that exists is not enough: the node must also be
// of the kind the event edits. A plane is a collider but has no points, so setting vertices on it
// is refused just as a light's exclusion list is. Unlike a missing parent in an add, a missing
// target is an error.
TEST_F(ColliderControllerTest, EventsNamingNoColliderOfTheRightKindAreRefused) {
    const std::string failed = project::EffectProject::modifyErrorTitle;
    expectRefusals(
        {
            {"bounce of a missing node",
             [] { EventChannel::queue(ui::ColliderBounceEvent{test::missingNode, AnimatedProperty<double>(1.0)}); },
             failed, "40"},
            {"vertices of a plane collider",
             [] { EventChannel::queue(ui::ColliderVerticesEvent{test::planeCollider, {glm::dvec3(1)}}); }, failed, ""},
            {"exclusion list of a light",
             [] { EventChannel::queue(ui::ColliderExclusionListEvent{test::spotLight, {0}}); }, failed, ""},
            {"type of a force field",
             [] { EventChannel::queue(ui::ColliderTypeEvent{test::attraction, ColliderType::plane}); }, failed, ""},
        },
        controller);
}

}
}
