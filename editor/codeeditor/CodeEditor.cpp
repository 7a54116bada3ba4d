/*
 * Shows and edits Lua source inside a Dear ImGui child window. On each frame render measures a
 * Layout, hands it to the keyboard and mouse handlers, scrolls to the cursor if a move or an edit
 * asked for it, then draws. Edits go through apply, which changes the document, records the step
 * in the history and raises revision; undo and redo replay those records on the document directly.
 * Columns count code points, not bytes, so a line is decoded wherever a column is matched with a
 * character or a pixel. Anchor and cursor of the selection may stand in either order.
 */
#include "editor/codeeditor/CodeEditor.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/codeeditor/Utf8.h"
#include "editor/platform/Glfw.h"
#include "editor/ui/Shortcut.h"

namespace lumeditor::codeeditor {
namespace {

// Word moves and double clicks treat a run of one class as a unit, so "+=" is one step just as
// "foo" is.
enum class CharacterClass { space, word, other };

CharacterClass classOf(std::uint32_t codePoint) {
    if (codePoint == ' ' || codePoint == '\t') {
        return CharacterClass::space;
    }
    // Letters of other scripts count as word characters, so a word of any language is one word.
    if (codePoint >= 0x80 || codePoint == '_' || (codePoint >= '0' && codePoint <= '9') ||
        (codePoint >= 'a' && codePoint <= 'z') || (codePoint >= 'A' && codePoint <= 'Z')) {
        return CharacterClass::word;
    }
    return CharacterClass::other;
}

// Decodes a line so that the index in the result is the column. The step is at least one byte, so
// a reported length of 0 cannot keep the loop from ending.
std::vector<std::uint32_t> codePoints(std::string_view text) {
    std::vector<std::uint32_t> result;
    for (std::size_t at = 0; at < text.size(); at += std::max<std::size_t>(1, utf8::sequenceLength(text, at))) {
        result.push_back(utf8::decode(text, at));
    }
    return result;
}

// Whether a line, as typed up to the cursor, opens a block whose body is indented.
bool opensBlock(std::string_view typed) {
    const LuaLine line = tokenizeLuaLine(typed, {});
    const Token* last = nullptr;
    bool hasFunction = false;
    for (const Token& token : line.tokens) {
        // Comments do not count as the last token: "if x then -- note" still ends in "then".
        if (token.kind == TokenKind::comment) {
            continue;
        }
        const std::string_view word = typed.substr(token.begin, token.end - token.begin);
        hasFunction = hasFunction || (token.kind == TokenKind::keyword && word == "function");
        last = &token;
    }
    // No token but comments, or text that ends inside a long string or comment, gets no extra
    // indent.
    if (last == nullptr || line.endState.mode != LuaLineState::Mode::code) {
        return false;
    }
    const std::string_view word = typed.substr(last->begin, last->end - last->begin);
    if (last->kind == TokenKind::keyword) {
        return word == "then" || word == "do" || word == "else" || word == "repeat" || word == "function";
    }
    // A closing parenthesis opens a block only after a "function" keyword on the same line: "local
    // function f(a)" does, "print(a)" does not.
    return word == "{" || word == "(" || (hasFunction && word == ")");
}

// handleKeyboard claims these on each call, before it reads a key. The list only claims; what a
// chord does is decided in handleKeyboard, so a new chord that a global shortcut also uses needs
// an entry in both places.
const ui::KeyChord handledChords[] = {
    {GLFW_KEY_A, ui::modifierCtrl}, {GLFW_KEY_C, ui::modifierCtrl},
    {GLFW_KEY_X, ui::modifierCtrl}, {GLFW_KEY_V, ui::modifierCtrl},
    {GLFW_KEY_Z, ui::modifierCtrl}, {GLFW_KEY_Z, ui::modifierCtrl | ui::modifierShift},
    {GLFW_KEY_Y, ui::modifierCtrl}, {GLFW_KEY_DELETE, ui::modifierNone},
    {GLFW_KEY_BACKSPACE, ui::modifierNone}, {GLFW_KEY_ENTER, ui::modifierNone},
    {GLFW_KEY_TAB, ui::modifierNone},
};

}

// The current line, selection and error colours are translucent because draw lays them over each
// other: a selection on an error line lets the error band show through. The token colours are
// indexed by TokenKind, so a new kind needs its own line here.
CodeEditorPalette darkPalette() {
    CodeEditorPalette palette;
    palette.tokens[static_cast<std::size_t>(TokenKind::text)] = IM_COL32(220, 220, 220, 255);
    palette.tokens[static_cast<std::size_t>(TokenKind::keyword)] = IM_COL32(86, 156, 214, 255);
    palette.tokens[static_cast<std::size_t>(TokenKind::builtIn)] = IM_COL32(220, 170, 90, 255);
    palette.tokens[static_cast<std::size_t>(TokenKind::identifier)] = IM_COL32(220, 220, 220, 255);
    palette.tokens[static_cast<std::size_t>(TokenKind::number)] = IM_COL32(120, 220, 120, 255);
    palette.tokens[static_cast<std::size_t>(TokenKind::string)] = IM_COL32(230, 120, 80, 255);
    palette.tokens[static_cast<std::size_t>(TokenKind::comment)] = IM_COL32(110, 150, 90, 255);
    palette.tokens[static_cast<std::size_t>(TokenKind::punctuation)] = IM_COL32(200, 200, 150, 255);
    palette.background = IM_COL32(30, 30, 30, 255);
    palette.gutterBackground = IM_COL32(40, 40, 40, 255);
    palette.lineNumber = IM_COL32(120, 120, 120, 255);
    palette.currentLine = IM_COL32(255, 255, 255, 20);
    palette.selection = IM_COL32(40, 90, 160, 170);
    palette.cursor = IM_COL32(240, 240, 240, 255);
    palette.errorMarker = IM_COL32(200, 30, 30, 120);
    return palette;
}

// Measurements of a single frame, filled by render and shared by input handling and drawing, so
// that a click and the drawn text agree on where a column lies.
struct CodeEditor::Layout {
    ImFont* font = nullptr;
    float fontSize = 0.0f;
    // Glyph advances are stored at the font's own size; this converts them to the size in use. A
    // font of size 16 shown at 24 has scale 1.5, so an advance of 8 becomes 12.
    float scale = 1.0f;
    float lineHeight = 0.0f;
    float gutterWidth = 0.0f;
    // Screen position of line 0, column 0, scrolling included.
    ImVec2 textOrigin;
    // Inner rectangle of the child window in screen coordinates, gutter included, scroll bars
    // excluded.
    ImRect visible;
    // Zero-based and inclusive range of lines to draw. render sets both after input is handled,
    // since an edit can change the line count; the handlers still see 0.
    std::size_t firstLine = 0;
    std::size_t lastLine = 0;

