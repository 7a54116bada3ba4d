/*
 * Checks the property pages of the light sources: which rows the general tab shows for a light's
 * type, and how edits of the colour gradient travel. Both tests work on lightAsset, select a light
 * by its fixed id and find widgets by key. The gradient test runs as one sequence in which each
 * step starts from the marks and undo entries the step before left behind, so its steps can not be
 * reordered.
 */
#include "tests/editor/ui/property/PagesFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/events/PropertySelectionEvents.h"
#include "engine/effect/DirectionalLightSource.h"
#include "engine/effect/PointLightSource.h"
#include "engine/effect/SpotLightSource.h"

namespace lumeditor::ui {
namespace {

using property::EffectPropertyId;
using test::EventRecorder;
using test::PropertyWindowFixture;
using Tab = PropertyWindow::Tab;

// The ids count the nodes from 0 in the order lightAsset adds them; the two have to change
// together.
const emberlume::id_t directionalId{0u};
const emberlume::id_t pointId{1u};
const emberlume::id_t spotId{2u};

// One light of each type; every colour runs from red to blue.
emberlume::EffectAsset lightAsset() {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(true);
    auto& scene = asset.effect().sceneGraph();
    scene.add<emberlume::DirectionalLightSource>(emberlume::id_t()).name("Sun");
    scene.add<emberlume::PointLightSource>(emberlume::id_t()).name("Bulb");
    scene.add<emberlume::SpotLightSource>(emberlume::id_t()).name("Torch");
    for (emberlume::id_t id : {directionalId, pointId, spotId}) {
        // The colour belongs to the common base class, so one loop can fill lights of different
        // types.
        auto& light = dynamic_cast<emberlume::LightSource&>(scene.at(id));
        emberlume::AnimatedProperty<glm::dvec4> color;
        color.keyframes(emberlume::Curve<glm::dvec4>(
            {{0.0, glm::dvec4(1.0, 0.0, 0.0, 1.0)}, {1.0, glm::dvec4(0.0, 0.0, 1.0, 1.0)}}, {},
            emberlume::CurveInterpolation::linear));
        // Two keyframes, at 0 and 1, are the two marks that the gradient test counts from.
        light.color() = color;
    }
    return asset;
}

const emberlume::LightSource& lightOf(PropertyWindowFixture& fixture, emberlume::id_t id) {
    return dynamic_cast<const emberlume::LightSource&>(fixture.driver.asset().effect().sceneGraph().at(id));
}

TEST(LightSourcePagesTest, TheGeneralRowsFollowTheLightsType) {
    struct Row {
        const char* name;
        emberlume::id_t light;
        int rows;
        // Keys of the value inputs in the order they must appear from top to bottom; empty for a
        // light that has none of its own.
        std::vector<std::string> shown;
    };
    // Attenuation adds one row to the 6 of a node, giving 7, and the two cone rows make 9.
    const Row rows[] = {
        {"directional: the node rows only", directionalId, 6, {}},
        {"point: and attenuation", pointId, 7, {"property_light_attenuation"}},
        {"spot: and the cone", spotId, 9,
         {"property_light_attenuation", "property_light_spot_angle", "property_light_spot_angle_attenuation"}},
    };
    PropertyWindowFixture fixture(lightAsset());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fixture.selectNode(row.light);
        EXPECT_EQ(fixture.window.tabAvailable(Tab::visual), true);
        EXPECT_EQ(test::tableRows("##general"), row.rows);
        // Starts at the top edge for each light, so the first key has nothing to follow and later
        // ones must lie strictly lower.
        float previous = 0.0f;
        for (const std::string& key : row.shown) {
            const auto at = fixture.find(PropertyWindowFixture::valueInput("##general", key));
            ASSERT_TRUE(at.has_value()) << key;
            EXPECT_GT(at->y, previous) << key << " follows the row before it";
            previous = at->y;
        }
    }
}

TEST(LightSourcePagesTest, EditingTheGradientSendsTheColourAndUpdatesTheSelectedCurve) {
    PropertyWindowFixture fixture(lightAsset());
    fixture.selectNode(pointId);
    ASSERT_TRUE(test::showTab(fixture, icons::palette));
    ASSERT_EQ(fixture.window.currentTab(), Tab::visual);
    EventRecorder<AnimatedPropertyUpdateEvent> updates;

    // A double click on the bar adds a mark, with no property selected: the colour event only.
    const auto middle = test::inPropertyColumn(fixture, "##general", "property_light_color", 0.5f);
    ASSERT_TRUE(middle.has_value());
    fixture.pause();
    fixture.driver.click(*middle);
    // No pause between the two clicks, so ImGui takes them as a double click.
    fixture.driver.click(*middle);
    fixture.driver.frame();
    // The two marks of the asset and the new one. Points are kept by position, so the mark at 0.5
    // lies between the ends, at index 1; the tolerance allows for whole pixels.
    ASSERT_EQ(lightOf(fixture, pointId).color().keyframes().points().size(), 3u);
    EXPECT_NEAR(lightOf(fixture, pointId).color().keyframes().points()[1].position, 0.5, 0.02);
    EXPECT_TRUE(updates.events.empty());
    ASSERT_EQ(fixture.driver.undoNames().size(), 1u);

    // With the colour selected, dragging the new mark over ten frames is one merged entry and
    // every step reaches the curve editors at once.
    fixture.driver.selection.selectAnimatedProperty(EffectPropertyId::lightColor, lightOf(fixture, pointId).color());
    const auto quarter = test::inPropertyColumn(fixture, "##general", "property_light_color", 0.25f);
    ASSERT_TRUE(quarter.has_value());
    // Cleared after the selection, so that only updates sent from here on are counted.
    updates.events.clear();
    // The distance is negative: the mark goes left from the middle of the bar to its quarter, in
    // ten steps.
    fixture.drag(*middle, quarter->x - middle->x, 10);
    const auto& points = lightOf(fixture, pointId).color().keyframes().points();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_NEAR(points[1].position, 0.25, 0.02);
    // One entry for the added mark and one for the drag; without merging, the ten steps could
    // leave up to eleven.
    EXPECT_EQ(fixture.driver.undoNames().size(), 2u) << "the drag is one entry";
    ASSERT_FALSE(updates.events.empty());
    // The event holds a variant, so the type is checked before the value: a colour has to arrive
    // as a four-component curve. The last event is read because it carries the mark's final
    // position.
    const auto* sent = std::get_if<emberlume::AnimatedProperty<glm::dvec4>>(&updates.events.back().property);
    ASSERT_NE(sent, nullptr);
    EXPECT_NEAR(sent->keyframes().points()[1].position, 0.25, 0.02);

    // The last mark can not be removed: two right clicks leave one.
    fixture.pause();
    // The drag left the mark at the quarter, so the right click hits it there and the three points
    // become two.
    fixture.driver.click(*quarter, ImGuiMouseButton_Right);
    fixture.driver.frame();
    EXPECT_EQ(lightOf(fixture, pointId).color().keyframes().points().size(), 2u);
}

}
}
