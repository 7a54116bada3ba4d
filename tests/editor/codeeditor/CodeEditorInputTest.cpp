/*
 * Drives the code editor with simulated keys, characters and mouse events in an ImGui without a
 * screen, and checks text, selection, focus and tooltips. The tests are mostly tables: each row
 * puts the editor into a known state, plays its input over several frames and compares the
 * outcome. Input reaches the editor only while frames are drawn, so state is set first, then
 * events, then frames, and results are read last. Focus is shared state too, and the tests decide
 * by clicks whether the editor or the window beside it has it. The last test builds its own small
 * window to try extreme font scales.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/ui/Shortcut.h"
#include "tests/editor/codeeditor/CodeEditorFixture.h"

namespace lumeditor::codeeditor {
namespace {

using test::key;
using test::Step;
using test::typing;

class CodeEditorInputTest : public test::CodeEditorFixture {};

TEST_F(CodeEditorInputTest, KeysEditAndMoveWithTheSelection) {
    struct Row {
        std::string name;
        std::string initial;
        // Line and column count from 0, and columns count code points, not bytes: the row with two
        // characters in five bytes starts at column 2, its end.
        TextPosition start;
        std::vector<Step> steps;
        std::string expected;
        TextSelection selection;
    };
    // In the word row the cursor goes from 16 to 14, 12 and 6, the starts of "12", "=" and
    // "value". Typing "_" moves it to 7, the next word end is 12, and "#" leaves it at 13. In the
    // up and down row the one-character line holds the cursor at column 1, but the next line
    // brings it back to 5, so the wanted column outlives the short line.
    const std::vector<Row> rows = {
        // Typing and the cursor keys.
        {"typing at the cursor", "return t", {0, 7}, {typing("2*")}, "return 2*t", {{0, 9}, {0, 9}}},
        {"left and right", "abc", {0, 3}, {key(GLFW_KEY_LEFT), key(GLFW_KEY_LEFT), key(GLFW_KEY_RIGHT), typing("X")}, "abXc", {{0, 3}, {0, 3}}},
        {"left at a line start goes to the line above", "ab\ncd", {1, 0}, {key(GLFW_KEY_LEFT), typing("!")}, "ab!\ncd", {{0, 3}, {0, 3}}},
        {"up and down keep the column", "abcdef\nx\nabcdef", {0, 5}, {key(GLFW_KEY_DOWN), key(GLFW_KEY_DOWN), typing("|")}, "abcdef\nx\nabcde|f", {{2, 6}, {2, 6}}},
        {"up on the first line goes to its start", "abc", {0, 2}, {key(GLFW_KEY_UP), typing(">")}, ">abc", {{0, 1}, {0, 1}}},
        {"home goes to the indentation, then to column 0", "    x", {0, 5},
         {key(GLFW_KEY_HOME), typing("a"), key(GLFW_KEY_HOME), key(GLFW_KEY_HOME), typing("b")}, "b    ax", {{0, 1}, {0, 1}}},
        {"end", "abc\nd", {0, 0}, {key(GLFW_KEY_END), typing("!")}, "abc!\nd", {{0, 4}, {0, 4}}},
        // A page is the 20 lines of 15 pixels that the 300 pixels high editor shows.
        {"page down", std::string(40, '\n'), {3, 0}, {key(GLFW_KEY_PAGE_DOWN)}, std::string(40, '\n'), {{23, 0}, {23, 0}}},
        {"page up with shift", std::string(40, '\n'), {30, 0}, {key(GLFW_KEY_PAGE_UP, false, true)}, std::string(40, '\n'), {{30, 0}, {10, 0}}},
        {"page down at the end goes to the last line's end", "a\nbc", {0, 0}, {key(GLFW_KEY_PAGE_DOWN), key(GLFW_KEY_PAGE_DOWN)}, "a\nbc", {{1, 2}, {1, 2}}},
        {"ctrl+left and right move by words", "local value = 12", {0, 16},
         {key(GLFW_KEY_LEFT, true), key(GLFW_KEY_LEFT, true), key(GLFW_KEY_LEFT, true), typing("_"), key(GLFW_KEY_RIGHT, true), typing("#")},
         "local _value# = 12", {{0, 13}, {0, 13}}},
        {"ctrl+home and ctrl+end", "a\nb\nc", {1, 1}, {key(GLFW_KEY_END, true), typing("z"), key(GLFW_KEY_HOME, true), typing("y")}, "ya\nb\ncz", {{0, 1}, {0, 1}}},
        {"columns are code points", "\xC3\xA9\xE2\x82\xAC", {0, 2}, {key(GLFW_KEY_LEFT), typing("|")}, "\xC3\xA9|\xE2\x82\xAC", {{0, 2}, {0, 2}}},
        // Shift moves the cursor and keeps the anchor.
        {"shift+left selects, typing replaces", "abcd", {0, 4}, {key(GLFW_KEY_LEFT, false, true), key(GLFW_KEY_LEFT, false, true), typing("X")}, "abX", {{0, 3}, {0, 3}}},
        {"shift+down selects to the next line", "ab\ncd", {0, 1}, {key(GLFW_KEY_DOWN, false, true)}, "ab\ncd", {{0, 1}, {1, 1}}},
        {"shift+end then shift+home shrinks back", "abc", {0, 1}, {key(GLFW_KEY_END, false, true), key(GLFW_KEY_HOME, false, true)}, "abc", {{0, 1}, {0, 0}}},
        {"ctrl+shift+right selects a word", "alpha beta", {0, 0}, {key(GLFW_KEY_RIGHT, true, true)}, "alpha beta", {{0, 0}, {0, 5}}},
        {"left without shift goes to the selection start", "abcd", {0, 4}, {key(GLFW_KEY_LEFT, false, true), key(GLFW_KEY_LEFT, false, true), key(GLFW_KEY_LEFT)}, "abcd", {{0, 2}, {0, 2}}},
        {"ctrl+a selects everything", "a\nbc", {0, 0}, {key(GLFW_KEY_A, true)}, "a\nbc", {{0, 0}, {1, 2}}},
        {"ctrl+a then typing replaces everything", "a\nbc", {0, 0}, {key(GLFW_KEY_A, true), typing("z")}, "z", {{0, 1}, {0, 1}}},
        // Deleting.
        {"backspace deletes a code point", "a\xE2\x82\xAC", {0, 2}, {key(GLFW_KEY_BACKSPACE)}, "a", {{0, 1}, {0, 1}}},
        {"backspace joins lines", "ab\ncd", {1, 0}, {key(GLFW_KEY_BACKSPACE)}, "abcd", {{0, 2}, {0, 2}}},
        {"backspace at the start does nothing", "ab", {0, 0}, {key(GLFW_KEY_BACKSPACE)}, "ab", {{0, 0}, {0, 0}}},
        {"delete joins with the next line", "ab\ncd", {0, 2}, {key(GLFW_KEY_DELETE)}, "abcd", {{0, 2}, {0, 2}}},
        {"ctrl+backspace deletes the word before", "local value = 12", {0, 11}, {key(GLFW_KEY_BACKSPACE, true)}, "local  = 12", {{0, 6}, {0, 6}}},
        {"ctrl+delete deletes the word after", "local value = 12", {0, 5}, {key(GLFW_KEY_DELETE, true)}, "local = 12", {{0, 5}, {0, 5}}},
        {"ctrl+backspace at a line start joins lines", "ab\ncd", {1, 0}, {key(GLFW_KEY_BACKSPACE, true)}, "abcd", {{0, 2}, {0, 2}}},
        {"delete removes the selection", "abcd", {0, 1}, {key(GLFW_KEY_RIGHT, false, true), key(GLFW_KEY_RIGHT, false, true), key(GLFW_KEY_DELETE)}, "ad", {{0, 1}, {0, 1}}},
        // Line breaks keep the indentation and indent after a block opener.
        {"enter keeps the indentation", "    x = 1", {0, 9}, {key(GLFW_KEY_ENTER), typing("y")}, "    x = 1\n    y", {{1, 5}, {1, 5}}},
        {"enter after then indents", "if t > 0 then", {0, 13}, {key(GLFW_KEY_ENTER)}, "if t > 0 then\n    ", {{1, 4}, {1, 4}}},
        {"enter after a function header indents", "  local f = function(a, b)", {0, 27}, {key(GLFW_KEY_ENTER)}, "  local f = function(a, b)\n      ", {{1, 6}, {1, 6}}},
        {"enter after do and a comment indents", "for i = 1, 3 do -- loop", {0, 23}, {key(GLFW_KEY_KP_ENTER)}, "for i = 1, 3 do -- loop\n    ", {{1, 4}, {1, 4}}},
        {"enter after a call does not indent", "print(t)", {0, 8}, {key(GLFW_KEY_ENTER)}, "print(t)\n", {{1, 0}, {1, 0}}},
        {"enter inside a line splits it", "ab", {0, 1}, {key(GLFW_KEY_ENTER)}, "a\nb", {{1, 0}, {1, 0}}},
        {"tab inserts spaces", "x", {0, 0}, {key(GLFW_KEY_TAB)}, "    x", {{0, 4}, {0, 4}}},
        // The clipboard.
        {"cut and paste", "one two", {0, 0}, {key(GLFW_KEY_RIGHT, true, true), key(GLFW_KEY_X, true), key(GLFW_KEY_END), key(GLFW_KEY_V, true)}, " twoone", {{0, 7}, {0, 7}}},
        {"copy and paste", "ab\ncd", {0, 0}, {key(GLFW_KEY_A, true), key(GLFW_KEY_C, true), key(GLFW_KEY_END, true), key(GLFW_KEY_V, true)}, "ab\ncdab\ncd", {{2, 2}, {2, 2}}},
        {"copy without a selection keeps the clipboard", "xy", {0, 0},
         {key(GLFW_KEY_RIGHT, false, true), key(GLFW_KEY_C, true), key(GLFW_KEY_END), key(GLFW_KEY_C, true), key(GLFW_KEY_V, true)}, "xyx", {{0, 3}, {0, 3}}},
    };
    // One click serves all rows, as setting the text does not take the focus away. It also moves
    // the cursor, so each row sets its own start afterwards.
    focusEditor();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        editor.text(row.initial);
        // Comes after the text, because the position refers to the new lines and not to those of
        // the row before.
        editor.cursor(row.start);
        frame();
        // A key is held for one frame and released in the next, and typed text gets one frame per
        // character, so each step has been handled before the next begins. The clipboard carries
        // over between rows, which is why every row that pastes copies or cuts first.
        run(row.steps);
        EXPECT_EQ(editor.text(), row.expected);
        EXPECT_EQ(editor.currentSelection().anchor, row.selection.anchor);
        EXPECT_EQ(editor.currentSelection().cursor, row.selection.cursor);
    }
}

TEST_F(CodeEditorInputTest, KeysDoNothingWithoutFocus) {
    editor.text("abc");
    // The click on the other window comes after the text is set and before any key, so the editor
    // has its content but not the focus.
    focusElsewhere();
    run({typing("xyz"), key(GLFW_KEY_BACKSPACE), key(GLFW_KEY_A, true), key(GLFW_KEY_Z, true)});
    EXPECT_EQ(editor.text(), "abc");
    // Ctrl+A would leave the text as it is, so only the selection can show whether that key got
    // through.
    EXPECT_FALSE(editor.hasSelection());
}

// While the editor has focus its keys belong to it: the editor-wide shortcuts (undo of the
// project, saving) must not fire as well.
TEST_F(CodeEditorInputTest, GlobalShortcutsStayQuietWhileTheEditorHasFocus) {
    int fired = 0;
    // Replaces the text field that the fixture draws beside the editor. The shortcuts are now
    // polled in every frame, as an application window would do. The lambda refers to a local
    // variable, so no frame may be drawn once the test body has ended.
    extraDrawing = [&] {
        fired += ui::shortcut({GLFW_KEY_Z, ui::modifierCtrl}) ? 1 : 0;
        fired += ui::shortcut({GLFW_KEY_S, ui::modifierCtrl}) ? 1 : 0;
    };
    editor.text("abc");
    editor.cursor({0, 3});
    focusEditor();
    run({typing("d"), key(GLFW_KEY_Z, true), key(GLFW_KEY_S, true)});
    EXPECT_EQ(fired, 0);
    // The typed "d" is gone again, so Ctrl+Z did reach the editor's own undo while the shortcut
    // outside stayed quiet.
    EXPECT_EQ(editor.text(), "abc");
    focusElsewhere();
    run(key(GLFW_KEY_Z, true));
    // The same key with the focus elsewhere fires, which shows that the 0 above is not due to a
    // shortcut that never works. It counts once although the press spans two frames.
    EXPECT_EQ(fired, 1);
}

TEST_F(CodeEditorInputTest, MouseClicksDragsAndDoubleClicks) {
    const std::string text = "local alpha = 1\nreturn alpha + t";
    struct Row {
        std::string name;
        // The actions call at() when they run, not when the table is built, so the positions
        // follow the text that the loop has set by then.
        std::function<void()> act;
        TextSelection expected;
    };
    const std::vector<Row> rows = {
        {"click places the cursor", [&] { click(at(1, 3)); }, {{1, 3}, {1, 3}}},
        {"click past the line end goes to the end", [&] { click(at(0, 40)); }, {{0, 15}, {0, 15}}},
        {"click below the text goes to its end", [&] { click(ImVec2(at(0, 2).x, editorHeight - 30.0f)); }, {{1, 16}, {1, 16}}},
        {"click in the gutter goes to the line start", [&] { click(ImVec2(4.0f, at(1, 0).y)); }, {{1, 0}, {1, 0}}},
        {"shift+click extends from the cursor", [&] { click(at(0, 2)); click(at(1, 4), true); }, {{0, 2}, {1, 4}}},
        {"drag selects",
         [&] {
             ImGuiIO& io = ImGui::GetIO();
             // The pointer arrives one frame before the button goes down, so the press starts at
             // column 6 and not on the way there.
             io.MousePos = at(0, 6);
             frame();
             io.MouseDown[0] = true;
             frame();
             // One frame per column, as a real drag would arrive, and then a jump to the next line
             // with the button still held.
             for (std::size_t column = 7; column <= 12; ++column) {
                 io.MousePos = at(0, column);
                 frame();
             }
             io.MousePos = at(1, 2);
             frame();
             io.MouseDown[0] = false;
             frame();
         },
         {{0, 6}, {1, 2}}},
        {"double click selects a word",
         [&] {
             ImGuiIO& io = ImGui::GetIO();
             io.MousePos = at(1, 9);
             // The fixture's click() moves the pointer away and lets 30 frames pass so that clicks
             // do not pair up. Here the two presses must follow each other at the same point.
             // Column 9 is inside "alpha", which spans columns 7 to 12.
             for (int press = 0; press < 2; ++press) {
                 io.MouseDown[0] = true;
                 frame();
                 io.MouseDown[0] = false;
                 frame();
             }
         },
         {{1, 7}, {1, 12}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        editor.text(text);
        frame();
        row.act();
        EXPECT_EQ(editor.currentSelection(), row.expected);
        // No row asks for the focus beforehand: the mouse press itself has to give it to the
        // editor.
        EXPECT_TRUE(editor.focused());
    }
}

TEST_F(CodeEditorInputTest, ErrorMarkersShowTheirMessageOnHover) {
    // Set before the table is built, because here at() is evaluated at once and takes the gutter
    // width from the line count.
    editor.text("return t\nreturn t +\nreturn 1");
    editor.errorMarkers({{2, "unexpected symbol near <eof>"}, {0, "shown nowhere"}});
    struct Row {
        std::string name;
        ImVec2 pointer;
        bool tooltip;
    };
    // The rows without a marker follow those with one, so they also show that the tooltip goes
    // away again.
    const std::vector<Row> rows = {
        {"marked line", at(1, 3), true},
        {"gutter of the marked line", ImVec2(4.0f, at(1, 0).y), true},
        {"line without marker", at(0, 3), false},
        {"last line", at(2, 3), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImGui::GetIO().MousePos = row.pointer;
        frame();
        frame();
        // ImGui's internal name for its first tooltip window. The window stays in ImGui's list
        // after it has been shown once, so finding it does not mean that it is visible.
        ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
        // Active: drawn in the last frame.
        const bool shown = tooltip != nullptr && tooltip->Active;
        EXPECT_EQ(shown, row.tooltip);
        if (shown) {
            // The message is recognised by its width: the extent of the tooltip's content must
            // match that of the text within one pixel.
            EXPECT_NEAR(tooltip->DC.CursorMaxPos.x - tooltip->DC.CursorStartPos.x, ImGui::CalcTextSize("unexpected symbol near <eof>").x, 1.0f);
        }
    }
}

}
}

namespace lumeditor::codeeditor {
namespace {

// Font scales that make a line less than a pixel high: nothing divides by zero, the editor
// keeps working.
TEST(CodeEditorScaleTest, TinyFontsKeepTheEditorUsable) {
    lumeditor::test::HeadlessImGui imgui;
    CodeEditor editor;
    editor.text("return t\nreturn 1");
    // The same editor goes through all scales, so nothing computed at a tiny scale may spoil the
    // normal and large ones after it. With the line height rule of the fixture, a 13 pixel font at
    // 0.01 gives floor(0.156) = 0, a height that cannot be used as a divisor.
    for (float scale : {0.01f, 0.0001f, 1.0f, 8.0f}) {
        SCOPED_TRACE(scale);
        const auto draw = [&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(300.0f, 200.0f));
            ImGui::Begin("scaled", nullptr, ImGuiWindowFlags_NoDecoration);
            // Applies to the current window, so it has to stand between Begin and the drawing of
            // the editor.
            ImGui::SetWindowFontScale(scale);
            editor.render("editor");
            ImGui::End();
        };
        // Gives the editor the focus, without which Page Down would be ignored, and sends a mouse
        // position through the conversion to line and column.
        imgui.click(ImVec2(150.0f, 100.0f), draw);
        ImGui::GetIO().KeysDown[GLFW_KEY_PAGE_DOWN] = true;
        imgui.frame(draw);
        ImGui::GetIO().KeysDown[GLFW_KEY_PAGE_DOWN] = false;
        imgui.frame(draw);
        EXPECT_EQ(editor.cursor().line, 1u);
        EXPECT_EQ(editor.text(), "return t\nreturn 1");
    }
}

}
}