    // Width of one character in pixels. A tab is four blanks wide wherever it stands; it does not
    // run to a tab stop. Code points above 0xFFFF get the fallback glyph's advance, because the
    // lookup is made with an ImWchar.
    float advance(std::uint32_t codePoint) const {
        if (codePoint == '\t') {
            return 4.0f * advance(' ');
        }
        return (codePoint <= 0xFFFF ? font->GetCharAdvance(static_cast<ImWchar>(codePoint)) : font->FallbackAdvanceX) *
               scale;
    }
    // Whole lines that fit, at least 1 so that Page Up and Page Down still move in a tiny window.
    // A height of 100 with lines of 18 gives 5.
    std::size_t visibleLineCount() const {
        return static_cast<std::size_t>(std::max(1.0f, std::floor(visible.GetHeight() / lineHeight)));
    }
};

CodeEditor::CodeEditor() : colorsInUse(darkPalette()) {}

// Replaces a range and records the step. The ends may come in either order and are clamped to the
// document. The cursor ends behind the inserted text with nothing selected.
void CodeEditor::apply(TextPosition from, TextPosition to, std::string_view inserted, EditKind kind) {
    from = document.clamp(from);
    to = document.clamp(to);
    if (to < from) {
        std::swap(from, to);
    }
    EditRecord record;
    record.start = from;
    record.removed = document.textBetween(from, to);
    // The record must hold exactly the text that enters the document, since undo works out the end
    // of the inserted range from it.
    record.inserted = TextDocument::clean(inserted);
    // Replacing text with the same text, or nothing with nothing, leaves no undo step and keeps
    // the selection as it was.
    if (record.removed == record.inserted) {
        return;
    }
    // Taken before the selection is overwritten below, as undo restores it.
    record.before = selection;
    const TextPosition after = document.replace(from, to, record.inserted);
    // render compares this number with the one it last measured at, so a change to the document
    // that does not raise it would leave the scroll width stale.
    ++revision;
    selection = {after, after};
    record.after = selection;
    record.kind = kind;
    history.push(std::move(record));
    preferredColumn = selection.cursor.column;
    scrollToCursor = true;
}

// Without a selection both ends are the cursor and this is a plain insertion. Replacing a
// selection is recorded as EditKind::other, whatever kind the caller passed.
void CodeEditor::replaceSelection(std::string_view inserted, EditKind kind) {
    apply(selection.anchor, selection.cursor, inserted, hasSelection() ? EditKind::other : kind);
}

// Swaps the whole document as one undoable step, fenced by breakMerge on both sides so that typing
// before or after does not join it. The cursor is put at the start after apply has stored its
// record, so a redo places it at the end of the text instead.
void CodeEditor::text(std::string_view newText) {
    history.breakMerge();
    apply({0, 0}, document.end(), newText, EditKind::other);
    selection = {};
    preferredColumn = 0;
    history.breakMerge();
}

void CodeEditor::insert(std::string_view inserted) { replaceSelection(inserted, EditKind::other); }

// Line breaks go through newLine to get their indent, and other control characters except tab are
// dropped. A tab passed here stays a tab character, whereas the Tab key inserts indentUnit.
void CodeEditor::type(std::uint32_t codePoint) {
    if (codePoint == '\n' || codePoint == '\r') {
        newLine();
        return;
    }
    if (codePoint < 0x20 && codePoint != '\t') {
        return;
    }
    std::string typed;
    utf8::append(typed, codePoint);
    replaceSelection(typed, EditKind::typing);
}

// Starts a line with the indent of the current one, plus indentUnit after text that opens a block.
// Only what lies left of the selection's start counts: with the cursor at column 2 of a four-blank
// indent, two blanks are copied and the other two move down with the rest of the line.
void CodeEditor::newLine() {
    const TextPosition start = std::min(selection.anchor, selection.cursor);
    const std::string& line = document.line(start.line);
    // The column counts code points, so it is turned into a byte offset before cutting. This is a
    // copy, which stays valid when the document changes below.
    const std::string typed = line.substr(0, utf8::byteOffset(line, start.column));
    const std::size_t indentEnd = typed.find_first_not_of(" \t");
    std::string inserted(1, '\n');
    // If only blanks stand before the cursor, the search finds nothing and the whole part is the
    // indent.
    inserted.append(typed, 0, indentEnd == std::string::npos ? typed.size() : indentEnd);
    if (opensBlock(typed)) {
        inserted += indentUnit;
    }
    history.breakMerge();
    replaceSelection(inserted, EditKind::other);
}

void CodeEditor::backspace() {
    if (hasSelection()) {
        deleteSelection();
        return;
    }
    TextPosition from = selection.cursor;
    if (from.column > 0) {
        --from.column;
    } else if (from.line > 0) {
        // At column 0 the range runs from the end of the previous line to the cursor, which holds
        // just the line break, so the two lines join.
        from = {from.line - 1, document.lineLength(from.line - 1)};
    } else {
        return;
    }
    apply(from, selection.cursor, {}, EditKind::deleteBackward);
}

void CodeEditor::deleteForward() {
    if (hasSelection()) {
        deleteSelection();
        return;
    }
    TextPosition to = selection.cursor;
    if (to.column < document.lineLength(to.line)) {
        ++to.column;
    } else if (to.line + 1 < document.lineCount()) {
        // At the end of a line the range covers the line break, which pulls the next line up.
        to = {to.line + 1, 0};
    } else {
        return;
    }
    apply(selection.cursor, to, {}, EditKind::deleteForward);
}

void CodeEditor::deleteWord(bool forward) {
    if (hasSelection()) {
        deleteSelection();
        return;
    }
    // Going backward the boundary lies before the cursor; apply puts the two in order. At either
    // end of the document the boundary is the cursor itself, and apply finds nothing to do.
    apply(selection.cursor, wordBoundary(selection.cursor, forward), {}, EditKind::other);
}

void CodeEditor::deleteSelection() {
    if (hasSelection()) {
        apply(selection.anchor, selection.cursor, {}, EditKind::other);
    }
}

// Replaces the whole set of markers. The keys are line numbers counted from 1, while positions in
// the document count from 0, hence the "+ 1" at each lookup. Messages are sanitized once here and
// not on each frame they are shown.
void CodeEditor::errorMarkers(std::map<std::size_t, std::string> markers) {
    for (auto& [line, message] : markers) {
        message = utf8::sanitize(message);
    }
    errors = std::move(markers);
}

// The cursor goes to the end of the document, but no scrolling is requested, so the view stays
// where it is.
void CodeEditor::selectAll() {
    selection = {{0, 0}, document.end()};
    history.breakMerge();
}

std::string CodeEditor::selectedText() const { return document.textBetween(selection.anchor, selection.cursor); }

// Without a selection the clipboard keeps what it had.
void CodeEditor::copy() const {
    if (hasSelection()) {
        ImGui::SetClipboardText(selectedText().c_str());
    }
}

void CodeEditor::cut() {
    if (hasSelection()) {
        // Must come before the deletion, which empties the selection that copy reads.
        copy();
        deleteSelection();
    }
}

void CodeEditor::paste() {
    const char* clipboard = ImGui::GetClipboardText();
    if (clipboard != nullptr && clipboard[0] != '\0') {
        // Ends the running undo step, so that undoing the paste does not take the typing before it
        // along.
        history.breakMerge();
        insert(clipboard);
    }
}

void CodeEditor::undo() {
    if (!history.canUndo()) {
        return;
    }
    const EditRecord& record = history.undo();
    // The inserted text still stands at record.start, so its end follows from its own length:
    // after typing "ab" at column 3, columns 3 to 5 are replaced by the removed text. This holds
    // only while the document is as the record left it, so an edit that bypasses the history would
    // make undo cut the wrong range.
    document.replace(record.start, TextDocument::positionAfter(record.start, record.inserted), record.removed);
    ++revision;
    selection = record.before;
    preferredColumn = selection.cursor.column;
    scrollToCursor = true;
}

void CodeEditor::redo() {
    if (!history.canRedo()) {
        return;
    }
    const EditRecord& record = history.redo();
    // Mirror of undo: the removed text is back in place, so its extent is the range to replace.
    document.replace(record.start, TextDocument::positionAfter(record.start, record.removed), record.inserted);
    ++revision;
    selection = record.after;
    preferredColumn = selection.cursor.column;
    scrollToCursor = true;
}

// Moves the cursor and, unless selecting, the anchor with it. preferredColumn is left alone, which
// the vertical moves depend on; cursor() is the variant that updates it. Any move ends the running
// undo step.
void CodeEditor::moveTo(TextPosition position, bool select) {
    selection.cursor = document.clamp(position);
    if (!select) {
        selection.anchor = selection.cursor;
    }
    history.breakMerge();
    scrollToCursor = true;
}

void CodeEditor::cursor(TextPosition position, bool select) {
    moveTo(position, select);
    // Read back from the selection, not from the argument, because moveTo may have clamped it.
    preferredColumn = selection.cursor.column;
}

// Skips blanks, then one run of a single class. In "foo  bar" going forward from 0 gives 3 and
// from 3 gives 8; going backward from 8 gives 5 and from 5 gives 0. At the edge of a line it
// crosses to the neighbouring line, and at the edge of the document it returns the starting point.
TextPosition CodeEditor::wordBoundary(TextPosition from, bool forward) const {
    const std::vector<std::uint32_t> line = codePoints(document.line(from.line));
    std::size_t column = std::min(from.column, line.size());
    if (forward) {
        if (column == line.size()) {
            return from.line + 1 < document.lineCount() ? TextPosition{from.line + 1, 0} : from;
        }
        while (column < line.size() && classOf(line[column]) == CharacterClass::space) {
            ++column;
        }
        // If only blanks were left, column is already at the end and the loop below does not run.
        const CharacterClass kind = column < line.size() ? classOf(line[column]) : CharacterClass::space;
        while (column < line.size() && classOf(line[column]) == kind) {
            ++column;
        }
        return {from.line, column};
    }
    if (column == 0) {
        return from.line > 0 ? TextPosition{from.line - 1, document.lineLength(from.line - 1)} : from;
    }
    while (column > 0 && classOf(line[column - 1]) == CharacterClass::space) {
        --column;
    }
    const CharacterClass kind = column > 0 ? classOf(line[column - 1]) : CharacterClass::space;
    while (column > 0 && classOf(line[column - 1]) == kind) {
        --column;
    }
    return {from.line, column};
}

void CodeEditor::moveLeft(bool select, bool word) {
    // A plain Left with a selection drops it and goes to its left edge without a further step.
    // With word set, the move starts from the cursor instead.
    if (hasSelection() && !select && !word) {
        cursor(std::min(selection.anchor, selection.cursor));
        return;
    }
    TextPosition target = selection.cursor;
    if (word) {
        target = wordBoundary(target, false);
    } else if (target.column > 0) {
        --target.column;
    } else if (target.line > 0) {
        target = {target.line - 1, document.lineLength(target.line - 1)};
    }
    cursor(target, select);
}

void CodeEditor::moveRight(bool select, bool word) {
    // As in moveLeft, but to the right edge of the selection.
    if (hasSelection() && !select && !word) {
        cursor(std::max(selection.anchor, selection.cursor));
        return;
    }
    TextPosition target = selection.cursor;
    if (word) {
        target = wordBoundary(target, true);
    } else if (target.column < document.lineLength(target.line)) {
        ++target.column;
    } else if (target.line + 1 < document.lineCount()) {
        target = {target.line + 1, 0};
    }
    cursor(target, select);
}

// Uses moveTo so that preferredColumn survives short lines: from column 20, a line of 5 characters
// puts the cursor at 5, and the next long line brings it back to 20. On the first line it goes to
// column 0.
void CodeEditor::moveUp(bool select, std::size_t lineCount) {
    const std::size_t line = selection.cursor.line;
    if (line == 0) {
        moveTo({0, 0}, select);
        return;
    }
    moveTo({line - std::min(line, lineCount), preferredColumn}, select);
}

// Counterpart of moveUp. On the last line it goes to the end of the text; a longer step stops at
// the last line and keeps the preferred column.
void CodeEditor::moveDown(bool select, std::size_t lineCount) {
    const std::size_t line = selection.cursor.line;
    if (line + 1 >= document.lineCount()) {
        moveTo(document.end(), select);
        return;
    }
    moveTo({std::min(document.lineCount() - 1, line + lineCount), preferredColumn}, select);
}

void CodeEditor::moveHome(bool select) {
    // First to the line's first non-blank character, then to column 0.
    const std::vector<std::uint32_t> line = codePoints(document.line(selection.cursor.line));
    std::size_t indent = 0;
    while (indent < line.size() && classOf(line[indent]) == CharacterClass::space) {
        ++indent;
    }
    // With four blanks of indent, column 7 goes to 4, column 4 to 0 and column 0 back to 4.
    cursor({selection.cursor.line, selection.cursor.column == indent ? 0 : indent}, select);
}

void CodeEditor::moveEnd(bool select) {
    cursor({selection.cursor.line, document.lineLength(selection.cursor.line)}, select);
}

void CodeEditor::moveToStart(bool select) { cursor({0, 0}, select); }

void CodeEditor::moveToEnd(bool select) { cursor(document.end(), select); }

// Selects the run of one class around the position; on blanks that is the run of blanks. An empty
// line has no character to classify, so it only takes the cursor.
void CodeEditor::selectWordAt(TextPosition position) {
    position = document.clamp(position);
    const std::vector<std::uint32_t> line = codePoints(document.line(position.line));
    if (line.empty()) {
        cursor(position);
        return;
    }
    // A position behind the last character counts as that character: in "foo bar", column 7
    // becomes 6 and "bar" is selected. The early return above keeps size() - 1 from wrapping
    // around.
    std::size_t column = std::min(position.column, line.size() - 1);
    const CharacterClass kind = classOf(line[column]);
    std::size_t begin = column;
    std::size_t end = column;
    while (begin > 0 && classOf(line[begin - 1]) == kind) {
        --begin;
    }
    while (end < line.size() && classOf(line[end]) == kind) {
        ++end;
    }
    selection = {{position.line, begin}, {position.line, end}};
    preferredColumn = end;
    history.breakMerge();
}

void CodeEditor::refreshColoring(std::size_t upToLine) {
    const std::size_t changed = document.takeFirstChangedLine();
    // Computed before the resize, so that entries added for new lines do not pass for coloured
    // ones.
    coloredUpTo = std::min({coloredUpTo, changed, coloring.size()});
    coloring.resize(document.lineCount());
    for (; coloredUpTo <= upToLine && coloredUpTo < document.lineCount(); ++coloredUpTo) {
        // Carries an open long string or comment over from the line above.
        const LuaLineState start = coloredUpTo == 0 ? LuaLineState{} : coloring[coloredUpTo - 1].endState;
        coloring[coloredUpTo] = tokenizeLuaLine(document.line(coloredUpTo), start);
    }
}

// The reference points into the cache and holds until the next refresh, which may resize it. The
// clamp relies on the document having at least one line.
const LuaLine& CodeEditor::coloredLine(std::size_t index) {
    index = std::min(index, document.lineCount() - 1);
    refreshColoring(index);
    return coloring[index];
}

// Runs at most one key action per call, then types the queued characters. The order within each
// chain decides which key wins when several are pressed in the same frame.
void CodeEditor::handleKeyboard(const Layout& layout) {
    ImGuiIO& io = ImGui::GetIO();
    // Global shortcuts (the project's undo, saving) stay quiet while the editor types.
    for (const ui::KeyChord& chord : handledChords) {
        ui::claimShortcut(chord);
    }
    // ImGui resets this request on each frame, so it is renewed as long as the editor has the
    // focus.
    GImGui->WantTextInputNextFrame = 1;

    const bool shift = io.KeyShift;
    // Windows reports AltGr as Ctrl+Alt. Leaving out Alt lets characters typed with AltGr, such as
    // braces on many layouts, reach the text instead of the Ctrl branch.
    const bool ctrl = io.KeyCtrl && !io.KeyAlt;
    // The second argument lets a held key repeat.
    const auto pressed = [](int key) { return ImGui::IsKeyPressed(key, true); };
    if (ctrl) {
        if (pressed(GLFW_KEY_A)) {
            selectAll();
        } else if (pressed(GLFW_KEY_C) || pressed(GLFW_KEY_INSERT)) {
            copy();
        } else if (pressed(GLFW_KEY_X)) {
            cut();
        } else if (pressed(GLFW_KEY_V)) {
            paste();
        } else if (pressed(GLFW_KEY_Z)) {
            shift ? redo() : undo();
        } else if (pressed(GLFW_KEY_Y)) {
            redo();
        } else if (pressed(GLFW_KEY_LEFT)) {
            moveLeft(shift, true);
        } else if (pressed(GLFW_KEY_RIGHT)) {
            moveRight(shift, true);
        } else if (pressed(GLFW_KEY_HOME)) {
            moveToStart(shift);
        } else if (pressed(GLFW_KEY_END)) {
            moveToEnd(shift);
        } else if (pressed(GLFW_KEY_BACKSPACE)) {
            deleteWord(false);
        } else if (pressed(GLFW_KEY_DELETE)) {
            deleteWord(true);
        }
        // Drops characters that arrived along with a Ctrl chord, so that they are neither typed
        // nor seen by a widget later in the frame.
        io.InputQueueCharacters.resize(0);
        return;
    }
    if (pressed(GLFW_KEY_LEFT)) {
        moveLeft(shift);
    } else if (pressed(GLFW_KEY_RIGHT)) {
        moveRight(shift);
    } else if (pressed(GLFW_KEY_UP)) {
        moveUp(shift);
    } else if (pressed(GLFW_KEY_DOWN)) {
        moveDown(shift);
    } else if (pressed(GLFW_KEY_PAGE_UP)) {
        moveUp(shift, layout.visibleLineCount());
    } else if (pressed(GLFW_KEY_PAGE_DOWN)) {
        moveDown(shift, layout.visibleLineCount());
    } else if (pressed(GLFW_KEY_HOME)) {
        moveHome(shift);
    } else if (pressed(GLFW_KEY_END)) {
        moveEnd(shift);
    } else if (pressed(GLFW_KEY_BACKSPACE)) {
        backspace();
    } else if (pressed(GLFW_KEY_DELETE)) {
        // Shift+Delete cuts, and so does nothing without a selection.
        shift ? cut() : deleteForward();
    } else if (pressed(GLFW_KEY_ENTER) || pressed(GLFW_KEY_KP_ENTER)) {
        newLine();
    } else if (pressed(GLFW_KEY_TAB) && !shift) {
        insert(indentUnit);
    } else if (pressed(GLFW_KEY_INSERT) && shift) {
        paste();
    }
    for (ImWchar character : io.InputQueueCharacters) {
        // Control characters are skipped because Enter, Tab and Backspace were handled as keys
        // above; letting them through could insert a line break twice.
        if (character >= 0x20 && character != 0x7F) {
            type(character);
        }
    }
    io.InputQueueCharacters.resize(0);
}

// Turns a screen point into the nearest position in the text. Points above the text give its
// start, points below it its end.
TextPosition CodeEditor::positionAt(const Layout& layout, ImVec2 point) const {
    const float row = std::floor((point.y - layout.textOrigin.y) / layout.lineHeight);
    // The negated comparison also catches a NaN. Both range checks come before the cast, since
    // converting a negative or too large float to an unsigned integer is undefined.
    if (!(row >= 0.0f)) {
        return {0, 0};
    }
    if (row >= static_cast<float>(document.lineCount())) {
        return document.end();
    }
    const auto line = static_cast<std::size_t>(row);
    const float x = point.x - layout.textOrigin.x;
    float left = 0.0f;
    std::size_t column = 0;
    for (std::uint32_t codePoint : codePoints(document.line(line))) {
        const float width = layout.advance(codePoint);
        // The middle of a character decides the side. With characters 8 wide, x = 11 lies before
        // the middle of the second one (12) and gives column 1; x = 13 gives column 2.
        if (x < left + width * 0.5f) {
            break;
        }
        left += width;
        ++column;
    }
    return {line, column};
}

// Distance of a column from the start of its line, the inverse of positionAt. A column past the
// end gives the width of the whole line.
float CodeEditor::columnX(const Layout& layout, std::size_t line, std::size_t column) const {
    float x = 0.0f;
    std::size_t counted = 0;
    for (std::uint32_t codePoint : codePoints(document.line(line))) {
        if (counted++ == column) {
            break;
        }
        x += layout.advance(codePoint);
    }
    return x;
}

// The item queries refer to the last submitted item, so render must not submit another between its
// invisible button and this call.
void CodeEditor::handleMouse(const Layout& layout) {
    const ImGuiIO& io = ImGui::GetIO();
    const bool overText = io.MousePos.x >= layout.visible.Min.x + layout.gutterWidth;
    if (ImGui::IsItemHovered()) {
        if (overText) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
        }
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
            const TextPosition position = positionAt(layout, io.MousePos);
            // The second click of a double click also counts as a click, so this is tested inside.
            // With dragging off, a small movement while the button is held does not replace the
            // selected word.
            if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
                selectWordAt(position);
                dragging = false;
            } else {
                cursor(position, io.KeyShift);
                dragging = true;
            }
        }
    }
    // The item stays active while the button is held, so the selection keeps growing when the
    // pointer leaves the editor. moveTo asks for scrolling, which makes the view follow.
    if (dragging && ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f)) {
        moveTo(positionAt(layout, io.MousePos), true);
        preferredColumn = selection.cursor.column;
    }
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        dragging = false;
    }
    // The message of an error marker shows while the pointer rests on its line.
    if (ImGui::IsItemHovered() && !errors.empty()) {
        // positionAt would not serve here: it maps points outside the text to its first or last
        // line, whose message would then show there too.
        const float row = std::floor((io.MousePos.y - layout.textOrigin.y) / layout.lineHeight);
        if (row >= 0.0f && row < static_cast<float>(document.lineCount())) {
            const auto marker = errors.find(static_cast<std::size_t>(row) + 1);
            if (marker != errors.end()) {
                ImGui::BeginTooltip();
                ImGui::PushTextWrapPos(ImGui::GetFontSize() * 40.0f);
                ImGui::TextUnformatted(marker->second.c_str());
                ImGui::PopTextWrapPos();
                ImGui::EndTooltip();
            }
        }
    }
}

