#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/EditorProgram.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor {
namespace {

using namespace std::chrono_literals;
using test::Box;
using test::EditorProgram;
using test::Screen;

// The centres of a dialog's row of `count` answer buttons, and the row found: near the
// dialog's bottom, runs at least 20 pixels wide of one colour other than the dialog's own,
// flat for a few rows (a button's face above its label; anti-aliased text never is).
std::vector<int> answerButtons(const Screen& screen, const Box& dialog, std::size_t count, int& rowFound) {
    const std::uint32_t background = screen.rgb(dialog.left + 3, dialog.bottom - 3);
    constexpr std::uint32_t uneven = 0xFF000000u;
    auto colour = [&](int x, int y) {
        std::uint32_t value = screen.rgb(x, y);
        return screen.rgb(x, y + 1) == value && screen.rgb(x, y + 2) == value ? value : uneven;
    };
    for (int y = std::max(dialog.top, dialog.bottom - 50); y < dialog.bottom - 3; ++y) {
        std::vector<int> centres;
        std::uint32_t face = uneven;
        int x = dialog.left + 3;
        while (x < dialog.right - 3) {
            int begin = x;
            std::uint32_t value = colour(x, y);
            while (x < dialog.right - 3 && colour(x, y) == value) {
                ++x;
            }
            if (x - begin >= 20 && value != uneven && value != background && (face == uneven || value == face)) {
                face = value;
                centres.push_back((begin + x) / 2);
            }
        }
        if (centres.size() == count) {
            rowFound = y;
            return centres;
        }
    }
    return {};
}

class EditorSessionTest : public ::testing::Test {
protected:
    EditorSessionTest() {
        lumeditor::test::copyEditorInto(folder.path());
        std::filesystem::copy_file(std::filesystem::path(EMBERLUME_TEST_DATA_DIR) / "valid" / "scene_all_nodes.emfx",
                                   folder / "sparks.emfx");
    }

    void step(EditorProgram& editor, const std::string& name) {
        std::this_thread::sleep_for(300ms);
        editor.savePng(std::filesystem::path("editor-frames") / ("session-" + name + ".png"));
    }

    static bool backgroundEnabledIn(const std::filesystem::path& file) {
        auto json = nlohmann::json::parse(platform::readTextFile(file, platform::maxReadFileSize));
        return json.at("preview").value("background_enabled", false);
    }

    emberlume::test::ScratchFolder folder{"editor-session"};
};

TEST_F(EditorSessionTest, OpenEditUndoSaveAndCloseWithoutSavingTheLastChange) {
    EditorProgram editor(folder.path());
    editor.start({});
    ASSERT_TRUE(editor.waitForWindow()) << editor.output();
    ASSERT_TRUE(editor.waitForInterface());

    // Ctrl+O, the path typed into the dialog's file name field, Enter.
    ASSERT_TRUE(editor.key("ctrl+o"));
    std::this_thread::sleep_for(1s);
    step(editor, "1-open-dialog");
    ASSERT_TRUE(editor.type((folder / "sparks.emfx").string()));
    step(editor, "1-typed");
    ASSERT_TRUE(editor.key("Return"));
    ASSERT_TRUE(editor.waitForTitle("Emberlume - sparks.emfx")) << editor.title() << "\n" << editor.log();
    step(editor, "2-opened");

    // Shift+B switches the preview's background: an edit of the project.
    ASSERT_TRUE(editor.key("shift+b"));
    ASSERT_TRUE(editor.waitForTitle("Emberlume - sparks.emfx *")) << editor.title();
    step(editor, "3-edited");
    ASSERT_TRUE(editor.key("ctrl+z"));
    ASSERT_TRUE(editor.waitForTitle("Emberlume - sparks.emfx")) << editor.title();
    step(editor, "4-undone");

    ASSERT_TRUE(editor.key("shift+b"));
    ASSERT_TRUE(editor.waitForTitle("Emberlume - sparks.emfx *")) << editor.title();
    ASSERT_TRUE(editor.key("ctrl+s"));
    ASSERT_TRUE(editor.waitForTitle("Emberlume - sparks.emfx")) << editor.title() << "\n" << editor.log();
    step(editor, "5-saved");
    EXPECT_TRUE(backgroundEnabledIn(folder / "sparks.emfx"));

    // One more change, then closing asks; "No" leaves the file as saved. The preview is
    // paused first so that only the prompt changes the window.
    ASSERT_TRUE(editor.key("shift+b"));
    ASSERT_TRUE(editor.waitForTitle("Emberlume - sparks.emfx *")) << editor.title();
    ASSERT_TRUE(editor.key("space"));
    editor.pointAt(5, 700);
    std::this_thread::sleep_for(1500ms);
    const Screen before = editor.capture();
    editor.requestClose();
    std::this_thread::sleep_for(1500ms);
    step(editor, "6-save-prompt");
    const Screen prompt = editor.capture();
    ASSERT_EQ(prompt.pixels.size(), before.pixels.size());
    // Where the window got brighter: the prompt, since the dimming behind a modal only darkens.
    Box dialog = brightenedBox(before, prompt, Box{0, 0, prompt.width, prompt.height});
    ASSERT_GT(dialog.width(), 100) << "no prompt appeared";
    int row = -1;
    std::vector<int> buttons = answerButtons(prompt, dialog, 3, row);
    ASSERT_EQ(buttons.size(), 3u) << "no row of three answers in the prompt at " << dialog.left << ", " << dialog.top
                                  << " - " << dialog.right << ", " << dialog.bottom;
    ASSERT_TRUE(editor.click(buttons[1], row + 4));
    EXPECT_EQ(editor.waitForExit(), 0) << editor.output();
    EXPECT_TRUE(backgroundEnabledIn(folder / "sparks.emfx")) << "the unsaved change was written";
    std::vector<std::string> lines = test::logLines(editor.log());
    EXPECT_EQ(test::indexOf(lines, "[error]"), lines.size()) << editor.log();
}

}
}
