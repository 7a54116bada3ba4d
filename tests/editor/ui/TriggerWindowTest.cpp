/*
 * Runs the trigger window over a project with a running preview and operates it by mouse and
 * keyboard. Buttons are found by computing the id that ImGui gives them and moving the mouse until
 * that id is hovered, so the tests need no fixed row positions. Clicks become events that the
 * driver carries to the project during its next frames. The tests then look at the asset, the undo
 * history, the engine's state and the recorded events.
 */
#include "tests/editor/ui/BrowserScene.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "editor/events/TriggerEvents.h"
#include "editor/ui/Icons.h"
#include "editor/ui/TriggerWindow.h"

namespace lumeditor::ui {
namespace {

using test::MenuProbe;
using test::RowLayout;

// Triggers 5 "Burst", 1 "Burst" (the same name), 3 "" (none) and 7 "a##b": ordered by id,
// whatever their names.
emberlume::EffectAsset triggerAsset() {
    emberlume::EffectAsset asset = test::browserAsset();
    auto& triggers = asset.effect().triggers();
    triggers[5] = emberlume::Trigger("Burst");
    triggers[1] = emberlume::Trigger("Burst");
    triggers[3] = emberlume::Trigger("");
    // In an ImGui label the part from "##" on is hidden but still counts for the id. A name like
    // this must not disturb the rows, whose ids are built from the trigger's number.
    triggers[7] = emberlume::Trigger("a##b");
    return asset;
}

// The trigger window at the origin, 360 x 300, over a real project and its running preview.
class Triggers {
public:
    explicit Triggers(const emberlume::EffectAsset& asset = triggerAsset()) : driver(asset) {
        driver.show(window, ImVec2(360.0f, 300.0f));
    }

    ImGuiWindow* imguiWindow() { return ImGui::FindWindowByName(window.name().c_str()); }
    // Rebuilds the button's id from the seed of its table row and the glyph. The seed contains the
    // trigger id, so triggers 1 and 5 have different buttons although both are called "Burst".
    ImGuiID buttonId(unsigned int triggerId, const char* glyph) {
        return ImHashStr(glyph, 0, RowLayout::tableRowSeed(imguiWindow(), "trigger_table", triggerId));
    }
    // Where a row's button of that glyph lies: scanned along the row's line.
    std::optional<ImVec2> find(unsigned int triggerId, const char* glyph) {
        ImGuiWindow* w = imguiWindow();
        ImGuiID id = buttonId(triggerId, glyph);
        for (float y = w->InnerRect.Min.y + 1.0f; y < w->InnerRect.Max.y; y += 2.0f) {
            for (float x = w->InnerRect.Max.x - 4.0f; x > w->InnerRect.Max.x - 100.0f; x -= 6.0f) {
                driver.moveTo(ImVec2(x, y));
                if (GImGui->HoveredId == id) {
                    return ImVec2(x, y);
                }
            }
        }
        return std::nullopt;
    }

