/*
 * Operates the property window of a particle emitter, and the trigger rows of a group, with a
 * simulated mouse, then checks both the event sent and the value in the asset afterwards. Each
 * table row prepares its own asset before building a PropertyWindowFixture on it, selects the node
 * and only then creates the EventRecorders, so the counts cover the interaction under test. Menu
 * entries are reached by positions computed from the line height, other controls by their ImGui
 * id. An opened menu, submenu or combo is recognised by a change of the topmost popup.
 */
#include "tests/editor/ui/property/PropertyWindowFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "editor/events/NodeEvents.h"
#include "editor/events/ParticleEmitterEvents.h"

namespace lumeditor::ui {
namespace {

using emberlume::ParticleEmitter;
using test::EventRecorder;
using test::PropertyWindowFixture;

// Gives write access for preparing the asset before the window is built. The cast is to a
// reference, so a node that is not an emitter throws instead of yielding null.
ParticleEmitter& emitterOf(emberlume::EffectAsset& asset) {
    return dynamic_cast<ParticleEmitter&>(asset.effect().sceneGraph().at(test::emitterId));
}

// Reads the asset held by the driver, which is where the effect of a sent event is checked.
const ParticleEmitter& emitterOf(PropertyWindowFixture& fixture) {
    return dynamic_cast<const ParticleEmitter&>(fixture.driver.asset().effect().sceneGraph().at(test::emitterId));
}

// Opens the particle type list's menu by a right click on the row, or on the empty part of the
// list below the rows; the menu.
ImGuiWindow* openTypeMenu(PropertyWindowFixture& fixture, std::optional<int> row) {
    ImGuiWindow* list = PropertyWindowFixture::listBox(0);
    EXPECT_NE(list, nullptr);
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded above and null is returned; the caller's own assertion then ends the test.
    if (list == nullptr) {
        return nullptr;
    }
    const float lineHeight = ImGui::GetTextLineHeightWithSpacing();
    // The middle of row n lies n + 0.5 lines below the start, so row 1 is hit at 1.5 lines.
    // Without a row the click goes to 4.5 lines, which is empty space as long as the list has at
    // most four rows.
    const float y = list->DC.CursorStartPos.y + lineHeight * (static_cast<float>(row.value_or(4)) + 0.5f);
    fixture.pause();
    fixture.driver.click(ImVec2(list->InnerRect.Min.x + 10.0f, y), 1);
    // The popup is looked up one frame after the click, once it has had a frame to appear.
    fixture.driver.frame();
    return PropertyWindowFixture::topPopup();
}

// The menu's entries: the removal and a separator when a row was clicked, then the add submenu.
float menuEntryY(ImGuiWindow* menu, int entry, bool withRemoval) {
    const float lineHeight = ImGui::GetTextLineHeightWithSpacing();
    float y = menu->DC.CursorStartPos.y + lineHeight * 0.5f;
    // The removal line and the separator push the add entry down. With a line of 17 and a spacing
    // of 4, the removal is hit at 8.5 and the add entry at 30.5. Without a removal the add entry
    // is the first line, so entry 1 also stays at 8.5.
    if (entry > 0 && withRemoval) {
        y += lineHeight + ImGui::GetStyle().ItemSpacing.y + 1.0f;
    }
    return y;
}

// Hovers the add entry until its submenu opens; the submenu, or the menu itself when it stays
// shut.
ImGuiWindow* openAddSubmenu(PropertyWindowFixture& fixture, ImGuiWindow* menu, bool withRemoval) {
    // Asks for entry 1 in both cases; menuEntryY() turns that into the first line when the menu
    // has no removal. Hovering is enough to open a submenu, but it takes the frames below to
    // appear.
    fixture.driver.moveTo(ImVec2(menu->Pos.x + 30.0f, menuEntryY(menu, 1, withRemoval)));
    fixture.driver.frame();
    fixture.driver.frame();
    return PropertyWindowFixture::topPopup();
}

// A right click on a row offers its removal; the add submenu lists every type of the effect,
// also those the emitter emits already.
TEST(ParticleEmitterPageTest, TheParticleTypeMenuRemovesTheClickedTypeAndAddsAnyType) {
    enum class Action { remove, add };
    // An empty clickedRow stands for a click below the rows. addEntry is the line in the add
    // submenu and matters only for additions; sent is the type id the event must carry.
    struct Row {
        const char* name;
        std::optional<int> clickedRow;
        Action action;
        int addEntry;
        emberlume::id_t sent;
        std::vector<emberlume::id_t> expected;
    };
    const Row rows[] = {
        {"remove the clicked type", 1, Action::remove, 0, test::smokeId, {test::sparksId}},
        {"add from empty space", std::nullopt, Action::add, 1, test::smokeId, {test::sparksId, test::smokeId}},
        {"add from a row's menu", 0, Action::add, 1, test::smokeId, {test::sparksId, test::smokeId}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset = test::propertyTestAsset(true);
        // The removal starts with two types so that a wrong choice would show in what is left. The
        // additions start with Sparks alone, which leaves Smoke to be added.
        emitterOf(asset).particleTypes(row.action == Action::remove
                                           ? std::vector<emberlume::id_t>{test::sparksId, test::smokeId}
                                           : std::vector<emberlume::id_t>{test::sparksId});
        PropertyWindowFixture fixture(asset);
        fixture.selectNode(test::emitterId);
        EventRecorder<ParticleEmitterRemoveParticleTypeEvent> removals;
        EventRecorder<ParticleEmitterAddParticleTypeEvent> additions;
        ImGuiWindow* menu = openTypeMenu(fixture, row.clickedRow);
        ASSERT_NE(menu, nullptr);
        const bool withRemoval = row.clickedRow.has_value();
        if (row.action == Action::remove) {
            fixture.pause();
            fixture.driver.click(ImVec2(menu->Pos.x + 30.0f, menuEntryY(menu, 0, true)));
        } else {
            ImGuiWindow* submenu = openAddSubmenu(fixture, menu, withRemoval);
            // openAddSubmenu() returns the menu itself when nothing opened, so a different window
            // proves that the submenu is there.
            ASSERT_NE(submenu, menu);
            // Entry 1 is aimed at 1.5 lines below the submenu's start, the middle of its second
            // line.
            const ImVec2 entry(submenu->Pos.x + 30.0f,
                               submenu->DC.CursorStartPos.y +
                                   ImGui::GetTextLineHeightWithSpacing() * (static_cast<float>(row.addEntry) + 0.5f));
            fixture.driver.moveTo(entry);
            fixture.driver.click(entry);
        }
        fixture.driver.frame();
        // Both counts are checked for every row, so a removal that also sent an addition would
        // fail. They are fatal because events[0] is read next.
        ASSERT_EQ(removals.events.size(), row.action == Action::remove ? 1u : 0u);
        ASSERT_EQ(additions.events.size(), row.action == Action::add ? 1u : 0u);
        if (row.action == Action::remove) {
            EXPECT_EQ(removals.events[0].emitterId, test::emitterId);
            EXPECT_EQ(removals.events[0].particleTypeId, row.sent);
        } else {
            EXPECT_EQ(additions.events[0].emitterId, test::emitterId);
            EXPECT_EQ(additions.events[0].particleTypeId, row.sent);
        }
        // The comparison includes the order: an added type has to come after the one already
        // emitted.
        EXPECT_EQ(emitterOf(fixture).particleTypes(), row.expected);
    }
}

// The first row emits Sparks already and still expects two entries, so emitted types are not
// filtered out. The second empties the effect's own type collection, which leaves the submenu
// nothing to list.
TEST(ParticleEmitterPageTest, TheAddSubmenuListsEveryTypeAndIsShutWithoutTypes) {
    struct Row {
        const char* name;
        bool withTypes;
        std::size_t entries;
    };
    const Row rows[] = {
        {"two types, one emitted already", true, 2},
        {"no types", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset = test::propertyTestAsset(true);
        if (row.withTypes) {
            emitterOf(asset).particleTypes({test::sparksId});
        } else {
            asset.effect().particleTypes() = emberlume::ParticleTypeCollection();
        }
        PropertyWindowFixture fixture(asset);
        fixture.selectNode(test::emitterId);
        ImGuiWindow* menu = openTypeMenu(fixture, std::nullopt);
        ASSERT_NE(menu, nullptr);
        ImGuiWindow* submenu = openAddSubmenu(fixture, menu, false);
        if (row.entries == 0) {
            EXPECT_EQ(submenu, menu) << "the add submenu opened with nothing to add";
            continue;
        }
        ASSERT_NE(submenu, menu);
        // Rows of the submenu: one line each.
        const float height = submenu->ContentSize.y;
        // The content may lack the spacing after its last line, hence the tolerance of half a
        // line. With a font height of 13 and a spacing of 4, two entries give 30 / 17, about 1.76,
        // which passes for 2, while one entry gives 0.76 and three give 2.76.
        EXPECT_NEAR(height / ImGui::GetTextLineHeightWithSpacing(), static_cast<float>(row.entries), 0.5f);
    }
}

// The grid settings button works only for the two grid distributions; the order combo is in its
// popup for the ordered grid only, and sends the stored distribution and sizes.
TEST(ParticleEmitterPageTest, GridSettingsAreForGridsAndTheOrderForTheOrderedOne) {
    using Distribution = ParticleEmitter::Distribution;
    // enabled says whether the settings button reacts at all, order whether its popup holds the
    // order combo. The combo cannot be reached without the button, so no row has order without
    // enabled.
    struct Row {
        const char* name;
        Distribution distribution;
        bool enabled;
        bool order;
    };
    const Row rows[] = {
        {"uniform", Distribution::uniform, false, false},
        {"center", Distribution::center, false, false},
        {"hole", Distribution::hole, false, false},
        {"boundary", Distribution::boundary, false, false},
        {"random grid", Distribution::grid_random, true, false},
        {"ordered grid", Distribution::grid_ordered, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset = test::propertyTestAsset(true);
        emitterOf(asset).distribution(row.distribution);
        // Three different sizes, so that axes swapped on their way into the event would be
        // noticed.
        emitterOf(asset).gridSize(3, 4, 6);
        PropertyWindowFixture fixture(asset);
        fixture.selectNode(test::emitterId);
        EventRecorder<ParticleEmitterDistributionEvent> sent;
        // ImGui derives an id from the label and the id of the enclosing scope, so the icon is
        // hashed with the id of the distribution row as its seed.
        const auto button =
            fixture.find(ImHashStr(icons::tune, 0, PropertyWindowFixture::inTable("##general", {"distribution"})));
        ASSERT_TRUE(button.has_value());
        // Has to be read before any further input, while the button just found is still the
        // hovered item.
        EXPECT_EQ(!GImGui->HoveredIdDisabled, row.enabled);
        fixture.pause();
        fixture.driver.click(*button);
        fixture.driver.frame();
        ImGuiWindow* popup = PropertyWindowFixture::topPopup();
        // The click is made for disabled buttons too, since it must open nothing. Those rows end
        // here, and the random grid ends below, where its popup has no order combo.
        ASSERT_EQ(popup != nullptr, row.enabled);
        if (popup == nullptr) {
            continue;
        }
        const auto order = fixture.findIn(popup, ImHashStr("label_order", 0, popup->ID), {12.0f, 40.0f});
        ASSERT_EQ(order.has_value(), row.order);
        if (!order) {
            continue;
        }
        fixture.pause();
        fixture.driver.click(*order);
        fixture.driver.frame();
        // The combo's list is a popup of its own on top of the settings, so the topmost popup has
        // to change before a line can be picked from it.
        ASSERT_NE(PropertyWindowFixture::topPopup(), popup);
        fixture.pause();
        fixture.driver.click(PropertyWindowFixture::popupRow(3));
        fixture.driver.frame();
        // Opening the settings and the combo must send nothing; only the choice itself counts.
        ASSERT_EQ(sent.events.size(), 1u);
        const ParticleEmitterDistributionEvent& event = sent.events[0];
        EXPECT_EQ(event.emitterId, test::emitterId);
        EXPECT_EQ(event.distribution, Distribution::grid_ordered);
        EXPECT_EQ(event.gridOrder, ParticleEmitter::GridOrder::y_z_x);
        EXPECT_EQ(std::vector<std::uint32_t>({event.gridSizeX, event.gridSizeY, event.gridSizeZ}),
                  std::vector<std::uint32_t>({3u, 4u, 6u}));
        EXPECT_EQ(emitterOf(fixture).gridOrder(), ParticleEmitter::GridOrder::y_z_x);
    }
}

// The trigger rows of every node: entry 0 is no trigger, then the triggers by id ("a" 2, "b" 5).
TEST(ParticleEmitterPageTest, TriggerRowsSendTheChosenTriggerOrNone) {
    // start selects which of the two triggers is tested, stored is its value beforehand and entry
    // is the line picked in the combo. A default id means no trigger.
    struct Row {
        const char* name;
        emberlume::id_t node;
        bool start;
        emberlume::id_t stored;
        int entry;
        emberlume::id_t expected;
    };
    const emberlume::id_t a(2u);
    const emberlume::id_t b(5u);
    const Row rows[] = {
        {"group start trigger b", test::groupId, true, emberlume::id_t(), 2, b},
        {"group stop trigger a", test::groupId, false, emberlume::id_t(), 1, a},
        {"emitter start trigger back to none", test::emitterId, true, b, 0, emberlume::id_t()},
        {"emitter stop trigger a to b", test::emitterId, false, a, 2, b},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset = test::propertyTestAsset(true);
        emberlume::Node& node = asset.effect().sceneGraph().at(row.node);
        // Only the trigger under test is preset, so the row that goes back to none starts from a
        // real value and shows that it gets cleared.
        if (row.start) {
            node.startTrigger(row.stored);
        } else {
            node.stopTrigger(row.stored);
        }
        PropertyWindowFixture fixture(asset);
        fixture.selectNode(row.node);
        EventRecorder<NodeStartTriggerEvent> starts;
        EventRecorder<NodeStopTriggerEvent> stops;
        const char* key = row.start ? "property_node_start_trigger" : "property_node_stop_trigger";
        // The combo has the same label in both rows; the key of the row in front of it tells the
        // start combo from the stop combo.
        fixture.pick(PropertyWindowFixture::inTable("##general", {key, "##trigger"}), row.entry);
        // Fetched after the pick, so that it refers to the node as it is once the event has been
        // handled.
        const emberlume::Node& shown = fixture.driver.asset().effect().sceneGraph().at(row.node);
        if (row.start) {
            ASSERT_EQ(starts.events.size(), 1u);
            // The two combos share a label and a list of triggers, so a choice in one must not be
            // sent as the other's event.
            EXPECT_TRUE(stops.events.empty());
            EXPECT_EQ(starts.events[0].nodeId, row.node);
            EXPECT_EQ(starts.events[0].triggerId, row.expected);
            EXPECT_EQ(shown.startTrigger(), row.expected);
        } else {
            ASSERT_EQ(stops.events.size(), 1u);
            EXPECT_TRUE(starts.events.empty());
            EXPECT_EQ(stops.events[0].nodeId, row.node);
            EXPECT_EQ(stops.events[0].triggerId, row.expected);
            EXPECT_EQ(shown.stopTrigger(), row.expected);
        }
    }
}

}
}
