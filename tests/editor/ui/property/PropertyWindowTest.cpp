/*
 * Runs the property window frame by frame and checks the tabs and tables it shows and the events
 * it sends about the selected property. A test builds its own fixture, selects an object and often
 * a property, then asks for a refresh through an event or works the widgets with the mouse and
 * keyboard. EventRecorder objects collect what the window sends, so they have to exist before the
 * request or click whose answer they count. Requests are answered while frames run, which is why
 * assertions follow one or more driver frames. ImGui's own table records show whether a page was
 * drawn.
 */
#include "tests/editor/ui/property/PropertyWindowFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/events/ApplicationEvents.h"
#include "editor/events/ColliderEvents.h"
#include "engine/effect/Collider.h"
#include "editor/events/EventHandlerQueue.h"
#include "editor/events/PropertySelectionEvents.h"

namespace lumeditor::ui {
namespace {

using property::EffectPropertyId;
using Tab = PropertyWindow::Tab;

using test::EventRecorder;

TEST(PropertyWindowTest, NothingSelectedShowsNoPageAndDisabledTabs) {
    test::PropertyWindowFixture fixture(test::propertyTestAsset(false));
    EXPECT_EQ(test::availableTabs(fixture.window), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(fixture.window.currentTab(), std::nullopt);
    // ImGui has no record of a table that was never submitted, so null here proves that the
    // general page has not been drawn even once.
    EXPECT_EQ(ImGui::TableFindByID(test::PropertyWindowFixture::tableId("##general")), nullptr);

    fixture.selectNode(test::groupId);
    EXPECT_EQ(test::availableTabs(fixture.window), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(fixture.window.currentTab(), Tab::general);
    ImGuiTable* table = ImGui::TableFindByID(test::PropertyWindowFixture::tableId("##general"));
    ASSERT_NE(table, nullptr);
    // Finding the table is not enough, because ImGui keeps its record after the page is gone. The
    // frame of last use tells whether it was drawn in the current frame.
    EXPECT_EQ(table->LastFrameActive, ImGui::GetFrameCount());

    fixture.driver.selection.deselectObject();
    fixture.driver.frame();
    fixture.driver.frame();
    EXPECT_EQ(fixture.window.currentTab(), std::nullopt);
    // The record from above still exists after the deselection, but its last active frame now lies
    // behind the current one.
    EXPECT_LT(table->LastFrameActive, ImGui::GetFrameCount());
}

TEST(PropertyWindowTest, WithoutAProjectOnlyTheDisabledTabsAreDrawn) {
    test::PropertyWindowFixture fixture(test::propertyTestAsset(false));
    fixture.selectNode(test::groupId);
    fixture.window.effectAsset(nullptr);
    // The window is drawn directly inside an ImGui frame, with the selection still in place and
    // the asset set to null.
    fixture.driver.imgui.frame([&] { fixture.window.display(); });
    EXPECT_EQ(test::availableTabs(fixture.window), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(fixture.window.currentTab(), Tab::general) << "the current tab stays toggled";
    ImGuiTable* table = ImGui::TableFindByID(test::PropertyWindowFixture::tableId("##general"));
    ASSERT_NE(table, nullptr);
    // The table was drawn while the group was selected, so it is found here, and an older frame
    // number shows that this last frame left it out.
    EXPECT_LT(table->LastFrameActive, ImGui::GetFrameCount());
}

// The window re-reads the selected property once per request and sends its copy; a property
// the selected object does not have sends nothing.
TEST(PropertyWindowTest, RefreshBroadcastsTheSelectedPropertyOnce) {
    // The two counts are the events expected after a single request. A property is sent either as
    // animated (1, 0) or as static (0, 1), and (0, 0) stands for a property that must send
    // nothing.
    struct Row {
        std::string name;
        property::EffectObjectId object;
        EffectPropertyId property;
        std::size_t animated;
        std::size_t statics;
    };
    using property::EffectObjectId;
    using property::EffectObjectType;
    const EffectObjectId group(test::groupId, EffectObjectType::node);
    const EffectObjectId line(test::lineColliderId, EffectObjectType::node);
    const EffectObjectId sparks(test::sparksId, EffectObjectType::particleType);
    const std::vector<Row> rows = {
        {"node position", group, EffectPropertyId::nodePosition, 1, 0},
        {"collider bounce", line, EffectPropertyId::colliderBounce, 1, 0},
        {"kill on contact", line, EffectPropertyId::colliderKillOnContact, 0, 1},
        {"particle lifespan variance", sparks, EffectPropertyId::particleLifespanVariance, 0, 1},
        {"particle colour", sparks, EffectPropertyId::particleColor, 1, 0},
        {"lifetime has no update event", group, EffectPropertyId::nodeLifetime, 0, 0},
        {"particle types of an emitter", line, EffectPropertyId::emitterParticleTypes, 0, 0},
        {"force field strength of a collider", line, EffectPropertyId::forceStrength, 0, 0},
        {"node key on a particle type", sparks, EffectPropertyId::nodePosition, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::PropertyWindowFixture fixture(test::propertyTestAsset(false));
        fixture.driver.selection.selectObject(row.object);
        fixture.driver.selection.selectProperty(row.property);
        // Created after the selection is made, so the counts start with the refresh and leave out
        // whatever selecting sent.
        EventRecorder<AnimatedPropertyUpdateEvent> animated;
        EventRecorder<StaticPropertyUpdateEvent> statics;
        events::EventChannel::queue(PropertyRefreshEvent{});
        // Four frames follow one request. A window that kept answering it would push the count
        // above 1.
        for (int frame = 0; frame < 4; ++frame) {
            fixture.driver.frame();
        }
        EXPECT_EQ(animated.events.size(), row.animated);
        EXPECT_EQ(statics.events.size(), row.statics);
        // A property that the object does not have must be passed over quietly, without an error
        // being reported.
        EXPECT_TRUE(fixture.driver.errors.empty());
    }
}

TEST(PropertyWindowTest, RefreshAfterATypeConversionSendsNothingForTheOldIdAndOnceForTheNew) {
    using property::EffectObjectId;
    using property::EffectObjectType;
    test::PropertyWindowFixture fixture(test::propertyTestAsset(false));
    fixture.selectNode(test::lineColliderId);
    fixture.driver.selection.selectProperty(EffectPropertyId::colliderBounce);
    EventRecorder<AnimatedPropertyUpdateEvent> updates;
    // The conversion and the refresh are delivered in the same frame, before the selection
    // has been checked again: the selected id names no node any more.
    events::EventChannel::queue(ColliderTypeEvent{test::lineColliderId, emberlume::ColliderType::plane});
    events::EventChannel::queue(PropertyRefreshEvent{});
    EXPECT_NO_THROW(fixture.driver.frame());
    EXPECT_TRUE(updates.events.empty());
    // A second frame lets the conversion and the selection settle before the scene graph is
    // examined.
    EXPECT_NO_THROW(fixture.driver.frame());
    ASSERT_TRUE(fixture.driver.errors.empty());
    // The conversion replaces the node and its id instead of changing the collider in place, so
    // the old id must be gone.
    ASSERT_FALSE(fixture.driver.asset().effect().sceneGraph().contains(test::lineColliderId));

    // The converted collider is taken from the end of the node list, which is how the test learns
    // its new id.
    const emberlume::id_t converted = fixture.driver.asset().effect().sceneGraph().nodes().back()->id();
    fixture.selectNode(converted);
    fixture.driver.selection.selectProperty(EffectPropertyId::colliderBounce);
    events::EventChannel::queue(PropertyRefreshEvent{});
    fixture.driver.frame();
    fixture.driver.frame();
    // The recorder has been listening since before the conversion, so one event in total also
    // means that the old id never sent any. The check is an ASSERT because front() needs an
    // element.
    ASSERT_EQ(updates.events.size(), 1u);
    // std::get throws if the event carries another value type, so this line also checks that
    // bounce is sent as an animated double.
    const auto& bounce = std::get<emberlume::AnimatedProperty<double>>(updates.events.front().property);
    EXPECT_EQ(bounce.keyframes(),
              dynamic_cast<const emberlume::Collider&>(fixture.driver.asset().effect().sceneGraph().at(converted))
                  .bounce()
                  .keyframes());
}

// A keyframe edit that asks for a refresh is answered in the next frame only, not in every
// frame after it.
TEST(PropertyWindowTest, AKeyframeRefreshRequestIsHandledOnce) {
    test::PropertyWindowFixture fixture(test::propertyTestAsset(false));
    fixture.selectNode(test::groupId);
    fixture.driver.selection.selectProperty(EffectPropertyId::nodePosition);
    EventRecorder<AnimatedPropertyUpdateEvent> updates;
    KeyframesUpdatedEvent request;
    request.refreshProperty = true;
    events::EventHandlerQueue<KeyframesUpdatedEvent>::instance().broadcast(request);
    // Five frames with one request must still give one update, so the request flag has to be
    // cleared once it is answered.
    for (int frame = 0; frame < 5; ++frame) {
        fixture.driver.frame();
    }
    EXPECT_EQ(updates.events.size(), 1u);
    // refreshProperty keeps its default here, and the count staying at 1 shows that such an event
    // asks for no refresh.
    KeyframesUpdatedEvent plain;
    events::EventHandlerQueue<KeyframesUpdatedEvent>::instance().broadcast(plain);
    fixture.driver.frame();
    EXPECT_EQ(updates.events.size(), 1u);
}

// A click on a name selects the property and sends its copy; a second click deselects it. An
// edit of the selected animated property is sent in the frame of the edit.
TEST(PropertyWindowTest, NamesSelectAndDeselectTheirProperty) {
    test::PropertyWindowFixture fixture(test::propertyTestAsset(false));
    fixture.selectNode(test::groupId);
    EventRecorder<AnimatedPropertySelectionEvent> selections;
    EventRecorder<PropertyDeselectionEvent> deselections;
    EventRecorder<AnimatedPropertyUpdateEvent> updates;
    std::optional<ImVec2> name =
        fixture.find(test::PropertyWindowFixture::propertyName("##general", "property_node_position"));
    // The position is dereferenced below, so the test stops here if the name was not found on the
    // page.
    ASSERT_TRUE(name.has_value());
    fixture.pause();
    fixture.driver.click(*name);
    EXPECT_EQ(fixture.driver.selection.selectedProperty(), EffectPropertyId::nodePosition);
    ASSERT_EQ(selections.events.size(), 1u);
    EXPECT_EQ(selections.events.front().propertyId, EffectPropertyId::nodePosition);
    // The event holds a copy of the property, which must match the keyframes stored in the asset.
    EXPECT_EQ(std::get<emberlume::AnimatedProperty<glm::dvec3>>(selections.events.front().property).keyframes(),
              fixture.driver.asset().effect().sceneGraph().at(test::groupId).position().keyframes());

    // Index 0 is the x component of the position, as the check on value.x below shows.
    std::optional<ImVec2> input =
        fixture.find(test::PropertyWindowFixture::valueInput("##general", "property_node_position", 0));
    ASSERT_TRUE(input.has_value());
    fixture.type(*input, "2.5");
    // Typing may send more than one update, so the test asks for at least one and then reads the
    // last, which holds the finished value.
    ASSERT_FALSE(updates.events.empty());
    EXPECT_EQ(std::get<emberlume::AnimatedProperty<glm::dvec3>>(updates.events.back().property)
                  .keyframes()
                  .points()
                  .front()
                  .value.x,
              2.5);

    fixture.pause();
    // The same screen position is used again, which relies on the edit not having moved the row.
    fixture.driver.click(*name);
    EXPECT_FALSE(fixture.driver.selection.selectedProperty().has_value());
    EXPECT_EQ(deselections.events.size(), 1u);
}

}
}
