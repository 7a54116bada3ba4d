#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/EditorProgram.h"
#include "support/ScratchFolder.h"

namespace lumeditor {
namespace {

using namespace std::chrono_literals;
using test::EditorProgram;

struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

std::uint32_t rgbAt(const std::vector<std::uint8_t>& pixels, int width, int x, int y) {
    const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

// Where a still window got brighter between two screenshots: a modal dialog that opened
// between them, since the dark theme's dimming behind a modal only darkens.
Box changedBox(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after, int width,
               int height) {
    Box box{width, height, -1, -1};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t old = rgbAt(before, width, x, y);
            const std::uint32_t now = rgbAt(after, width, x, y);
            bool brighter = false;
            for (int shift : {0, 8, 16}) {
                brighter = brighter || static_cast<int>((now >> shift) & 0xFF) > static_cast<int>((old >> shift) & 0xFF) + 12;
            }
            if (brighter) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

// The centres of a dialog's row of `count` answer buttons, and the row found: near the
// dialog's bottom, runs at least 20 pixels wide of one colour other than the dialog's own,
// flat for a few rows (a button's face above its label; anti-aliased text never is).
std::vector<int> answerButtons(const std::vector<std::uint8_t>& pixels, int width, const Box& dialog,
                               std::size_t count, int& rowFound) {
    const std::uint32_t background = rgbAt(pixels, width, dialog.left + 3, dialog.bottom - 3);
    constexpr std::uint32_t uneven = 0xFF000000u;
    auto colour = [&](int x, int y) {
        std::uint32_t value = rgbAt(pixels, width, x, y);
        return rgbAt(pixels, width, x, y + 1) == value && rgbAt(pixels, width, x, y + 2) == value ? value : uneven;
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
        std::filesystem::path built = EMBERLUME_EDITOR_BINARY_DIR;
        std::filesystem::copy_file(built / "lumeditor", folder / "lumeditor");
        std::filesystem::copy_file(built / "languages.csv", folder / "languages.csv");
        std::filesystem::copy(EMBERLUME_EDITOR_DATA_DIR, folder.path(), std::filesystem::copy_options::recursive);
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
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> before = editor.screenshot(width, height);
    editor.requestClose();
    std::this_thread::sleep_for(1500ms);
    step(editor, "6-save-prompt");
    std::vector<std::uint8_t> pixels = editor.screenshot(width, height);
    ASSERT_EQ(pixels.size(), before.size());
    Box dialog = changedBox(before, pixels, width, height);
    ASSERT_GT(dialog.right - dialog.left, 100) << "no prompt appeared";
    int row = -1;
    std::vector<int> buttons = answerButtons(pixels, width, dialog, 3, row);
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
