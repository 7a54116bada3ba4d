/*
 * Draws the code editor through OpenGL and reads the pixels back to check fonts, token colours,
 * error markers and the selection. The fixture loads the fonts and fills the whole screen with one
 * editor whose origin is pixel 0, 0. The tests set font, text and cursor, draw, and then work out
 * from character width and line height which pixels belong to which characters. Expected colours
 * come from the palette, so a new palette needs no new numbers here. Each drawing test also saves
 * its picture for a look by eye.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/codeeditor/CodeEditor.h"
#include "editor/codeeditor/CodeFont.h"
#include "editor/ui/Context.h"
#include "tests/support/ImGuiGlFrame.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor::codeeditor {
namespace {

constexpr float codeFontSize = 20.0f;

class CodeEditorGlTest : public ::testing::Test {
protected:
    // Both fonts have to be added before rebuildFonts(), because glyphs must be in the font
    // texture before text is drawn with them. The screen member is already constructed when this
    // body runs. The folder is relative to the working directory and receives the pictures that
    // the tests write.
    CodeEditorGlTest() {
        ui::loadDefaultFont(16.0f);
        codeFont = addCodeFont(codeFontSize);
        screen.rebuildFonts();
        std::filesystem::create_directories("codeeditor-frames");
    }

    void drawEditor() {
        screen.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(static_cast<float>(screen.width), static_cast<float>(screen.height)));
            // ImGui takes the padding over in Begin, so it is pushed before and popped right
            // after. With any padding left, the text would shift and the pixel positions in the
            // tests would miss their characters.
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
            ImGui::Begin("code", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::PopStyleVar();
            editor.render("editor");
            ImGui::End();
        });
    }

    test::ImGuiGlFrame screen{640, 260, test::ImGuiGlFrame::Gui::editorWindow};
    ImFont* codeFont = nullptr;
    CodeEditor editor;
};

TEST_F(CodeEditorGlTest, TheCodeFontIsInconsolataAndUnreadableFontsAreRefused) {
    ASSERT_NE(codeFont, nullptr);
    // A monospaced font: every ASCII glyph has the same advance.
    const float advance = codeFont->GetCharAdvance('0');
    // Narrow, wide and low characters and the space: in a proportional font their advances would
    // differ.
    for (char c : std::string("iMW.;_ ")) {
        SCOPED_TRACE(c);
        EXPECT_FLOAT_EQ(codeFont->GetCharAdvance(static_cast<ImWchar>(c)), advance);
    }
    EXPECT_FLOAT_EQ(codeFont->FontSize, codeFontSize);

    emberlume::test::ScratchFolder folder{"code-font"};
    // Remembered so that the end of the test can show that a refused font leaves no entry behind
    // in the atlas.
    const int fontsBefore = ImGui::GetIO().Fonts->Fonts.Size;
    // /dev/zero never reaches an end, so a loader that simply read until the end of the file would
    // not return.
    for (const auto& path : {folder.write("garbage.otf", std::string(4096, 'x')), folder / "missing.otf",
                             std::filesystem::path("/dev/zero")}) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(addCodeFont(codeFontSize, path), nullptr);
    }
    // A usable path with a bad size, so that only the size can be the reason for the refusal.
    EXPECT_EQ(addCodeFont(std::nanf(""), defaultCodeFontPath), nullptr);
    EXPECT_EQ(addCodeFont(-3.0f, defaultCodeFontPath), nullptr);
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, fontsBefore);
}

// Each token kind in its palette colour, a long comment coloured across lines, the gutter
// and an error marker, read back from the screen.
TEST_F(CodeEditorGlTest, LuaIsDrawnInItsColours) {
    ASSERT_NE(codeFont, nullptr);
    editor.font(codeFont);
    editor.text("local scale = 42 -- half\n"
                "--[[ a long comment\n"
                "return end while ]]\n"
                "return math.sin(t * scale), \"text\"\n"
                "return t +");
    // Marker lines count from 1, while the pixel arithmetic below counts from 0: marker 5 is drawn
    // at 4 * lineHeight.
    editor.errorMarkers({{5, "unexpected symbol near <eof>"}});
    drawEditor();
    drawEditor();
    screen.writePng("codeeditor-frames/lua-colours.png");

    const CodeEditorPalette palette = darkPalette();
    const int charWidth = static_cast<int>(std::round(codeFont->GetCharAdvance('0')));
    const int lineHeight = static_cast<int>(std::floor(codeFontSize * 1.2f));
    // The gutter is as wide as the line number, at least two digits, plus three characters. Five
    // lines need one digit, so it is 2 + 3 = 5.
    const int textLeft = 5 * charWidth;
    // The rectangle of `count` characters from `column` on `line`.
    const auto cells = [&](int line, int column, int count) {
        // Left, top, right and bottom. In the first line "42" starts after 14 characters, so
        // cells(0, 14, 2) covers just those two digits.
        return std::array<int, 4>{textLeft + column * charWidth, line * lineHeight, textLeft + (column + count) * charWidth,
                                  (line + 1) * lineHeight};
    };
    struct Row {
        std::string name;
        std::array<int, 4> area;
        ImU32 present;
        // A colour that must not occur in the same area. For the rows inside the long comment it
        // shows that "return", "end" and "while" are not coloured as keywords there.
        ImU32 absent;
    };
    const std::vector<Row> rows = {
        {"keyword", cells(0, 0, 5), palette.token(TokenKind::keyword), palette.token(TokenKind::comment)},
        {"number", cells(0, 14, 2), palette.token(TokenKind::number), palette.token(TokenKind::keyword)},
        {"line comment", cells(0, 17, 7), palette.token(TokenKind::comment), palette.token(TokenKind::keyword)},
        {"long comment opening", cells(1, 0, 19), palette.token(TokenKind::comment), palette.token(TokenKind::keyword)},
        {"keywords inside the long comment", cells(2, 0, 16), palette.token(TokenKind::comment), palette.token(TokenKind::keyword)},
        {"keyword after the long comment", cells(3, 0, 6), palette.token(TokenKind::keyword), palette.token(TokenKind::comment)},
        {"library name", cells(3, 7, 4), palette.token(TokenKind::builtIn), palette.token(TokenKind::keyword)},
        {"string", cells(3, 28, 6), palette.token(TokenKind::string), palette.token(TokenKind::keyword)},
        {"punctuation", cells(3, 15, 1), palette.token(TokenKind::punctuation), palette.token(TokenKind::string)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(screen.contains(row.area[0], row.area[1], row.area[2], row.area[3], row.present));
        EXPECT_FALSE(screen.contains(row.area[0], row.area[1], row.area[2], row.area[3], row.absent));
    }
    // Background of the text, of the gutter, and the opaque marker in the gutter of line 5.
    EXPECT_TRUE(screen.contains(textLeft + 40 * charWidth, 5, textLeft + 40 * charWidth + 4, 9, palette.background, 2));
    EXPECT_TRUE(screen.contains(2, 2 * lineHeight + 2, 6, 2 * lineHeight + 6, palette.gutterBackground, 2));
    // The alpha bits are set because the marker is opaque in the gutter, whereas over the text it
    // lets the background through.
    EXPECT_TRUE(screen.contains(2, 4 * lineHeight + 2, 6, 4 * lineHeight + 6, palette.errorMarker | IM_COL32_A_MASK, 2));
    // The marked line's text area is tinted red over the background.
    const auto tinted = screen.at(textLeft + 30 * charWidth, 4 * lineHeight + lineHeight / 2);
    EXPECT_GT(tinted[0], tinted[1] + 40);
    // The line above has no marker and ends before column 40. Equal red and green there show that
    // the tint stays on its own line.
    const auto plain = screen.at(textLeft + 40 * charWidth, 3 * lineHeight + lineHeight / 2);
    EXPECT_EQ(plain[0], plain[1]);
}

}
}

namespace lumeditor::codeeditor {
namespace {

// The selection is drawn under the text, blended over the background, across the lines it
// spans and past the end of a line it continues from.
TEST_F(CodeEditorGlTest, TheSelectionIsDrawnAcrossLines) {
    ASSERT_NE(codeFont, nullptr);
    editor.font(codeFont);
    editor.text("local a = 1\nlocal b = 2\nreturn a + b");
    editor.cursor({0, 6});
    editor.cursor({1, 5}, true);
    drawEditor();
    drawEditor();
    screen.writePng("codeeditor-frames/selection.png");

    const CodeEditorPalette palette = darkPalette();
    // Mixes a translucent colour over an opaque one, channel by channel. With alpha 128, about
    // 0.502, a channel of 200 over 40 gives 100.4 + 19.9, rounded to 120. The result is opaque,
    // like the pixels read back.
    const auto blend = [](ImU32 over, ImU32 under) {
        const float alpha = static_cast<float>(over >> IM_COL32_A_SHIFT & 0xFF) / 255.0f;
        const auto channel = [&](int shift) {
            return static_cast<ImU32>(std::lround(static_cast<float>(over >> shift & 0xFF) * alpha +
                                                  static_cast<float>(under >> shift & 0xFF) * (1.0f - alpha)));
        };
        return IM_COL32(channel(IM_COL32_R_SHIFT), channel(IM_COL32_G_SHIFT), channel(IM_COL32_B_SHIFT), 255);
    };
    const ImU32 selected = blend(palette.selection, palette.background);
    const int charWidth = static_cast<int>(std::round(codeFont->GetCharAdvance('0')));
    const int lineHeight = static_cast<int>(std::floor(codeFontSize * 1.2f));
    const int textLeft = 5 * charWidth;
    struct Row {
        std::string name;
        int line;
        int fromColumn;
        int toColumn;
        bool isSelected;
    };
    // "local a = 1" has 11 characters, so columns 11 to 12 are the empty cell after it. It must be
    // filled because the selection includes the line break.
    const std::vector<Row> rows = {
        {"before the selection", 0, 0, 5, false},
        {"first line from the anchor", 0, 6, 11, true},
        {"past the end of the first line", 0, 11, 12, true},
        {"second line up to the cursor", 1, 0, 5, true},
        {"second line after the cursor", 1, 6, 11, false},
        {"third line", 2, 0, 12, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rectangle is one pixel smaller on each side, so the edge of a neighbouring selected
        // cell is not taken for this one.
        EXPECT_EQ(screen.contains(textLeft + row.fromColumn * charWidth + 1, row.line * lineHeight + 1,
                                 textLeft + row.toColumn * charWidth - 1, (row.line + 1) * lineHeight - 1, selected, 3),
                  row.isSelected);
    }
}

}
}