// One pass along the line: each token is drawn where the widths before it end, and drawing
// stops at the right edge, so a very long line costs no more than its visible part.
void CodeEditor::drawLineText(const Layout& layout, std::size_t line, float top) {
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const std::string& text = document.line(line);
    float x = layout.textOrigin.x;
    std::size_t at = 0;
    // Moves x and at together, so that x stays the left edge of the byte at. It also crosses the
    // gaps between tokens, which are not drawn.
    const auto advanceTo = [&](std::size_t end) {
        while (at < end) {
            x += layout.advance(utf8::decode(text, at));
            at += std::max<std::size_t>(1, utf8::sequenceLength(text, at));
        }
    };
    for (const Token& token : coloredLine(line).tokens) {
        advanceTo(token.begin);
        if (x > layout.visible.Max.x) {
            break;
        }
        // Tabs are drawn as space; each piece between them at its own place.
        while (at < token.end) {
            std::size_t pieceEnd = text.find('\t', at);
            // A tab behind the token's end does not split it. For a token "ab" tab "cd" in bytes 0
            // to 5, the pieces are 0 to 2 and 3 to 5.
            pieceEnd = pieceEnd == std::string::npos || pieceEnd > token.end ? token.end : pieceEnd;
            drawList->AddText(layout.font, layout.fontSize, ImVec2(x, top), colorsInUse.token(token.kind), text.data() + at,
                              text.data() + pieceEnd);
            advanceTo(pieceEnd < token.end ? pieceEnd + 1 : pieceEnd);
        }
    }
}

