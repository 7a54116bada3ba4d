/*
 * Checks how light source events change the scene graph and the undo history. Events are queued,
 * the controller dispatches them, and the tests read the resulting nodes back by id from the
 * sample project. Changing a light's type replaces the node under a new id, so events that still
 * carry the former id fail. The refusal test therefore runs its own loop: one of its rows leaves a
 * successful command behind next to the error.
 */
#include <gtest/gtest.h>

#include "editor/controller/LightSourceController.h"
#include "editor/events/EventChannel.h"
#include "tests/support/ControllerTestSupport.h"

namespace lumeditor::controller {
namespace {

using emberlume::AnimatedProperty;
using emberlume::EffectAsset;
using emberlume::LightSource;
using emberlume::LightSourceType;
using emberlume::SpotLightSource;
using events::EventChannel;
using test::nodeAs;

class LightSourceControllerTest : public test::ControllerTest {
protected:
    LightSourceController controller{state};
};

TEST_F(LightSourceControllerTest, EveryEventOfTheTableBecomesOneUndoableCommand) {
    // In the sample the point light has id 9 and the spot light id 10, as the suffixes of the
    // expected command names show. Property edits carry that suffix, while adding and changing
    // type do not.
    const std::vector<test::EditRow> rows = {
        {"add under a parent",
         [] { EventChannel::queue(ui::LightSourceAddEvent{LightSourceType::point, test::rootGroup}); },
         "action_add (label_lightsource)", false,
         [](const EffectAsset& a) {
             // The first node created in the sample gets id 12. Adding nodes to the sample would
             // shift this number here and in the rows below.
             const auto& added = nodeAs<LightSource>(a, 12);
             EXPECT_EQ(added.lightSourceType(), LightSourceType::point);
             EXPECT_EQ(added.parentId(), emberlume::id_t(test::rootGroup));
         }},
        {"add under a missing parent goes to the top",
         [] { EventChannel::queue(ui::LightSourceAddEvent{LightSourceType::spot, test::missingNode}); },
         "action_add (label_lightsource)", false,
         [](const EffectAsset& a) { EXPECT_FALSE(nodeAs<SpotLightSource>(a, 12).parentId().valid()); }},
        {"change type",
         [] { EventChannel::queue(ui::LightSourceTypeEvent{test::pointLight, LightSourceType::spot}); },
         "action_changetype (label_lightsource)", false,
         [](const EffectAsset& a) {
             // The type change does not edit node 9 in place: the id disappears and a spot light
             // with the same name appears as node 12. The follow-up event must therefore address
             // 12, since 9 no longer names a light.
             EXPECT_FALSE(a.effect().sceneGraph().contains(test::pointLight));
             EXPECT_EQ(nodeAs<LightSource>(a, 12).lightSourceType(), LightSourceType::spot);
             EXPECT_EQ(nodeAs<LightSource>(a, 12).name(), "Point");
         },
         [] { EventChannel::queue(ui::LightSourceTypeEvent{12, LightSourceType::directional}); }},
        {"attenuation",
         [] { EventChannel::queue(ui::LightSourceAttenuationEvent{test::pointLight, AnimatedProperty<double>(0.3)}); },
         "action_set property_light_attenuation (label_lightsource)#9", true,
         [](const EffectAsset& a) { EXPECT_EQ(nodeAs<LightSource>(a, test::pointLight).attenuation().at(0.5), 0.3); }},
        {"colour",
         [] {
             EventChannel::queue(
                 ui::LightSourceColorEvent{test::spotLight, AnimatedProperty<glm::dvec4>(glm::dvec4(0.1, 0.2, 0.3, 1))});
         },
         "action_set property_light_color (label_lightsource)#10", true,
         [](const EffectAsset& a) {
             // The property is built from a single value, so it can be sampled at any time; the
             // other property rows use the same shortcut.
             EXPECT_EQ(nodeAs<LightSource>(a, test::spotLight).color().at(0.0), glm::dvec4(0.1, 0.2, 0.3, 1));
         }},
        {"intensity",
         [] { EventChannel::queue(ui::LightSourceIntensityEvent{test::pointLight, AnimatedProperty<double>(7.0)}); },
         "action_set property_light_intensity (label_lightsource)#9", true,
         [](const EffectAsset& a) { EXPECT_EQ(nodeAs<LightSource>(a, test::pointLight).intensity().at(1.0), 7.0); }},
        {"spot angle",
         [] { EventChannel::queue(ui::LightSourceSpotAngleEvent{test::spotLight, AnimatedProperty<double>(12.0)}); },
         "action_set property_light_spot_angle (label_lightsource)#10", true,
         [](const EffectAsset& a) { EXPECT_EQ(nodeAs<SpotLightSource>(a, test::spotLight).spotAngle().at(0.0), 12.0); }},
        {"spot angle attenuation",
         [] {
             EventChannel::queue(
                 ui::LightSourceSpotAngleAttenuationEvent{test::spotLight, AnimatedProperty<double>(0.6)});
         },
         "action_set property_light_spot_angle_attenuation (label_lightsource)#10", true,
         [](const EffectAsset& a) {
             // Read through the spot light type, because the angle properties are reached there
             // and not through the general light type.
             EXPECT_EQ(nodeAs<SpotLightSource>(a, test::spotLight).spotAngleAttenuation().at(0.0), 0.6);
         }},
    };
    expectEdits(rows, controller);
}

TEST_F(LightSourceControllerTest, EventsNamingNoLightOfTheRightKindAreRefused) {
    const std::string failed = project::EffectProject::modifyErrorTitle;
    // An empty message part accepts any error text, since searching for an empty string succeeds
    // at position 0. Those rows check only the title and that nothing changed.
    const std::vector<test::RefusalRow> rows = {
        {"intensity of a missing node",
         [] { EventChannel::queue(ui::LightSourceIntensityEvent{test::missingNode, AnimatedProperty<double>(1.0)}); },
         failed, "40"},
        {"spot angle of a point light",
         [] { EventChannel::queue(ui::LightSourceSpotAngleEvent{test::pointLight, AnimatedProperty<double>(1.0)}); },
         failed, ""},
        {"colour of a collider",
         [] { EventChannel::queue(ui::LightSourceColorEvent{test::lineCollider, AnimatedProperty<glm::dvec4>()}); },
         failed, ""},
        {"type of a group node",
         [] { EventChannel::queue(ui::LightSourceTypeEvent{test::rootGroup, LightSourceType::point}); }, failed, ""},
        // The type change runs first and gives the light a new id, so the angle names nothing.
        {"type change and spot angle in one frame",
         [] {
             // Queued first but applied second. By the time the angle is handled, light 10 has
             // been replaced, so the error names 10 while the type change stays in the undo
             // history.
             EventChannel::queue(ui::LightSourceSpotAngleEvent{test::spotLight, AnimatedProperty<double>(3.0)});
             EventChannel::queue(ui::LightSourceTypeEvent{test::spotLight, LightSourceType::point});
         },
         failed, "10"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh sample per row keeps ids, errors and undo entries from carrying over; the checks
        // below count exactly one error for the row.
        openSample();
        // Comparing the whole asset as JSON also catches a partial change that an empty undo
        // history would not reveal.
        std::string before = test::json(asset());
        row.post();
        controller.dispatch();
        // Must stop the test on failure, because front() on an empty error list is undefined.
        // Later rows are then not run.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors.front().title, row.errorTitle);
        EXPECT_NE(errors.front().message.find(row.messagePart), std::string::npos) << errors.front().message;
        // Matches the row by its name. If the row is renamed without this text, it falls into the
        // other branch, which expects no command at all.
        if (row.name == "type change and spot angle in one frame") {
            EXPECT_EQ(undoCount(), 1u);
            EXPECT_EQ(newestCommand(), "action_changetype (label_lightsource)");
        } else {
            EXPECT_EQ(undoCount(), 0u);
            EXPECT_EQ(test::json(asset()), before);
        }
    }
}

TEST_F(LightSourceControllerTest, EditsOfDifferentPropertiesNeverMerge) {
    EventChannel::queue(ui::LightSourceColorEvent{test::pointLight, AnimatedProperty<glm::dvec4>(glm::dvec4(1))});
    EventChannel::queue(ui::LightSourceIntensityEvent{test::pointLight, AnimatedProperty<double>(2.0)});
    // Same property as the event before but on another light, whereas the first two events share a
    // light and differ in property. Either difference is enough to keep the edits apart, giving
    // three undo entries from one dispatch without moving the clock.
    EventChannel::queue(ui::LightSourceIntensityEvent{test::spotLight, AnimatedProperty<double>(2.0)});
    controller.dispatch();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(undoCount(), 3u);
}

}
}
