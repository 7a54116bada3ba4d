#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "editor/assets/EffectAssetImport.h"
#include "tests/support/EditorProgram.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/ScratchFolder.h"
#include "tests/app/EditorWindowPlaces.h"

namespace lumeditor {
namespace {

using namespace std::chrono_literals;
using test::EditorProgram;
using test::fileMenu;
using test::Point;
using test::Screen;

// Where things are in the 1280 x 720 window at the first start (interface scale 1, dark
// theme), measured from its screenshots: the File menu lists one item every 22 pixels with 4
// more at each separator, "Convert effects..." one item above "Preferences...".
constexpr Point convertEffectsItem{98, 214};
// The conversion tool opens at the same place every time, 40 by 26 font sizes of 18 pixels.
// Its fields stretch to the window's right edge and the Convert button stands at the bottom,
// 19 pixels above the window's lower edge.
constexpr int toolLeft = 60;
constexpr int toolTop = 68;
constexpr int toolRight = toolLeft + 40 * 18;
constexpr int toolBottom = toolTop + 26 * 18;
constexpr int fieldLeft = 220;
constexpr Point sourceField{450, 116};
constexpr Point destinationField{450, 146};
constexpr Point refreshButton{124, 178};
constexpr Point convertButton{115, toolBottom - 19};

// The listed files' rows, 30 pixels apart from the first below the Refresh button, with
// their result icons at the right end of the list.
constexpr int firstResultRow = 218;
constexpr int resultRowHeight = 30;
constexpr int resultColumn = toolRight - 37;

int lightPixels(const Screen& screen, int left, int top, int right, int bottom) {
    int light = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            light += screen.channel(x, y, 0) > 180 ? 1 : 0;
        }
    }
    return light;
}

// Whether no modal dialog is up: the menu title "File" is drawn in light text, which a
// modal's dimming of everything behind it (black at 35 %) darkens below 180 in every channel.
bool noModalOver(const Screen& screen) { return lightPixels(screen, 0, 0, 60, 24) > 10; }

// A click into a text field, its text replaced by `text` and confirmed with Enter: the field
// is active once its caret shows at the left end (`fieldLeft`). Typed text waits in the
// window's queue until a frame takes it, so nothing is lost to a slow frame.
bool typeInto(EditorProgram& editor, Point field, int fieldLeft, const std::string& text) {
    Screen before = editor.capture();
    return editor.click(field.x, field.y) &&
           editor.waitForChange(before, fieldLeft, field.y - 8, field.x, field.y + 8) &&
           editor.key("ctrl+a") && editor.type(text) && editor.key("Return");
}

class EditorOpenFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::loadEffectCatalogues(); }

    EditorOpenFilesTest() { test::copyEditorInto(folder.path()); }

    static void keep(EditorProgram& editor, const std::string& name) {
        editor.savePng(std::filesystem::path("editor-frames") / ("open-" + name + ".png"));
    }

    // The test data file copied into the scratch folder under `folder`, with its name.
    std::filesystem::path copyTestFile(const std::string& file, const std::string& into) {
        const std::filesystem::path source = std::filesystem::path(EMBERLUME_TEST_DATA_DIR) / file;
        std::filesystem::create_directories(folder / into);
        const std::filesystem::path copy = folder / into / source.filename();
        std::filesystem::copy_file(source, copy);
        return copy;
    }

    // Ctrl+O, the path typed into the dialog's file name field, Enter; then the title names the
    // file and no dialog comes up over the window while it settles. Text typed before the
    // field has taken the keyboard is lost on a slow frame, which shows as a title that does
    // not change: the dialog is closed and the path typed again.
    static void openThroughTheDialog(EditorProgram& editor, const std::filesystem::path& path, const std::string& step) {
        const std::string title = "Emberlume - " + path.filename().string();
        for (int attempt = 0; attempt < 3 && editor.title() != title; ++attempt) {
            // A busy popup of the file opened before (or of this one, still loading) ends first.
            ASSERT_TRUE(editor.waitForScreen(noModalOver, test::slowStart)) << "a dialog stayed over the window";
            if (editor.title() == title) {
                break;
            }
            bool dialogShown = false;
            for (int press = 0; press < 4 && !dialogShown; ++press) {
                ASSERT_TRUE(editor.key("ctrl+o"));
                dialogShown = editor.waitForScreen([](const Screen& now) { return !noModalOver(now); }, 20s);
            }
            ASSERT_TRUE(dialogShown) << "the file dialog did not open";
            ASSERT_TRUE(editor.type(path.string()));
            ASSERT_TRUE(editor.key("Return"));
            if (!editor.waitForTitle(title, 60s)) {
                keep(editor, step + "-attempt-" + std::to_string(attempt + 1));
                ASSERT_TRUE(editor.key("Escape"));
            }
        }
        ASSERT_EQ(editor.title(), title) << editor.log();
        // An error raised while the effect goes to the graphics card shows a frame or two
        // after the title: every screenshot over a while is free of a dialog.
        ASSERT_TRUE(editor.waitForScreen(noModalOver, 60s)) << "a dialog stayed over the window";
        auto settled = std::chrono::steady_clock::now() + 2s;
        while (std::chrono::steady_clock::now() < settled) {
            Screen now = editor.capture();
            if (!noModalOver(now)) {
                keep(editor, step + "-dialog");
                FAIL() << "a dialog came up after " << path.filename().string() << " opened\n" << editor.log();
            }
            std::this_thread::sleep_for(200ms);
        }
        keep(editor, step);
        EXPECT_EQ(editor.title(), title);
    }

    static void expectNoErrorLogged(EditorProgram& editor) {
        std::vector<std::string> lines = test::logLines(editor.log());
        EXPECT_EQ(test::indexOf(lines, "[error]"), lines.size()) << editor.log();
    }

    emberlume::test::ScratchFolder folder{"editor-open"};
};

