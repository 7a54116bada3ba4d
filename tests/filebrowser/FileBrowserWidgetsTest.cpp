/*
 * Drives the path bar and the folder row with simulated mouse and keyboard input in real ImGui
 * frames. The fixture wraps a widget in a window at a fixed place, so tests can click at offsets
 * from barStart. Widget calls sit in lambdas that the screen helper runs while it draws, and
 * results are gathered in local variables that are checked afterwards. Each table row starts with
 * fresh variables, but the ImGui state lives on in the fixture between rows.
 */
#include "support/ImGuiGlFrame.h"

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <filesystem>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/filebrowser/FileBrowserWidgets.h"
#include "support/ScratchFolder.h"

namespace lumeditor::ui {
namespace {

// Where the widget's top left corner lands. The window is placed 8 pixels further up and left,
// matching ImGui's default window padding, so a different padding would shift every click.
const ImVec2 barStart(20.0f, 20.0f);

class FileBrowserWidgetsTest : public ::testing::Test {
protected:
    FileBrowserWidgetsTest() {
    }

    // One window at a known place holding the widget under test.
    static std::function<void()> hosted(const std::function<void()>& body) {
        // The body is captured by copy, so the returned function stays usable after the argument
        // is gone. Variables the body itself captured by reference must still outlive the frames.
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
        // Six pixels in hits the first crumb shown. In the wide bar that is the top folder, while
        // in the narrow one it is the last crumb, whose path is the whole path.
        clickAt(ImVec2(barStart.x + 6.0f, barStart.y + 6.0f), [&] {
            // PathBox stands on the left of the or so that it is drawn in every frame; the other
            // way round it would be skipped once changed is true.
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
            // The inner cast keeps a byte above 127 from becoming a huge number through sign
            // extension. Each byte is sent as one character, so the typed paths must be ASCII.
            io.AddInputCharacter(static_cast<unsigned int>(static_cast<unsigned char>(c)));
        }
        // Lets the field take in the queued characters before Enter or the click ends the editing.
        host(bar);
        if (row.pressEnter) {
            screen.pressKey(GLFW_KEY_ENTER, hosted(bar));
        } else {
            // This point is below the bar but still inside the 300 pixel high window.
            clickAt(ImVec2(barStart.x + 300.0f, barStart.y + 200.0f), bar);
        }
        host(bar);
        EXPECT_EQ(changed, row.pressEnter);
        EXPECT_EQ(shown, row.expected);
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
        bool open = false;
        bool activatedSeen = false;
        screen.pause(hosted([] {}));
        clickAt(ImVec2(barStart.x + row.x, barStart.y + 6.0f), [&] {
            // ImGui remembers whether a tree node is open by its ID. An ID per case keeps the
            // folder opened by the first case from appearing open in the second.
            ImGui::PushID(row.name);
            bool activated = false;
            open = ImGui::FolderNode("folder", nullptr, activated);
            if (open) {
                // Must be called only for an open node, or the ID stack becomes unbalanced.
                ImGui::TreePop();
            }
            // Activation is reported in a single frame, so it is accumulated, while open simply
            // keeps the state of the last frame drawn.
            activatedSeen = activatedSeen || activated;
            ImGui::PopID();
        });
        EXPECT_EQ(open, row.open);
        EXPECT_EQ(activatedSeen, row.activated);
    }
}

}
}
