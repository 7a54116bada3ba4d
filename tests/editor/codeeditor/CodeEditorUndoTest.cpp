/*
 * Drives the code editor through edits and checks which of them share an undo step and which text
 * each undo or redo brings back. Two tests send key presses through run() after focusEditor(); the
 * other two call the editor's own methods and take no focus first. Order matters throughout, since
 * each undo is checked against what the one before it left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/editor/codeeditor/CodeEditorFixture.h"

namespace lumeditor::codeeditor {
namespace {

using test::key;
using test::Step;
using test::typing;

class CodeEditorUndoTest : public test::CodeEditorFixture {};

// What each undo step gives back: the texts after successive Ctrl+Z, then after redoing all.
TEST_F(CodeEditorUndoTest, TypingMergesIntoUndoSteps) {
    struct Row {
        std::string name;
        std::vector<Step> steps;
        // One entry for each Ctrl+Z, so the length of the list is also the number of steps the row
        // must produce.
        std::vector<std::string> afterEachUndo;
    };
    // Eight characters over the cap: the first undo removes those eight and leaves exactly
    // maxMergedCharacters, the second empties the text.
    const std::string longRun(UndoHistory::maxMergedCharacters + 8, 'x');
    // In the selection row, Shift+Left selects "c" and typing "XY" gives "abXY". The X replaces
    // the selection as one step and the Y opens another, hence "abX", "abc" and "".
    const std::vector<Row> rows = {
        {"a run of typing is one step", {typing("return t")}, {""}},
        {"a run longer than the cap is split", {typing(longRun)},
         {std::string(UndoHistory::maxMergedCharacters, 'x'), ""}},
        {"moving the cursor ends the run", {typing("ab"), key(GLFW_KEY_LEFT), typing("c")}, {"ab", ""}},
        {"a line break ends the run", {typing("ab"), key(GLFW_KEY_ENTER), typing("c")}, {"ab\n", "ab", ""}},
        {"backspaces merge", {typing("abcd"), key(GLFW_KEY_BACKSPACE), key(GLFW_KEY_BACKSPACE)}, {"abcd", ""}},
        {"typing after deleting is a new step", {typing("ab"), key(GLFW_KEY_BACKSPACE), typing("c")}, {"a", "ab", ""}},
        {"replacing a selection is a step of its own", {typing("abc"), key(GLFW_KEY_LEFT, false, true), typing("XY")},
         {"abX", "abc", ""}},
        {"paste is one step", {typing("ab"), key(GLFW_KEY_A, true), key(GLFW_KEY_C, true), key(GLFW_KEY_END), key(GLFW_KEY_V, true)},
         {"ab", ""}},
        {"cut is one step", {typing("ab"), key(GLFW_KEY_A, true), key(GLFW_KEY_X, true)}, {"ab", ""}},
    };
    focusEditor();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new editor drops the previous row's steps, which would otherwise leave canUndo() true
        // after this row's undos.
        editor = CodeEditor();
        frame();
        run(row.steps);
        const std::string final = editor.text();
        for (const std::string& expected : row.afterEachUndo) {
            run(key(GLFW_KEY_Z, true));
            EXPECT_EQ(editor.text(), expected);
        }
        EXPECT_FALSE(editor.canUndo());
        // Redo alternates Ctrl+Y with Ctrl+Shift+Z, so rows with two or more steps cover both
        // shortcuts.
        for (std::size_t step = 0; step < row.afterEachUndo.size(); ++step) {
            run(step % 2 == 0 ? key(GLFW_KEY_Y, true) : key(GLFW_KEY_Z, true, true));
        }
        EXPECT_EQ(editor.text(), final);
        EXPECT_FALSE(editor.canRedo());
    }
}

// ImGui's own text fields forget their undo when they lose focus; this editor keeps it.
TEST_F(CodeEditorUndoTest, UndoSurvivesLosingFocus) {
    focusEditor();
    run(typing("return"));
    focusElsewhere();
    EXPECT_FALSE(editor.focused());
    EXPECT_TRUE(editor.canUndo());
    focusEditor();
    EXPECT_TRUE(editor.focused());
    run(typing(" t"));
    EXPECT_EQ(editor.text(), "return t");
    // The typing after the focus came back is its own step.
    run(key(GLFW_KEY_Z, true));
    EXPECT_EQ(editor.text(), "return");
    // One step is undone and one is still done here. Both sides must outlive the focus change, or
    // the two redos below could not rebuild "return t".
    focusElsewhere();
    focusEditor();
    run(key(GLFW_KEY_Z, true));
    EXPECT_EQ(editor.text(), "");
    run(key(GLFW_KEY_Y, true));
    run(key(GLFW_KEY_Y, true));
    EXPECT_EQ(editor.text(), "return t");
}

TEST_F(CodeEditorUndoTest, SettingTheWholeTextIsUndoable) {
    editor.text("return t");
    editor.cursor({0, 8});
    editor.type('!');
    editor.text("return t, t");
    // Setting the text moves the cursor to the start; the undo below brings back the old text and
    // also the cursor, just after the "!".
    EXPECT_EQ(editor.currentSelection(), (TextSelection{{0, 0}, {0, 0}}));
    editor.undo();
    EXPECT_EQ(editor.text(), "return t!");
    EXPECT_EQ(editor.cursor(), (TextPosition{0, 9}));
    editor.undo();
    editor.undo();
    EXPECT_EQ(editor.text(), "");
    EXPECT_FALSE(editor.canUndo());
    editor.redo();
    EXPECT_EQ(editor.text(), "return t");
    // The same text again changes nothing and adds no step.
    const std::size_t steps = editor.undoHistory().undoCount();
    editor.text("return t");
    EXPECT_EQ(editor.undoHistory().undoCount(), steps);
}

TEST_F(CodeEditorUndoTest, TheHistoryKeepsTheNewestSteps) {
    // Each insert counts as a step of its own, and the digit shows its age: the five that no
    // longer fit are 0 to 4.
    for (std::size_t step = 0; step < UndoHistory::maxRecords + 5; ++step) {
        editor.insert(std::to_string(step % 10) + "\n");
    }
    EXPECT_EQ(editor.undoHistory().undoCount(), UndoHistory::maxRecords);
    while (editor.canUndo()) {
        editor.undo();
    }
    // The five oldest steps stay done.
    EXPECT_EQ(editor.text(), "0\n1\n2\n3\n4\n");
    // A new edit after undoing drops what could have been redone.
    editor.redo();
    editor.insert("z");
    EXPECT_FALSE(editor.canRedo());
    // The redone step plus the insert of "z" make two; the "z" does not merge into the redone
    // step.
    EXPECT_EQ(editor.undoHistory().undoCount(), 2u);
}

}
}