TEST_F(EditorOpenFilesTest, EveryEffectFileOfTheTestDataOpensWithoutAnError) {
    struct Row {
        std::string name;
        std::string file;
    };
    const std::vector<Row> rows = {
        {"minimal", "valid/minimal.emfx"},
        {"2d-every-node-kind", "valid/scene_all_nodes.emfx"},
        {"3d-every-resource", "valid/particles_resources_3d.emfx"},
        {"1.7-3d", "legacy/effect_1p7_scene_3d.emfx"},
        {"1.7-2d", "legacy/effect_1p7_scene_2d.emfx"},
        {"1.6", "legacy/effect_1p6_scene.emfx"},
    };
    EditorProgram editor(folder.path());
    editor.start({});
    ASSERT_TRUE(editor.waitForWindow()) << editor.output();
    ASSERT_TRUE(editor.waitForInterface());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path copy = copyTestFile(row.file, "effects");
        ASSERT_NO_FATAL_FAILURE(openThroughTheDialog(editor, copy, "effect-" + row.name));
    }
    editor.killNow();
    expectNoErrorLogged(editor);
}

TEST_F(EditorOpenFilesTest, LegacyEffectFilesConvertedByTheConversionToolOpenWithoutAnError) {
    struct Row {
        std::string name;
        std::string file;
    };
    const std::vector<Row> rows = {
        {"1.7-3d", "legacy/effect_1p7_scene_3d.emfx"},
        {"1.7-2d", "legacy/effect_1p7_scene_2d.emfx"},
        {"1.6", "legacy/effect_1p6_scene.emfx"},
    };
    for (const Row& row : rows) {
        copyTestFile(row.file, "legacy");
    }
    const std::filesystem::path converted = folder / "converted";
    std::filesystem::create_directories(converted);
    EditorProgram editor(folder.path());
    editor.start({});
    ASSERT_TRUE(editor.waitForWindow()) << editor.output();
    ASSERT_TRUE(editor.waitForInterface());

    // File > Convert effects.
    ASSERT_TRUE(editor.clickAndAwait(fileMenu, convertEffectsItem.x - 30, convertEffectsItem.y - 8,
                                     convertEffectsItem.x + 30, convertEffectsItem.y + 8));
    Screen menu = editor.capture();
    ASSERT_TRUE(editor.click(convertEffectsItem.x, convertEffectsItem.y));
    ASSERT_TRUE(editor.waitForChange(menu, toolLeft, toolTop, toolRight, toolBottom));
    keep(editor, "convert-1-window");

    ASSERT_TRUE(typeInto(editor, sourceField, fieldLeft, (folder / "legacy").string()));
    Screen typed = editor.capture();
    ASSERT_TRUE(editor.click(refreshButton.x, refreshButton.y));
    // The three files listed below the button.
    ASSERT_TRUE(editor.waitForChange(typed, toolLeft + 10, refreshButton.y + 20, toolRight - 10, refreshButton.y + 90));
    ASSERT_TRUE(typeInto(editor, destinationField, fieldLeft, converted.string()));
    keep(editor, "convert-2-listed");
    ASSERT_TRUE(editor.click(convertButton.x, convertButton.y));
    // A check mark (light) beside each of the three names: the tool shows the results once
    // the last file is written.
    ASSERT_TRUE(editor.waitForScreen([](const Screen& now) {
        for (int row = 0; row < 3; ++row) {
            if (lightPixels(now, resultColumn - 10, firstResultRow + row * resultRowHeight - 6, resultColumn + 10,
                            firstResultRow + row * resultRowHeight + 6) < 5) {
                return false;
            }
        }
        return true;
    })) << "no result shown for every file\n" << editor.log();
    keep(editor, "convert-3-converted");

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path result = converted / std::filesystem::path(row.file).filename();
        ASSERT_TRUE(std::filesystem::is_regular_file(result));
        // The current layout, read without a warning, holding what the earlier layout held.
        EXPECT_EQ(test::readFile(result).rfind("{\n    \"version\": 9,", 0), 0u);
        std::vector<std::string> warnings;
        const emberlume::EffectAsset read = assets::loadEffectAsset(result, warnings);
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        std::vector<std::string> legacyWarnings;
        const emberlume::EffectAsset legacy = assets::loadEffectAsset(folder / row.file, legacyWarnings);
        EXPECT_EQ(test::textOf(read), test::textOf(legacy));
        ASSERT_NO_FATAL_FAILURE(openThroughTheDialog(editor, result, "converted-" + row.name));
    }
    editor.killNow();
    expectNoErrorLogged(editor);
}

}
}
