#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "editor/codeeditor/LuaTokenizer.h"
#include "editor/codeeditor/TextDocument.h"
#include "editor/codeeditor/UndoHistory.h"

namespace lumeditor::codeeditor {

// Colours of the editor, packed as ImGui packs them (ImU32).
struct CodeEditorPalette {
    std::array<ImU32, 8> tokens{};  // indexed by TokenKind
    ImU32 background = 0;
    ImU32 gutterBackground = 0;
    ImU32 lineNumber = 0;
    ImU32 currentLine = 0;
    ImU32 selection = 0;
    ImU32 cursor = 0;
    ImU32 errorMarker = 0;

    ImU32 token(TokenKind kind) const { return tokens[static_cast<std::size_t>(kind)]; }
};

CodeEditorPalette darkPalette();

// The editor's own Lua code editor: an ImGui item that edits lines of UTF-8 with a cursor and a
// selection counted in code points, colours Lua line by line, numbers the lines in a gutter and
// marks lines with errors (the message shows when the pointer rests on the line).
//
// Every change goes through the undo history, loading a whole text included. The editing
// operations are public so that tool bars and tests drive the same code as the keyboard.
class CodeEditor {
public:
    // Spaces inserted by Tab and added by auto-indent.
    static constexpr std::string_view indentUnit = "    ";

    CodeEditor();

    // Replaces the whole text as one undoable edit; the cursor goes to the start.
    void text(std::string_view text);
    std::string text() const { return document.text(); }
    const TextDocument& lines() const { return document; }

    // Editing at the cursor; each replaces the selection when there is one.
    void insert(std::string_view text);
    // A typed character: merges with the typing before it into one undo step.
    void type(std::uint32_t codePoint);
    // A line break that keeps the current line's indentation, one level deeper after a line
    // that opens a block.
    void newLine();
    void backspace();
    void deleteForward();
    // To the start of the word before the cursor, or the end of the word after it.
    void deleteWord(bool forward);
    void deleteSelection();

    void selectAll();
    bool hasSelection() const { return selection.anchor != selection.cursor; }
    std::string selectedText() const;
    void copy() const;
    void cut();
    void paste();

    bool canUndo() const { return history.canUndo(); }
    bool canRedo() const { return history.canRedo(); }
    void undo();
    void redo();
    const UndoHistory& undoHistory() const { return history; }

    // Cursor movement; with `select` the anchor stays, so the selection grows or shrinks.
    void moveLeft(bool select, bool word = false);
    void moveRight(bool select, bool word = false);
    void moveUp(bool select, std::size_t lineCount = 1);
    void moveDown(bool select, std::size_t lineCount = 1);
    void moveHome(bool select);
    void moveEnd(bool select);
    void moveToStart(bool select);
    void moveToEnd(bool select);
    void cursor(TextPosition position, bool select = false);
    TextPosition cursor() const { return selection.cursor; }
    const TextSelection& currentSelection() const { return selection; }
    void selectWordAt(TextPosition position);

    // Error messages by 1-based line; a line 0 is kept but shown nowhere. Messages are kept as
    // valid UTF-8 (a script's error can carry any bytes).
    void errorMarkers(std::map<std::size_t, std::string> markers);
    const std::map<std::size_t, std::string>& errorMarkers() const { return errors; }

    void palette(const CodeEditorPalette& colors) { colorsInUse = colors; }
    const CodeEditorPalette& palette() const { return colorsInUse; }
    // The code font; null draws with the current font.
    void font(ImFont* codeFont) { textFont = codeFont; }

    // Draws the editor as a child region and handles its input. `size` as for a child: 0 fills.
    void render(const char* id, ImVec2 size = ImVec2(0.0f, 0.0f), bool border = false);
    bool focused() const { return hasFocus; }

    // The tokens of a line as coloured, brought up to date from the first changed line.
    const LuaLine& coloredLine(std::size_t index);

private:
    struct Layout;

    void apply(TextPosition from, TextPosition to, std::string_view inserted, EditKind kind);
    void replaceSelection(std::string_view inserted, EditKind kind);
    void moveTo(TextPosition position, bool select);
    TextPosition wordBoundary(TextPosition from, bool forward) const;
    void refreshColoring(std::size_t upToLine);

    void handleKeyboard(const Layout& layout);
    void handleMouse(const Layout& layout);
    TextPosition positionAt(const Layout& layout, ImVec2 point) const;
    float columnX(const Layout& layout, std::size_t line, std::size_t column) const;
    void draw(const Layout& layout);
    void drawLineText(const Layout& layout, std::size_t line, float top);

    TextDocument document;
    TextSelection selection;
    UndoHistory history;
    std::map<std::size_t, std::string> errors;
    CodeEditorPalette colorsInUse;
    ImFont* textFont = nullptr;

    std::vector<LuaLine> coloring;
    std::size_t coloredUpTo = 0;

    // Counts the changes of the text, so that what is measured from it is measured once.
    std::uint64_t revision = 0;
    std::uint64_t widthRevision = ~std::uint64_t{0};
    float widthFontSize = 0.0f;
    const ImFont* widthFont = nullptr;
    float widest = 0.0f;

    // Column the cursor keeps while moving up and down through shorter lines.
    std::size_t preferredColumn = 0;
    bool hasFocus = false;
    bool dragging = false;
    bool scrollToCursor = false;
};

}
