/*
 * Draws one file browser widget at a time into a window at a fixed place and checks it through
 * clicks, typed text and pixels read back from the frame. hosted() wraps a widget call in that
 * window; host() and clickAt() run the wrapped call through the ImGuiGlFrame of the fixture. Click
 * positions and pixel ranges are worked out from barStart, so window and widget have to move
 * together. ImGui keeps state from one table row to the next, which the tests handle through ids
 * and a check of the active item.
 */
#include "tests/support/ImGuiGlFrame.h"

#include <gtest/gtest.h>

#include "editor/platform/Glfw.h"

#include <filesystem>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/filebrowser/FileBrowserWidgets.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor::ui {
namespace {

// Top left corner of the widget under test. hosted() puts the window 8 pixels further up and left,
// so the content lands here as long as the window padding is 8 pixels.
const ImVec2 barStart(20.0f, 20.0f);

class FileBrowserWidgetsTest : public ::testing::Test {
protected:
    FileBrowserWidgetsTest() {
    }

    // One window at a known place holding the widget under test.
    static std::function<void()> hosted(const std::function<void()>& body) {
        // The body is captured by value because the caller's std::function may be a temporary;
        // locals that the body itself holds by reference must still outlive the frames drawn.
        return [body] {
            ImGui::SetNextWindowPos(ImVec2(barStart.x - 8.0f, barStart.y - 8.0f));
            ImGui::SetNextWindowSize(ImVec2(600.0f, 300.0f));
            ImGui::Begin("widgets", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            body();
            ImGui::End();
        };
    }
    void host(const std::function<void()>& body) { screen.frame(hosted(body)); }
    void clickAt(ImVec2 position, const std::function<void()>& body) { screen.click(position, hosted(body)); }

    lumeditor::test::ImGuiGlFrame screen{640, 320};
};

TEST_F(FileBrowserWidgetsTest, APathTooLongForTheBarKeepsTheTrailingCrumbsAndBuildsPathsFromTheRoot) {
    struct Case {
        const char* name;
        float width;
        std::filesystem::path expected;
    };
    const std::filesystem::path path = "/alpha/beta/gamma/delta/epsilon";
    const Case cases[] = {
        {"a wide bar shows every crumb: the first is the top folder", 560.0f, "/alpha"},
        {"a narrow bar shows only the last crumb", 60.0f, path},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::filesystem::path shown = path;
        std::string editText;
        bool changed = false;
        // Six pixels into the bar lies the first crumb shown. At 560 pixels that is "alpha",
        // giving "/alpha"; at 60 it is "epsilon", which must give the whole path and not
        // "/epsilon".
        clickAt(ImVec2(barStart.x + 6.0f, barStart.y + 6.0f), [&] {
            // The call stands left of || so that the bar is drawn in each frame, even after a
            // change was seen; the other way round, short-circuiting would skip it.
            changed = ImGui::PathBox("##path", shown, editText, ImVec2(row.width, 0.0f)) || changed;
        });
        EXPECT_TRUE(changed);
        EXPECT_EQ(shown, row.expected);
    }
}

TEST_F(FileBrowserWidgetsTest, TheBarEditsAsTextAndTakesOnlyPathsThatExist) {
    emberlume::test::ScratchFolder folder("path-box");
    struct Case {
        const char* name;
        std::string typed;
        bool pressEnter;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {"an existing folder", folder.path().string(), true, folder.path()},
        {"a path that names nothing", "/no/such/folder", true, ""},
        {"a click elsewhere leaves the path", folder.path().string(), false, ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // No crumbs: a click anywhere in the bar edits it.
        std::filesystem::path shown;
        std::string editText;
        bool changed = false;
        auto bar = [&] { changed = ImGui::PathBox("##path", shown, editText, ImVec2(400.0f, 0.0f)) || changed; };
        screen.pause(hosted(bar));
        clickAt(ImVec2(barStart.x + 300.0f, barStart.y + 6.0f), bar);
        // The focus asked for in one frame makes the field active in the next.
        host(bar);
        host(bar);
        ImGuiIO& io = ImGui::GetIO();
        for (char c : row.typed) {
            // Going through unsigned char keeps bytes above 127 in a path from being sign-extended
            // into huge code points.
            io.AddInputCharacter(static_cast<unsigned int>(static_cast<unsigned char>(c)));
        }
        // Queued characters are read by the next frame, so the text is in the field before Enter
        // or the click elsewhere.
        host(bar);
        if (row.pressEnter) {
            screen.pressKey(GLFW_KEY_ENTER, hosted(bar));
        } else {
            // 200 pixels below the bar is still inside the 300 pixel high window but on empty
            // ground, so the field loses the focus without Enter.
            clickAt(ImVec2(barStart.x + 300.0f, barStart.y + 200.0f), bar);
        }
        host(bar);
        // Enter reports a change even for the path that names nothing; what tells that case apart
        // is that the path shown ends up empty.
        EXPECT_EQ(changed, row.pressEnter);
        EXPECT_EQ(shown, row.expected);
        // The rows share the id "##path", so a field left active would carry over into the next
        // row.
        EXPECT_EQ(ImGui::GetActiveID(), 0u) << "the text field stayed active";
    }
}

TEST_F(FileBrowserWidgetsTest, AFolderRowOpensInItsArrowColumnAndActivatesOnItsName) {
    struct Case {
        const char* name;
        float x;
        bool open;
        bool activated;
    };
    const Case cases[] = {
        {"the arrow column toggles without activating", 4.0f, true, false},
        {"the name activates without opening", 80.0f, false, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The open state lasts, so the last frame's value is enough; activation is gathered over
        // the frames of the click, so a later frame cannot overwrite it.
        bool open = false;
        bool activatedSeen = false;
        screen.pause(hosted([] {}));
        clickAt(ImVec2(barStart.x + row.x, barStart.y + 6.0f), [&] {
            // A separate id for each row keeps the first row's opened node from appearing open in
            // the second.
            ImGui::PushID(row.name);
            bool activated = false;
            open = ImGui::FolderNode("folder", nullptr, activated);
            if (open) {
                ImGui::TreePop();
            }
            activatedSeen = activatedSeen || activated;
            ImGui::PopID();
        });
        EXPECT_EQ(open, row.open);
        EXPECT_EQ(activatedSeen, row.activated);
    }
}

// A file name may hold "##": the tile shows all of it, centred by the part before "##".
TEST_F(FileBrowserWidgetsTest, ATileShowsANameWithHashesInFull) {
    const ImVec2 tile(300.0f, 96.0f);
    host([&] { ImGui::FileIcon("notes##draft.emfx", nullptr, tile, false); });
    const float fontSize = ImGui::GetFontSize();
    const int textTop = static_cast<int>(barStart.y + tile.y - 2.0f * fontSize);
    // Starting values the wrong way round: if no bright pixel is found, right stays below left and
    // the assertion below stops the test.
    int left = 10000;
    int right = -1;
    for (int y = textTop; y < textTop + static_cast<int>(fontSize); ++y) {
        for (int x = static_cast<int>(barStart.x); x < static_cast<int>(barStart.x + tile.x); ++x) {
            if (screen.at(x, y)[0] > 160) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    const float shortWidth = ImGui::CalcTextSize("notes").x;
    const float wholeWidth = ImGui::CalcTextSize("notes##draft.emfx", nullptr, false).x;
    ASSERT_GE(right, left) << "no name drawn";
    EXPECT_NEAR(static_cast<float>(right - left), wholeWidth, 4.0f) << "the name after \"##\" is missing";
    // With glyphs 7 pixels wide "notes" takes 35, so the text starts at 20 + (300 - 35) / 2 =
    // 152.5; centring all 17 characters would start it at 110.5.
    EXPECT_NEAR(static_cast<float>(left), barStart.x + (tile.x - shortWidth) * 0.5f, 3.0f)
        << "centred by the part before \"##\"";
}

TEST_F(FileBrowserWidgetsTest, ANameWiderThanItsTileWrapsBelowTheIconCentredOnTheTile) {
    const ImVec2 tile(100.0f, 96.0f);
    host([&] { ImGui::FileIcon("ember flames.png##cell", nullptr, tile, false); });
    const float fontSize = ImGui::GetFontSize();
    const int textTop = static_cast<int>(barStart.y + tile.y - 2.0f * fontSize);
    // Text pixels per line of the name, and how far they reach to either side.
    int lines = 0;
    int left = 10000;
    int right = -1;
    for (int line = 0; line < 3; ++line) {
        int inked = 0;
        for (int y = textTop + line * static_cast<int>(fontSize); y < textTop + (line + 1) * static_cast<int>(fontSize); ++y) {
            // The scan reaches 20 pixels past both sides of the tile, otherwise text running out
            // of it would go unnoticed.
            for (int x = static_cast<int>(barStart.x) - 20; x < static_cast<int>(barStart.x + tile.x) + 20; ++x) {
                if (screen.at(x, y)[0] > 160) {
                    ++inked;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        lines += inked > 0 ? 1 : 0;
    }
    EXPECT_GE(lines, 2) << "the name was not wrapped";
    EXPECT_GE(left, static_cast<int>(barStart.x) - 1) << "the name runs out of its tile";
    EXPECT_LE(right, static_cast<int>(barStart.x + tile.x) + 1) << "the name runs out of its tile";
    EXPECT_NEAR((left + right) * 0.5f, barStart.x + tile.x * 0.5f, 6.0f) << "the block is not centred";
}

}
}
