/*
 * Checks how the trigger controller turns queued trigger events into changes of the open effect.
 * Each test opens the sample project, puts events on the shared EventChannel and has the
 * controller handle them, either by calling dispatch() or through the row helpers of the test
 * support. The outcome is read from the asset, the undo stack and the collected errors. Edits of
 * the table must become undoable commands, requests for missing ids must become errors, and
 * activation must leave no trace in the project.
 */
#include <gtest/gtest.h>

#include "editor/controller/TriggerController.h"
#include "editor/events/EventChannel.h"
#include "tests/support/ControllerTestSupport.h"

namespace lumeditor::controller {
namespace {

using emberlume::EffectAsset;
using emberlume::Trigger;
using events::EventChannel;

// Triggers 0 "Trigger0" and 2 "Trigger2"; trigger 2 starts the emitter and stops the
// attraction field and the line collider, which also starts on it.
class TriggerControllerTest : public test::ControllerTest {
protected:
    // Writes straight into the asset, so nothing lands on the undo stack. Id 1 stays free as a gap
    // for the add row, and the drag node starts on trigger 0 to give the remove row a reference
    // that must survive.
    void openWithTriggers() {
        openSample();
        auto& effect = project().effectAsset().effect();
        effect.triggers()[0] = Trigger("Trigger0");
        effect.triggers()[2] = Trigger("Trigger2");
        effect.sceneGraph().at(test::emitter).startTrigger(2);
        effect.sceneGraph().at(test::attraction).stopTrigger(2);
        effect.sceneGraph().at(test::lineCollider).startTrigger(2);
        effect.sceneGraph().at(test::lineCollider).stopTrigger(2);
        effect.sceneGraph().at(test::drag).startTrigger(0);
    }
    static const emberlume::Node& node(const EffectAsset& a, unsigned id) { return a.effect().sceneGraph().at(id); }