// Paints from back to front: the error or current-line band, the selection, the text and the
// cursor, then the gutter with its line numbers.
void CodeEditor::draw(const Layout& layout) {
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const float textLeft = layout.visible.Min.x + layout.gutterWidth;
    const TextPosition selectionStart = std::min(selection.anchor, selection.cursor);
    const TextPosition selectionEnd = std::max(selection.anchor, selection.cursor);
    const float spaceWidth = layout.advance(' ');

    // Clipping starts right of the gutter, so text scrolled sideways does not run into it.
    drawList->PushClipRect(ImVec2(textLeft, layout.visible.Min.y), layout.visible.Max, true);
    for (std::size_t line = layout.firstLine; line <= layout.lastLine; ++line) {
        const float top = layout.textOrigin.y + static_cast<float>(line) * layout.lineHeight;
        const ImVec2 lineMin(textLeft, top);
        const ImVec2 lineMax(layout.visible.Max.x, top + layout.lineHeight);
        if (errors.count(line + 1) != 0) {
            drawList->AddRectFilled(lineMin, lineMax, colorsInUse.errorMarker);
        } else if (hasFocus && !hasSelection() && line == selection.cursor.line) {
            drawList->AddRectFilled(lineMin, lineMax, colorsInUse.currentLine);
        }
        if (line >= selectionStart.line && line <= selectionEnd.line && hasSelection()) {
            const float from = line == selectionStart.line ? columnX(layout, line, selectionStart.column) : 0.0f;
            // Where the selection goes on to the next line, one more blank is marked for the line
            // break, which also makes a selected empty line visible.
            float to = line == selectionEnd.line ? columnX(layout, line, selectionEnd.column)
                                                 : columnX(layout, line, document.lineLength(line)) + spaceWidth;
            drawList->AddRectFilled(ImVec2(layout.textOrigin.x + from, top), ImVec2(layout.textOrigin.x + to, lineMax.y),
                                    colorsInUse.selection);
        }

        drawLineText(layout, line, top);
        if (hasFocus && line == selection.cursor.line) {
            const float x = layout.textOrigin.x + columnX(layout, line, selection.cursor.column);
            // The cursor is an eighth of the font size wide, at least one pixel: 2 at size 16, 1
            // at size 13.
            drawList->AddRectFilled(ImVec2(x, top), ImVec2(x + std::max(1.0f, std::floor(layout.fontSize / 8.0f)), top + layout.lineHeight),
                                    colorsInUse.cursor);
        }
    }
    drawList->PopClipRect();

    // The gutter stays in place while the text scrolls sideways.
    const ImVec2 gutterMax(textLeft, layout.visible.Max.y);
    drawList->AddRectFilled(layout.visible.Min, gutterMax, colorsInUse.gutterBackground);
    drawList->PushClipRect(layout.visible.Min, gutterMax, true);
    for (std::size_t line = layout.firstLine; line <= layout.lastLine; ++line) {
        const float top = layout.textOrigin.y + static_cast<float>(line) * layout.lineHeight;
        if (errors.count(line + 1) != 0) {
            drawList->AddRectFilled(ImVec2(layout.visible.Min.x, top),
                                    ImVec2(gutterMax.x - spaceWidth * 0.5f, top + layout.lineHeight),
                                    colorsInUse.errorMarker | IM_COL32_A_MASK);
        }
        const std::string number = std::to_string(line + 1);
        // Right-aligns the number one blank before the gutter's edge, counting each digit as wide
        // as "0".
        const float width = static_cast<float>(number.size()) * layout.advance('0');
        drawList->AddText(layout.font, layout.fontSize, ImVec2(gutterMax.x - spaceWidth - width, top),
                          colorsInUse.lineNumber, number.c_str());
    }
    drawList->PopClipRect();
}

