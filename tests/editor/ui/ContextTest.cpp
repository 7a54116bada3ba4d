/*
 * Tests how a Context reads and writes ImGui window layouts and how loadDefaultFont fills the font
 * atlas, both against a real OpenGL window. The fixture builds a new GL context and Context for
 * each test; the free ImGui and font calls then work on ImGui's global state, so rows within one
 * test share settings and atlas. Layout tests write ini text to a scratch folder, load or save
 * through the Context, and compare window settings, file text and captured log lines. Font tests
 * load first, build the atlas or its texture next, and only then look up glyphs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "editor/platform/FileUtilities.h"
#include "editor/ui/Context.h"
#include "editor/ui/Icons.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor::ui {
namespace {

// The nine ids a saved layout must name.
const std::vector<std::string> requiredIds = {
    "###scene_view",    "###timeline",      "###object_browser",   "###property_window",     "###keyframe_editor",
    "###effect_inputs_window", "###trigger_window", "###compute_graph_window", "###image_effects"};

// Builds ini text from the first windowCount entries of requiredIds, so the count must not exceed
// nine. With 2 it writes sections for "Title###scene_view" at Pos=0,20 and "Title###timeline" at
// Pos=10,20.
std::string layoutText(std::size_t windowCount) {
    std::string text;
    for (std::size_t index = 0; index < windowCount; ++index) {
        text += "[Window][Title" + requiredIds[index] + "]\nPos=" + std::to_string(10 * index) + ",20\nSize=300,200\n\n";
    }
    return text;
}

// The code point of a UTF-8 text of one character of the Basic Multilingual Plane.
unsigned int decode(const char* text) {
    // A three-byte sequence becomes one value: "\xe4\xb8\xad" gives 0x4E2D. Any further characters
    // in the text are ignored.
    unsigned int codePoint = 0;
    ImTextCharFromUtf8(&codePoint, text, text + std::strlen(text));
    return codePoint;
}

class ContextTest : public ::testing::Test {
protected:
    ContextTest() : context(*gl.window, *gl.device) {}

    void frame(const std::function<void()>& body) {
        context.beginFrame();
        body();
        context.endFrame();
    }

    // Must stay declared before context: members are built in declaration order and destroyed in
    // reverse, and the Context is constructed from this object's window and device.
    emberlume::test::GlTestContext gl{320, 240};
    Context context;
    emberlume::test::ScratchFolder folder{"ui-context"};
    emberlume::test::LogCapture log;
};

TEST_F(ContextTest, ALayoutIsLoadedOnlyWhenItNamesAllNineWindows) {
    struct Case {
        const char* name;
        bool write;
        std::size_t windows;
        bool loaded;
        // Holds "{0}" where the path belongs; an empty text means the row skips the log check.
        std::string warning;
    };
    const Case cases[] = {
        {"all nine", true, 9, true, ""},
        {"eight of nine", true, 8, false, "[warning] Layout file \"{0}\" is not valid"},
        {"missing file", false, 0, false, "[warning] Could not load layout file from \"{0}\""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Drops the settings left by the previous row. Without this, the entries loaded by "all
        // nine" would still be found in the two rows that expect none.
        ImGui::ClearIniSettings();
        std::filesystem::path path = folder / (std::string(row.name) + ".ini");
        if (row.write) {
            platform::writeTextFile(path, layoutText(row.windows));
        }
        context.loadLayout(path, requiredIds);
        EXPECT_EQ(context.layoutPath(), path);
        // ImGui restarts the hash at "###", so the "Title" prefix does not affect the id. The
        // eight-window file names this window too; finding no settings for it shows that the whole
        // file was rejected, not just the missing entry.
        bool loaded = ImGui::FindWindowSettings(ImHashStr("Title###scene_view")) != nullptr;
        EXPECT_EQ(loaded, row.loaded);
        if (!row.warning.empty()) {
            std::string expected = row.warning;
            expected.replace(expected.find("{0}"), 3, path.generic_string());
            EXPECT_TRUE(log.contains(expected)) << expected << "\n" << testing::PrintToString(log.lines());
        }
    }
}

TEST_F(ContextTest, SavingWritesTheWindowsOfTheSessionToTheLoadedPath) {
    std::filesystem::path path = folder / "layout.ini";
    // The file does not exist yet, but a failed load still sets the path that saveLayout writes
    // to.
    context.loadLayout(path, requiredIds);
    // A window gets settings to save only once it has been submitted in a frame. ImGui stores its
    // name from "###" onwards, which is why the saved section lacks "Scene".
    frame([] {
        ImGui::SetNextWindowPos(ImVec2(30.0f, 40.0f));
        ImGui::Begin("Scene###scene_view");
        ImGui::End();
    });
    context.saveLayout();
    std::string text = platform::readTextFile(path, platform::maxReadFileSize);
    EXPECT_NE(text.find("[Window][###scene_view]"), std::string::npos) << text;
    EXPECT_NE(text.find("Pos=30,40"), std::string::npos) << text;
}

TEST_F(ContextTest, SavingWithoutAPathOrToAnUnwritablePlaceOnlyLogs) {
    context.saveLayout();
    EXPECT_TRUE(log.contains("[warning] Could not save layout, no filepath set"));

    // The parent folder is never created, so the load records the path and the later write fails.
    std::filesystem::path path = folder / "missing-folder" / "layout.ini";
    context.loadLayout(path, requiredIds);
    context.saveLayout();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(log.contains("[error] Could not write layout to \"" + path.generic_string() + "\""));
}

TEST_F(ContextTest, EveryIconHasAGlyphInTheDefaultFont) {
    ImFont* font = loadDefaultFont(16.0f);
    ASSERT_NE(font, nullptr);
    // Creating the texture also builds the atlas, which must happen before any glyph can be looked
    // up.
    ASSERT_TRUE(ImGui_ImplOpenGL3_CreateFontsTexture());
    for (const char* icon : icons::all) {
        unsigned int codePoint = decode(icon);
        SCOPED_TRACE(codePoint);
        EXPECT_GE(codePoint, icons::firstCodePoint);
        EXPECT_LE(codePoint, icons::lastCodePoint);
        // The lookup without fallback returns null for an absent glyph; the ordinary one would
        // return the fallback glyph and hide the gap.
        EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(codePoint)), nullptr);
    }
    // Latin and Cyrillic text comes from the text font.
    EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(0x00E9)), nullptr);
    EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(0x0416)), nullptr);
}

// The coverage of a glyph's cell in the atlas, row by row.
std::vector<unsigned char> glyphCoverage(const ImFontGlyph& glyph) {
    // Glyph corners are stored as fractions of the atlas size, so they are scaled to pixels and
    // rounded: 0.25 of a 512 pixel width is column 128. The atlas owns the pixel memory.
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    auto x0 = static_cast<int>(std::lround(glyph.U0 * static_cast<float>(width)));
    auto x1 = static_cast<int>(std::lround(glyph.U1 * static_cast<float>(width)));
    auto y0 = static_cast<int>(std::lround(glyph.V0 * static_cast<float>(height)));
    auto y1 = static_cast<int>(std::lround(glyph.V1 * static_cast<float>(height)));
    std::vector<unsigned char> coverage;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Four bytes per pixel with alpha last: at width 512, x 10 and y 2 the index is (2 *
            // 512 + 10) * 4 + 3 = 4139.
            coverage.push_back(pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 + 3]);
        }
    }
    return coverage;
}

TEST_F(ContextTest, ChineseJapaneseAndKoreanTextHaveGlyphsOfTheirOwn) {
    ImFont* font = loadDefaultFont(16.0f);
    ASSERT_NE(font, nullptr);
    // Building in memory is enough here, since the glyphs are read from the atlas pixels and not
    // from a GL texture. It also sets FallbackGlyph.
    ASSERT_TRUE(ImGui::GetIO().Fonts->Build());
    ASSERT_NE(font->FallbackGlyph, nullptr);
    std::vector<unsigned char> fallback = glyphCoverage(*font->FallbackGlyph);
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"Chinese", "\xe4\xb8\xad"},   // U+4E2D
        {"Japanese", "\xe3\x81\x82"},  // U+3042
        {"Korean", "\xed\x95\x9c"},    // U+D55C
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const ImFontGlyph* glyph = font->FindGlyphNoFallback(static_cast<ImWchar>(decode(row.text)));
        ASSERT_NE(glyph, nullptr);
        EXPECT_NE(glyph, font->FallbackGlyph);
        std::vector<unsigned char> coverage = glyphCoverage(*glyph);
        // A different glyph entry could still carry the fallback's picture, so the pixels are
        // compared as well.
        EXPECT_NE(coverage, fallback);
        int inked = 0;
        for (unsigned char alpha : coverage) {
            inked += alpha > 128 ? 1 : 0;
        }
        EXPECT_GT(inked, 10);
        // Full width: an em of the CJK face, wider than most Latin letters.
        EXPECT_GT(glyph->AdvanceX, 0.6f * font->FontSize);
    }
}

TEST_F(ContextTest, ReloadingTheFontAtAnotherSizeReplacesItAndKeepsTheIconAdvance) {
    struct Case {
        float size;
        float minIconAdvance;
    };
    // The expected advances fit 1.25 times the size, rounded up: 16 gives 20, 22 gives 27.5 and so
    // 28, 18 gives 22.5 and so 23.
    for (const Case& row : {Case{16.0f, 20.0f}, Case{22.0f, 28.0f}, Case{18.0f, 23.0f}}) {
        SCOPED_TRACE(row.size);
        ImFont* font = loadDefaultFont(row.size);
        ASSERT_NE(font, nullptr);
        // The texture of the previous size is released first, because creating a new one
        // overwrites the back end's handle to it.
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ASSERT_TRUE(ImGui_ImplOpenGL3_CreateFontsTexture());
        ImFontAtlas* atlas = ImGui::GetIO().Fonts;
        // The CJK and icon faces are merged into the text font, so five configurations still make
        // one font.
        EXPECT_EQ(atlas->Fonts.Size, 1);
        // The text font, three CJK faces and the icons, and nothing left of the last call.
        EXPECT_EQ(atlas->ConfigData.Size, 5);
        EXPECT_FLOAT_EQ(font->FontSize, row.size);
        const ImFontGlyph* icon = font->FindGlyphNoFallback(static_cast<ImWchar>(decode(icons::key)));
        ASSERT_NE(icon, nullptr);
        EXPECT_FLOAT_EQ(icon->AdvanceX, row.minIconAdvance);
    }
}

TEST_F(ContextTest, UnreadableFontDataLeavesTheWorkingFont) {
    ImFont* working = loadDefaultFont(16.0f);
    ASSERT_NE(working, nullptr);
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ASSERT_TRUE(ImGui_ImplOpenGL3_CreateFontsTexture());
    std::filesystem::path garbage = folder.write("garbage.ttf", std::string(4096, 'x'));
    std::filesystem::path truncated = folder / "truncated.ttf";
    std::string real = platform::readTextFile(defaultTextFontPath, platform::maxReadFileSize);
    platform::writeTextFile(truncated, real.substr(0, 200));
    // The explicit length 12 keeps the embedded zero bytes; without it the string would end after
    // "ttcf".
    std::filesystem::path collection = folder.write("collection.ttc", std::string("ttcf\0\1\0\0\0\0\0\x7f", 12) + std::string(200, '\0'));
    struct Case {
        const char* name;
        std::filesystem::path text;
        std::filesystem::path cjk;
    };
    // Each row spoils one of the two paths and keeps the other usable, so a null result can be
    // traced to that font.
    const Case cases[] = {
        {"garbage text font", garbage, defaultCjkFontPath},
        {"truncated text font", truncated, defaultCjkFontPath},
        {"missing text font", folder / "missing.ttf", defaultCjkFontPath},
        {"garbage CJK font", defaultTextFontPath, garbage},
        {"a collection lacking the faces", defaultTextFontPath, collection},
        {"a single font for the CJK collection", defaultTextFontPath, defaultTextFontPath},
        {"missing CJK font", defaultTextFontPath, folder / "missing.ttc"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Asks for size 20 while the working font has 16, so a partly applied load would show in
        // the size check below.
        EXPECT_EQ(loadDefaultFont(20.0f, row.text, row.cjk), nullptr);
        ImFontAtlas* atlas = ImGui::GetIO().Fonts;
        ASSERT_EQ(atlas->Fonts.Size, 1);
        EXPECT_EQ(atlas->Fonts[0], working);
        EXPECT_FLOAT_EQ(atlas->Fonts[0]->FontSize, 16.0f);
    }
    // Here the font file is good and only the size is unusable: not a number, then far too large.
    EXPECT_EQ(loadDefaultFont(std::nanf(""), defaultTextFontPath), nullptr);
    EXPECT_EQ(loadDefaultFont(1e9f, defaultTextFontPath), nullptr);
    // The editor keeps drawing with it.
    frame([] {
        ImGui::Begin("text");
        ImGui::TextUnformatted("still readable");
        ImGui::End();
    });
}

}
}