    test::EditorDriver driver;
    TriggerWindow window;
};

TEST(TriggerWindowTest, TriggersAreListedByIdWithTheirButtons) {
    Triggers triggers;
    std::vector<unsigned int> order;
    ImGuiWindow* w = triggers.imguiWindow();
    std::vector<ImGuiID> ids;
    // Leads from a button's id back to the trigger, because the scan reports only ids and heights.
    std::map<ImGuiID, unsigned int> triggerOf;
    for (unsigned int id : {1u, 3u, 5u, 7u}) {
        ids.push_back(triggers.buttonId(id, icons::close));
        triggerOf[ids.back()] = id;
    }
    // The remove buttons stand at the right end of the rows.
    std::map<float, unsigned int> rows;
    for (float x = w->InnerRect.Max.x - 4.0f; x > w->InnerRect.Max.x - 80.0f && rows.size() < 4; x -= 8.0f) {
        // Only buttons hit in the same column count, so the rows of the column before are thrown
        // away. Columns are tried from the right edge inwards until one meets all four buttons.
        rows.clear();
        for (const auto& [id, y] : RowLayout::scanColumn(triggers.driver, w, x, ids)) {
            rows[y] = triggerOf[id];
        }
    }
    // The map is sorted by height, so walking through it reads the triggers from top to bottom.
    for (const auto& [y, id] : rows) {
        order.push_back(id);
    }
    EXPECT_EQ(order, (std::vector<unsigned int>{1, 3, 5, 7}));
}

// Both rows make the same two clicks; only the engine given to the window differs.
TEST(TriggerWindowTest, ATriggerFiresOnceIntoTheRunningPreview) {
    struct Row {
        std::string name;
        bool engine;
        std::size_t events;
    };
    const std::vector<Row> rows = {
        {"with the preview's engine", true, 1},
        {"without an engine every activate button is disabled", false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Triggers triggers;
        test::EventRecorder<TriggerActivateEvent> activations;
        if (!row.engine) {
            // Only the window loses the engine. The driver keeps it, so the test can still ask
            // whether a trigger reached it.
            triggers.window.effectEngine(nullptr);
            triggers.driver.frame();
        }
        const std::string before = test::assetJson(triggers.driver.asset());
        // The button is found in both rows, since a disabled button still reports itself as
        // hovered.
        auto button = triggers.find(5, icons::lightningBolt);
        ASSERT_TRUE(button.has_value());
        triggers.driver.click(*button);
        triggers.driver.frame();
        EXPECT_EQ(triggers.driver.engine().runtimeContext().triggerActivated(5), row.engine);
        // Fired, the button is disabled until the preview restarts: a second click does nothing.
        triggers.driver.click(*button);
        triggers.driver.frame();
        // Two clicks give one event with an engine and none without. Trigger 1 has the same name
        // as trigger 5 and must stay untouched, because a trigger is addressed by its id.
        EXPECT_EQ(activations.events.size(), row.events);
        EXPECT_FALSE(triggers.driver.engine().runtimeContext().triggerActivated(1));
        // Firing is not an edit of the effect.
        EXPECT_TRUE(triggers.driver.undoNames().empty());
        EXPECT_TRUE(test::assetJson(triggers.driver.asset()) == before);
    }
}

// Three edits follow each other on one project: the add takes the count from four to five, then
// trigger 3 is removed and trigger 1 renamed. Each must leave exactly one undo step.
TEST(TriggerWindowTest, AddRenameAndRemoveAreUndoableEdits) {
    Triggers triggers;
    ImGuiWindow* w = triggers.imguiWindow();
    // The add button is the window's first item.
    triggers.driver.click(ImVec2(w->DC.CursorStartPos.x + 10.0f, w->DC.CursorStartPos.y + 5.0f));
    triggers.driver.frame();
    EXPECT_EQ(triggers.driver.asset().effect().triggers().size(), 5u);

    auto remove = triggers.find(3, icons::close);
    ASSERT_TRUE(remove.has_value());
    triggers.driver.click(*remove);
    triggers.driver.frame();
    EXPECT_FALSE(triggers.driver.asset().effect().triggers().contains(3));

    // Right click on the name of trigger 1 (the first row), then Apply with the name emptied.
    auto first = triggers.find(1, icons::close);
    ASSERT_TRUE(first.has_value());
    // The height comes from the remove button of the same row, and three font sizes from the left
    // is on the name. The last argument 1 is the right mouse button.
    triggers.driver.click(ImVec2(w->DC.CursorStartPos.x + 3.0f * ImGui::GetFontSize(), first->y), 1);
    triggers.driver.frame();
    ImGuiWindow* menu = RowLayout::topPopup();
    ASSERT_NE(menu, nullptr);
    ImVec2 field(menu->DC.CursorStartPos.x + 20.0f, menu->DC.CursorStartPos.y + 0.5f * RowLayout::frameHeight());
    triggers.driver.click(field);
    // With the cursor at the end, five backspaces delete the five letters of "Burst".
    triggers.driver.key(GLFW_KEY_END);
    for (int i = 0; i < 5; ++i) {
        triggers.driver.key(GLFW_KEY_BACKSPACE);
    }
    // A click on the menu's edge, 2 pixels inside, meets no item: it ends the editing of the field
    // but leaves the menu open for Apply.
    triggers.driver.click(ImVec2(menu->Pos.x + 2.0f, menu->Pos.y + menu->Size.y - 2.0f));
    ASSERT_TRUE(MenuProbe::click(triggers.driver, menu, MenuProbe::labelId(menu, MenuProbe::text("label_apply"))));
    // Sent as typed: the empty name is the controller's to take.
    EXPECT_EQ(triggers.driver.asset().effect().triggers().at(1).name(), "");
    EXPECT_EQ(triggers.driver.undoNames().size(), 3u);
    // Undoing all three edits must give exactly the starting asset, compared as JSON with a newly
    // built one.
    for (int i = 0; i < 3; ++i) {
        triggers.driver.project().undo();
    }
    EXPECT_TRUE(test::assetJson(triggers.driver.asset()) == test::assetJson(triggerAsset()));
}

// The context menu goes with its trigger, also when that was the last one.
TEST(TriggerWindowTest, TheContextMenuClosesWhenItsTriggerIsRemoved) {
    struct Row {
        std::string name;
        bool onlyTrigger;
    };
    const std::vector<Row> rows = {{"one of several", false}, {"the last trigger", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset = triggerAsset();
        // Reduces the asset to trigger 1 alone, so that removing it leaves an empty table.
        if (row.onlyTrigger) {
            asset.effect().triggers().clear();
            asset.effect().triggers()[1] = emberlume::Trigger("Burst");
        }
        Triggers triggers(asset);
        ImGuiWindow* w = triggers.imguiWindow();
        auto first = triggers.find(1, icons::close);
        ASSERT_TRUE(first.has_value());
        triggers.driver.click(ImVec2(w->DC.CursorStartPos.x + 3.0f * ImGui::GetFontSize(), first->y), 1);
        triggers.driver.frame();
        ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
        test::EventRecorder<TriggerRemoveEvent> removals;
        // The removal comes through the event queue and not from the menu, so the menu has to
        // notice by itself that its trigger is gone. One frame may pass between the removal and
        // the closing.
        events::EventChannel::queue(TriggerRemoveEvent{1});
        triggers.driver.frame();
        triggers.driver.frame();
        EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
        // Only the event queued above is counted; the closing menu must not send a removal as
        // well.
        EXPECT_EQ(removals.events.size(), 1u);
    }
}

// The click goes to the place where the add button worked in the edit test, and here it must queue
// nothing.
TEST(TriggerWindowTest, WithoutAProjectOnlyADisabledAddButtonIsShown) {
    Triggers triggers;
    test::EventRecorder<TriggerAddEvent> adds;
    triggers.window.effectAsset(nullptr);
    triggers.driver.frame();
    ImGuiWindow* w = triggers.imguiWindow();
    triggers.driver.click(ImVec2(w->DC.CursorStartPos.x + 10.0f, w->DC.CursorStartPos.y + 5.0f));
    triggers.driver.frame();
    EXPECT_TRUE(adds.events.empty());
    EXPECT_FALSE(triggers.find(1, icons::close).has_value());
}

}
}