// Draws one frame of the editor and handles its input. Input comes before scrolling and drawing,
// so an edit is drawn in the same frame.
void CodeEditor::render(const char* id, ImVec2 size, bool border) {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, colorsInUse.background);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    const bool visible = ImGui::BeginChild(id, size, border,
                                           ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoMove |
                                               ImGuiWindowFlags_NoNavInputs |
                                               // A scroll bar that comes and goes would change
                                               // the width, and with it the horizontal one.
                                               ImGuiWindowFlags_AlwaysVerticalScrollbar);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    // EndChild is due even when BeginChild returns false. No input is read in that case, and the
    // focus state stays as it was.
    if (!visible) {
        ImGui::EndChild();
        return;
    }
    if (textFont != nullptr) {
        ImGui::PushFont(textFont);
    }
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const bool focusedNow = ImGui::IsWindowFocused();
    if (hasFocus && !focusedNow) {
        // Typing after the editor had lost focus is a new undo step, yet the history stays.
        history.breakMerge();
        dragging = false;
    }
    hasFocus = focusedNow;

    Layout layout;
    layout.font = ImGui::GetFont();
    layout.fontSize = ImGui::GetFontSize();
    layout.scale = layout.fontSize / layout.font->FontSize;
    // At least a pixel: the line height divides positions, and a tiny font must not make it 0.
    layout.lineHeight = std::max(1.0f, std::floor(layout.fontSize * 1.2f));
    const std::string lastNumber = std::to_string(document.lineCount());
    layout.gutterWidth = static_cast<float>(std::max<std::size_t>(lastNumber.size(), 2) + 2) * layout.advance('0');
    layout.visible = window->InnerRect;

    // The widest line sizes the horizontal scrolling; measured again only after a change.
    if (widthRevision != revision || widthFontSize != layout.fontSize || widthFont != layout.font) {
        widest = 0.0f;
        for (std::size_t line = 0; line < document.lineCount(); ++line) {
            widest = std::max(widest, columnX(layout, line, document.lineLength(line)));
        }
        widthRevision = revision;
        widthFontSize = layout.fontSize;
        widthFont = layout.font;
    }
    // Must be read before the button below moves ImGui's layout cursor. It already includes the
    // scroll offset.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    layout.textOrigin = ImVec2(origin.x + layout.gutterWidth + layout.advance(' '), origin.y);
    // The item covers the visible region at least, so every click lands on it; a pixel less
    // than that region, so that no scroll bar appears for text that fits.
    const ImVec2 contentSize(
        std::max(layout.gutterWidth + widest + 4.0f * layout.advance(' '), layout.visible.GetWidth() - 1.0f),
        std::max(static_cast<float>(document.lineCount() + 1) * layout.lineHeight, layout.visible.GetHeight() - 1.0f));
    // This one item sets the scrollable size and receives the mouse for both the text and the
    // gutter.
    ImGui::InvisibleButton("##text", contentSize);

    if (hasFocus) {
        handleKeyboard(layout);
    }
    handleMouse(layout);

    // A request made without the focus stays pending until the editor has it.
    if (scrollToCursor && hasFocus) {
        scrollToCursor = false;
        const float top = static_cast<float>(selection.cursor.line) * layout.lineHeight;
        const float height = layout.visible.GetHeight();
        if (top < ImGui::GetScrollY()) {
            ImGui::SetScrollY(top);
        } else if (top + layout.lineHeight > ImGui::GetScrollY() + height) {
            ImGui::SetScrollY(top + layout.lineHeight - height);
        }
        const float x = columnX(layout, selection.cursor.line, selection.cursor.column);
        // Width left for text after the gutter, the blank before the text and one blank kept free
        // behind the cursor.
        const float textWidth = layout.visible.GetWidth() - layout.gutterWidth - 2.0f * layout.advance(' ');
        if (x < ImGui::GetScrollX()) {
            ImGui::SetScrollX(x);
        } else if (x > ImGui::GetScrollX() + textWidth) {
            ImGui::SetScrollX(x - textWidth);
        }
    }

    const float firstRow = std::floor((layout.visible.Min.y - layout.textOrigin.y) / layout.lineHeight);
    // The line count is read again here because input may have removed lines since the layout was
    // measured.
    layout.firstLine = std::min(static_cast<std::size_t>(std::max(0.0f, firstRow)), document.lineCount() - 1);
    // One line more than fits whole covers rows cut at the top and the bottom. With a height of
    // 100, lines of 18 and an offset of 45, rows 2 to 8 show, which is 2 + 5 + 1.
    layout.lastLine = std::min(document.lineCount() - 1, layout.firstLine + layout.visibleLineCount() + 1);
    draw(layout);

    if (textFont != nullptr) {
        ImGui::PopFont();
    }
    ImGui::EndChild();
}

}