    TriggerController controller{state};
};

TEST_F(TriggerControllerTest, EveryEditOfTheTableBecomesOneUndoableCommandThatNeverMerges) {
    const std::vector<test::EditRow> rows = {
        {"add takes the first free id and name", [] { EventChannel::queue(ui::TriggerAddEvent{}); },
         "action_add (label_trigger)", false,
         [](const EffectAsset& a) { EXPECT_EQ(a.effect().triggers().at(1).name(), "Trigger1"); }},
        {"remove clears every reference to the trigger", [] { EventChannel::queue(ui::TriggerRemoveEvent{2}); },
         "action_remove (label_trigger)", false,
         [](const EffectAsset& a) {
             // Trigger 2 is referenced in four places on three nodes, and the collider holds two
             // of them, so clearing has to cover both start and stop.
             EXPECT_EQ(a.effect().triggers().count(2), 0u);
             EXPECT_FALSE(node(a, test::emitter).startTrigger().valid());
             EXPECT_FALSE(node(a, test::attraction).stopTrigger().valid());
             EXPECT_FALSE(node(a, test::lineCollider).startTrigger().valid());
             EXPECT_FALSE(node(a, test::lineCollider).stopTrigger().valid());
             // Only references to the removed id may go; drag starts on trigger 0 and keeps it.
             EXPECT_EQ(node(a, test::drag).startTrigger(), emberlume::id_t(0u));
         },
         [] { EventChannel::queue(ui::TriggerRemoveEvent{0}); }},
        {"rename accepts any name", [] { EventChannel::queue(ui::TriggerNameEvent{0, "Trigger2"}); },
         "action_rename (label_trigger)", false,
         [](const EffectAsset& a) { EXPECT_EQ(a.effect().triggers().at(0).name(), "Trigger2"); }},
    };
    test::expectEditRows(
        rows, controller, [this] { openWithTriggers(); }, [this]() -> project::EffectProject& { return project(); },
        clock, errors);
}

TEST_F(TriggerControllerTest, NewTriggersTakeTheLowestFreeIdAndTheFirstFreeName) {
    struct Row {
        std::string name;
        std::vector<std::pair<unsigned, std::string>> existing;
        unsigned expectedId;
        std::string expectedName;
    };
    // Id and name are searched for separately. In the last row id 1 is the lowest free one, but
    // "Trigger0" and "Trigger1" are taken by other ids, so trigger 1 gets the name "Trigger2".
    const std::vector<Row> rows = {
        {"empty table", {}, 0, "Trigger0"},
        {"gap at 1", {{0, "Trigger0"}, {2, "Trigger2"}}, 1, "Trigger1"},
        {"gap at 1, its name taken", {{0, "Trigger1"}, {2, "Trigger0"}}, 1, "Trigger2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Opened again for each row, because triggers of an earlier row would otherwise fill the
        // gaps this one expects.
        openSample();
        for (const auto& [id, name] : row.existing) {
            project().effectAsset().effect().triggers()[id] = Trigger(name);
        }
        EventChannel::queue(ui::TriggerAddEvent{});
        controller.dispatch();
        // Stops here when the id is absent, since at() on the next line needs an existing entry.
        ASSERT_EQ(asset().effect().triggers().count(row.expectedId), 1u);
        EXPECT_EQ(asset().effect().triggers().at(row.expectedId).name(), row.expectedName);
    }
}

TEST_F(TriggerControllerTest, RequestsForMissingTriggersAreRefused) {
    const std::string failed = project::EffectProject::modifyErrorTitle;
    // The table holds ids 0 and 2, so 1 and 4 both miss. The last column is the id that was asked
    // for.
    const std::vector<test::RefusalRow> rows = {
        {"rename", [] { EventChannel::queue(ui::TriggerNameEvent{1, "Ghost"}); }, failed, "1"},
        {"remove", [] { EventChannel::queue(ui::TriggerRemoveEvent{4}); }, failed, "4"},
    };
    test::expectRefusalRows(
        rows, controller, [this] { openWithTriggers(); }, [this]() -> project::EffectProject& { return project(); },
        errors);
}

TEST_F(TriggerControllerTest, RenameAfterRemovalInTheSameFrameFails) {
    openWithTriggers();
    // The rename is queued first and still has to fail: within one dispatch() removals are handled
    // before renames, whatever their order in the queue. The rename then finds id 2 gone and gives
    // the single error, and the removal is the single command.
    EventChannel::queue(ui::TriggerNameEvent{2, "Late"});
    EventChannel::queue(ui::TriggerRemoveEvent{2});
    controller.dispatch();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().title, project::EffectProject::modifyErrorTitle);
    EXPECT_EQ(newestCommand(), "action_remove (label_trigger)");
    EXPECT_EQ(undoCount(), 1u);
}

TEST_F(TriggerControllerTest, ActivationRecordsNothingAndLeavesTheProjectUnmodified) {
    openWithTriggers();
    state.runtime = std::make_unique<project::SceneRuntime>(asset(), std::make_shared<emberlume::ThreadPool>(1));
    // Clears what the setup may have marked as changed, so the checks below see the effect of the
    // activation alone.
    project().markAsSaved();
    project().resetModificationFlags();
    std::string before = test::json(asset());
    EventChannel::queue(ui::TriggerActivateEvent{2});
    // Id 9 is not in the table; unlike a rename or removal, activating it is no error.
    EventChannel::queue(ui::TriggerActivateEvent{9});
    controller.dispatch();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(undoCount(), 0u);
    EXPECT_FALSE(project().effectAssetModified());
    EXPECT_FALSE(project().effectCommandStack().hasUnsavedChanges());
    EXPECT_EQ(test::json(asset()), before);
    state.runtime.reset();
    // Without a preview there is nothing to fire.
    EventChannel::queue(ui::TriggerActivateEvent{2});
    controller.dispatch();
    EXPECT_TRUE(errors.empty());
}

}
}
