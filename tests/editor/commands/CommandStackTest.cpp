/*
 * Checks an undo stack that stores whole snapshots of an asset, here a plain int. Fixture::edit()
 * changes the asset and hands the stack the value from before, and undo and redo then exchange the
 * asset with a stored snapshot. A manual clock fixes the time between edits, so merging can be
 * tested to the microsecond. The remaining tests follow the distance to the last saved state
 * through undo, redo, new edits, merging and trimming.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/commands/CommandStack.h"
#include "tests/support/ManualClock.h"

namespace lumeditor::commands {
namespace {

using emberlume::test::ManualClock;

// The asset is a plain number: each edit sets the next value, so every snapshot names the
// state it holds.
struct Fixture {
    // Must stay above stack, which is constructed from it; members are initialized in the order of
    // their declaration.
    ManualClock clock;
    CommandStack<int> stack{clock};
    int asset = 0;

    void edit(int value, const std::string& name = "edit", bool mergeable = false) {
        // The old value has to be copied before the asset changes, since it is what undo restores:
        // edit(5) on 0 records 0 and leaves 5.
        int before = asset;
        asset = value;
        stack.add(name, before, mergeable);
    }
};

// Lists the snapshots from front to back, which is newest first: edits to 1, 2 and 3 read as 2, 1,
// 0.
std::vector<int> snapshots(const std::deque<CommandStack<int>::Command>& commands) {
    std::vector<int> values;
    for (const auto& command : commands) {
        values.push_back(command.asset);
    }
    return values;
}

TEST(CommandStackTest, DefaultsKeepOneHundredCommandsWithoutMergingAndWithoutASavedState) {
    CommandStack<int> stack;
    EXPECT_EQ(stack.maxSize(), 100u);
    EXPECT_EQ(stack.mergeTime(), 0.0);
    // A distance of -1 means the saved state cannot be reached on that side. With both at -1, a
    // new stack counts as unsaved until markSaved() is called.
    EXPECT_EQ(stack.savedUndoDistance(), -1);
    EXPECT_EQ(stack.savedRedoDistance(), -1);
    EXPECT_TRUE(stack.hasUnsavedChanges());
    EXPECT_TRUE(stack.undoCommands().empty());
    EXPECT_TRUE(stack.redoCommands().empty());
}

TEST(CommandStackTest, SavedDistancesFollowRecordUndoRedoSaveAndBranch) {
    enum class Action { edit, undo, redo, save };
    struct Step {
        std::string name;
        Action action;
        int value;
        // The number of undos that lead back to the saved state, with redoDistance counting redos
        // likewise. The asset is saved when either is 0: right after saving both are, after
        // undoing back to it only this one is, and after redoing up to it only the other.
        std::int64_t undoDistance;
        std::int64_t redoDistance;
        bool unsaved;
    };
    const Step steps[] = {
        {"edit A", Action::edit, 1, 1, -1, true},
        {"undo A", Action::undo, 0, 0, -1, false},
        {"redo A", Action::redo, 1, 1, -1, true},
        {"save", Action::save, 1, 0, 0, false},
        {"undo after save", Action::undo, 0, -1, 1, true},
        {"redo back to saved", Action::redo, 1, -1, 0, false},
        {"edit B drops the redo side", Action::edit, 2, 1, -1, true},
        {"edit C", Action::edit, 3, 2, -1, true},
        {"undo C", Action::undo, 2, 1, -1, true},
        {"undo B reaches saved", Action::undo, 1, 0, -1, false},
        {"undo A passes saved", Action::undo, 0, -1, 1, true},
        {"undo on the empty side changes nothing", Action::undo, 0, -1, 1, true},
        {"redo A", Action::redo, 1, -1, 0, false},
        {"redo B", Action::redo, 2, 1, -1, true},
        {"redo C", Action::redo, 3, 2, -1, true},
        {"redo on the empty side changes nothing", Action::redo, 3, 2, -1, true},
    };
    Fixture f;
    f.stack.maxSize(500);
    // The clock stands still in this test, yet the edits stay separate commands because edit()
    // passes mergeable as false by default.
    f.stack.mergeTime(1.0);
    // Saves the starting value 0, so the first edit is at undo distance 1 instead of -1.
    f.stack.markSaved();
    EXPECT_FALSE(f.stack.hasUnsavedChanges());
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        switch (step.action) {
        case Action::edit:
            f.edit(step.value);
            break;
        case Action::undo:
            f.stack.undo(f.asset, true);
            break;
        case Action::redo:
            f.stack.redo(f.asset, true);
            break;
        case Action::save:
            f.stack.markSaved();
            break;
        }
        EXPECT_EQ(f.asset, step.value);
        EXPECT_EQ(f.stack.savedUndoDistance(), step.undoDistance);
        EXPECT_EQ(f.stack.savedRedoDistance(), step.redoDistance);
        EXPECT_EQ(f.stack.hasUnsavedChanges(), step.unsaved);
    }
}

TEST(CommandStackTest, MergesSameNamedMergeableEditsInsideTheWindow) {
    struct Case {
        std::string name;
        double window;
        std::string secondName;
        bool mergeable;
        long long gapMicroseconds;
        // A merge keeps the first snapshot and adds none, giving {0}; separate commands give {1,
        // 0}.
        std::vector<int> undoSnapshots;
    };
    // The window includes its end, so 1'000'000 microseconds still merge at 1.0 seconds and one
    // more does not. Names must match in full, and the second edit's own flag can refuse the merge
    // although the first one allowed it.
    const Case cases[] = {
        {"half a second apart", 1.0, "edit", true, 500'000, {0}},
        {"exactly the window apart", 1.0, "edit", true, 1'000'000, {0}},
        {"one microsecond past the window", 1.0, "edit", true, 1'000'001, {1, 0}},
        {"not mergeable", 1.0, "edit", false, 500'000, {1, 0}},
        {"another name", 1.0, "edit#2", true, 500'000, {1, 0}},
        {"a longer name with the same start", 1.0, "edit ", true, 0, {1, 0}},
        {"zero window, same microsecond", 0.0, "edit", true, 0, {0}},
        {"zero window, one microsecond later", 0.0, "edit", true, 1, {1, 0}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.stack.mergeTime(row.window);
        f.edit(1, "edit", true);
        f.clock.advanceMicroseconds(row.gapMicroseconds);
        f.edit(2, row.secondName, row.mergeable);
        EXPECT_EQ(snapshots(f.stack.undoCommands()), row.undoSnapshots);
        EXPECT_EQ(f.asset, 2);
    }
}

TEST(CommandStackTest, EachMergeRenewsTheWindowAndUndoReturnsToTheStateBeforeTheFirstEdit) {
    Fixture f;
    f.stack.mergeTime(1.0);
    f.edit(1, "drag", true);
    // The edits fall at 0, 0.5 and 1.4 seconds. The third is too late for the first but 0.9 after
    // the second, so it merges only because the second merge moved the command's time forward.
    f.clock.advance(0.5);
    f.edit(2, "drag", true);
    f.clock.advance(0.9);
    f.edit(3, "drag", true);
    ASSERT_EQ(f.stack.undoCommands().size(), 1u);
    EXPECT_EQ(f.stack.undoCommands().front().time, f.clock());
    f.stack.undo(f.asset, true);
    EXPECT_EQ(f.asset, 0);
    ASSERT_EQ(f.stack.redoCommands().size(), 1u);
    // Undo stores the asset as it was when undone, so one redo returns to 3 and skips the merged
    // values 1 and 2.
    EXPECT_EQ(f.stack.redoCommands().front().asset, 3);
    EXPECT_EQ(f.stack.redoCommands().front().name, "drag");
    EXPECT_EQ(f.stack.redoCommands().front().time, f.clock());
}

TEST(CommandStackTest, AnyAddAfterUndoEmptiesTheRedoSide) {
    // "a" and "b" have different names and stay separate even when mergeable, so one undo leaves
    // "a" as the newest entry in both rounds.
    for (bool mergeable : {false, true}) {
        SCOPED_TRACE(mergeable ? "mergeable" : "not mergeable");
        Fixture f;
        f.stack.mergeTime(1.0);
        f.edit(1, "a", mergeable);
        f.edit(2, "b", mergeable);
        f.stack.undo(f.asset, true);
        ASSERT_EQ(f.stack.redoCommands().size(), 1u);
        // Same name as the newest undo entry, so the add merges, and still drops the redo side.
        f.edit(5, "a", mergeable);
        EXPECT_TRUE(f.stack.redoCommands().empty());
    }
}

TEST(CommandStackTest, AMergedEditAfterSavingStaysUnsavedThroughUndoAndRedo) {
    Fixture f;
    f.stack.mergeTime(1.0);
    f.stack.markSaved();
    f.edit(1, "drag", true);
    f.stack.markSaved();
    f.clock.advance(0.2);
    // The save was made at 1, and this merge leaves 1 in no snapshot: undo goes to 0 and redo to
    // 2. Neither side can reach the saved state again until the next markSaved().
    f.edit(2, "drag", true);
    EXPECT_TRUE(f.stack.hasUnsavedChanges());
    f.stack.undo(f.asset, true);
    EXPECT_TRUE(f.stack.hasUnsavedChanges());
    f.stack.redo(f.asset, true);
    EXPECT_TRUE(f.stack.hasUnsavedChanges());
    f.stack.markSaved();
    EXPECT_FALSE(f.stack.hasUnsavedChanges());
}

TEST(CommandStackTest, TrimsTheOldestCommandPastTheMaximumSize) {
    struct Case {
        std::string name;
        std::uint64_t maxSize;
        int edits;
        std::vector<int> undoSnapshots;
    };
    // The limit applies to the commands kept for undo. Four edits with room for three lose
    // snapshot 0, so undoing can go back no further than 1.
    const Case cases[] = {
        {"below the maximum", 3, 2, {1, 0}},
        {"at the maximum", 3, 3, {2, 1, 0}},
        {"one past drops the oldest", 3, 4, {3, 2, 1}},
        {"two past drops the two oldest", 3, 5, {4, 3, 2}},
        {"maximum of one", 1, 3, {2}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.stack.maxSize(row.maxSize);
        for (int value = 1; value <= row.edits; ++value) {
            f.edit(value);
        }
        EXPECT_EQ(snapshots(f.stack.undoCommands()), row.undoSnapshots);
    }
}

TEST(CommandStackTest, ASavedStateTrimmedAwayStaysUnreachable) {
    Fixture f;
    f.stack.maxSize(500);
    f.stack.markSaved();
    // The 501st edit pushes out snapshot 0, the saved state. Undoing everything then ends at 1,
    // and no stop on the way may pass for saved.
    for (int value = 1; value <= 501; ++value) {
        f.edit(value);
    }
    EXPECT_EQ(f.stack.undoCommands().size(), 500u);
    EXPECT_EQ(f.stack.undoCommands().back().asset, 1);
    while (!f.stack.undoCommands().empty()) {
        f.stack.undo(f.asset, true);
        EXPECT_TRUE(f.stack.hasUnsavedChanges());
    }
    EXPECT_EQ(f.asset, 1);
}

TEST(CommandStackTest, UndoWithoutRecordingDropsTheCommand) {
    Fixture f;
    f.stack.markSaved();
    f.edit(1);
    f.edit(2);
    // With false the undone value is not put on the redo side. The saved distance still shrinks
    // from 2 to 1, as in a recorded undo.
    f.stack.undo(f.asset, false);
    EXPECT_EQ(f.asset, 1);
    EXPECT_TRUE(f.stack.redoCommands().empty());
    EXPECT_EQ(f.stack.savedUndoDistance(), 1);
    EXPECT_EQ(f.stack.savedRedoDistance(), -1);
}

TEST(CommandStackTest, CopiesHoldTheirOwnSnapshots) {
    Fixture f;
    f.edit(1);
    CommandStack<int> copy = f.stack;
    // Editing the original after the copy must leave the copy's single command alone.
    f.edit(2);
    EXPECT_EQ(copy.undoCommands().size(), 1u);
    EXPECT_EQ(f.stack.undoCommands().size(), 2u);
}

}
}
