#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/EditorProgram.h"
#include "tests/support/ScratchFolder.h"
#include "tests/app/EditorWindowPlaces.h"

namespace lumeditor {
namespace {

using test::EditorProgram;
using test::fileMenu;
using test::Point;
using test::Screen;

// Where things are in the 1280 x 720 window at the first start (interface scale 1, dark
// theme, three columns), measured from its screenshots. The menus and the centred preference
// dialog are laid out the same on every start.
constexpr Point preferencesItem{88, 240};
constexpr Point viewMenu{206, 14};
constexpr Point layoutItem{244, 228};
constexpr Point twoColumnsItem{455, 228};
constexpr Point themeCombo{740, 351};
constexpr Point lightThemeItem{640, 425};
// The grab of value 2 on the scale slider (values 0 to 3 across the field).
constexpr Point scaleTwo{771, 385};
constexpr Point applyButton{437, 465};
// Inside the properties window, below its side tabs: window background in every layout.
constexpr Point propertiesBackground{1000, 300};

int brightness(const Screen& screen, Point at) {
    return (screen.channel(at.x, at.y, 0) + screen.channel(at.x, at.y, 1) + screen.channel(at.x, at.y, 2)) / 3;
}

// The right end of the menu titles ("File Edit Simulation View Help"): text that stands out
// from the menu bar, in its rows and left half. It moves right as the font grows.
int menuTextEnd(const Screen& screen) {
    const int background = brightness(screen, {640, 4});
    int end = -1;
    for (int y = 3; y < 24; ++y) {
        for (int x = 0; x < 500; ++x) {
            if (std::abs(brightness(screen, {x, y}) - background) > 60) {
                end = std::max(end, x);
            }
        }
    }
    return end;
}

// Columns between the scene window's left edge and the middle of the window where something
// other than the window background is drawn at one height: a splitter between two docked
// windows, or nothing when the scene window spans the whole left part.
int columnsUnlikeBackground(const Screen& screen, int y, int left, int right) {
    const std::uint32_t background = screen.rgb(left, y);
    int count = 0;
    for (int x = left; x < right; ++x) {
        count += screen.rgb(x, y) != background ? 1 : 0;
    }
    return count;
}

// The scene window alone across the left part: no splitter at the height of its middle.
bool spansTheLeftPart(const Screen& screen) { return columnsUnlikeBackground(screen, 300, 20, 700) == 0; }

// "Pos=x,y" and "Size=w,h" of a window in the saved layout.
struct SavedWindow {
    int x = -1;
    int y = -1;
    int width = -1;
    int height = -1;
};

SavedWindow savedWindow(const std::string& layout, const std::string& id) {
    SavedWindow window;
    std::smatch match;
    const std::regex entry("\\[Window\\]\\[" + id + "\\]\\nPos=(-?\\d+),(-?\\d+)\\nSize=(\\d+),(\\d+)");
    if (std::regex_search(layout, match, entry)) {
        window = {std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4])};
    }
    return window;
}

class EditorPreferencesTest : public ::testing::Test {
protected:
    EditorPreferencesTest() { test::copyEditorInto(folder.path()); }

    static void keep(EditorProgram& editor, const std::string& name) {
        editor.savePng(std::filesystem::path("editor-frames") / ("preferences-" + name + ".png"));
    }

    emberlume::test::ScratchFolder folder{"editor-preferences"};
};

TEST_F(EditorPreferencesTest, ThemeScaleAndLayoutChosenInTheEditorAreKeptAfterARestart) {
    int firstMenuEnd = 0;
    {
        EditorProgram editor(folder.path());
        editor.start({});
        ASSERT_TRUE(editor.waitForWindow()) << editor.output();
        ASSERT_TRUE(editor.waitForInterface());
        Screen first = editor.capture();
        ASSERT_EQ(first.width, 1280);
        ASSERT_EQ(first.height, 720);
        keep(editor, "1-first-start");
        ASSERT_LT(brightness(first, propertiesBackground), 80) << "the first start is not in the dark theme";
        // Three columns: a splitter between the object browser and the scene window.
        ASSERT_GT(columnsUnlikeBackground(first, 300, 20, 700), 0);
        firstMenuEnd = menuTextEnd(first);

        // View > Layout > Two columns: the submenu opens on hover, the item is clicked.
        ASSERT_TRUE(editor.clickAndAwait(viewMenu, layoutItem.x - 20, layoutItem.y - 8, layoutItem.x + 20,
                                  layoutItem.y + 8));
        Screen menuOpen = editor.capture();
        editor.pointAt(layoutItem.x, layoutItem.y);
        ASSERT_TRUE(editor.waitForChange(menuOpen, twoColumnsItem.x - 30, twoColumnsItem.y - 8,
                                         twoColumnsItem.x + 30, twoColumnsItem.y + 8));
        keep(editor, "2-layout-menu");
        Screen beforeLayout = editor.capture();
        ASSERT_TRUE(editor.click(twoColumnsItem.x, twoColumnsItem.y));
        // The menu closes and the scene window takes the whole left part.
        ASSERT_TRUE(editor.waitForScreen(spansTheLeftPart)) << "the layout did not change";
        keep(editor, "3-two-columns");
        EXPECT_TRUE(editor.capture().differsIn(beforeLayout, 0, 60, 1280, 720));

        // File > Preferences: the theme "Light" from its combo, the scale 2 on its slider.
        ASSERT_TRUE(editor.clickAndAwait(fileMenu, preferencesItem.x - 30, preferencesItem.y - 8,
                                  preferencesItem.x + 30, preferencesItem.y + 8));
        ASSERT_TRUE(editor.clickAndAwait(preferencesItem, applyButton.x - 15, applyButton.y - 8,
                                  applyButton.x + 15, applyButton.y + 8));
        keep(editor, "4-preferences");
        ASSERT_TRUE(editor.clickAndAwait(themeCombo, lightThemeItem.x - 15, lightThemeItem.y - 8,
                                  lightThemeItem.x + 40, lightThemeItem.y + 8));
        keep(editor, "5-theme-list");
        ASSERT_TRUE(editor.clickAndAwait(lightThemeItem, themeCombo.x - 120, themeCombo.y - 8, themeCombo.x + 50,
                                  themeCombo.y + 8));
        ASSERT_TRUE(editor.clickAndAwait(scaleTwo, scaleTwo.x - 150, scaleTwo.y - 8, scaleTwo.x + 90,
                                  scaleTwo.y + 8));
        keep(editor, "6-chosen");
        ASSERT_TRUE(editor.click(applyButton.x, applyButton.y));
        // Applied at once: the light theme behind, and the menu titles in the larger font.
        ASSERT_TRUE(editor.waitForScreen([](const Screen& now) { return brightness(now, propertiesBackground) > 200; }))
            << "the theme did not change";
        keep(editor, "7-applied");

        editor.requestClose();
        ASSERT_EQ(editor.waitForExit(), 0) << editor.output();
    }

    auto preferences = nlohmann::json::parse(
        platform::readTextFile(folder / "preferences.json", platform::maxReadFileSize));
    EXPECT_EQ(preferences.at("interface").at("theme"), "light") << preferences.dump(4);
    EXPECT_EQ(preferences.at("interface").at("scale"), 2) << preferences.dump(4);
    // Two columns: the scene window at the left edge, the timeline and the object browser
    // below it in the same column.
    const std::string layout = platform::readTextFile(folder / "layout.ini", platform::maxReadFileSize);
    const SavedWindow scene = savedWindow(layout, "###scene_view");
    const SavedWindow timeline = savedWindow(layout, "###timeline");
    const SavedWindow browser = savedWindow(layout, "###object_browser");
    EXPECT_EQ(scene.x, 0) << layout;
    EXPECT_EQ(browser.x, 0) << layout;
    EXPECT_EQ(browser.width, scene.width) << layout;
    EXPECT_GT(timeline.y, scene.y + scene.height - 1) << layout;
    EXPECT_GT(browser.y, timeline.y + timeline.height - 1) << layout;

    EditorProgram again(folder.path());
    again.start({});
    ASSERT_TRUE(again.waitForWindow()) << again.output();
    ASSERT_TRUE(again.waitForScreen([](const Screen& now) { return brightness(now, propertiesBackground) > 200; },
                                    test::slowStart))
        << "the light theme was not kept";
    // The window is drawn whole only once the docked windows have found their places.
    ASSERT_TRUE(again.waitForScreen(spansTheLeftPart)) << "the two columns were not kept";
    keep(again, "8-restarted");
    Screen restarted = again.capture();
    const int restartedMenuEnd = menuTextEnd(restarted);
    // Scale 2 draws text at 20 pixels instead of 18: the titles end about a ninth further right.
    EXPECT_GT(restartedMenuEnd, firstMenuEnd + firstMenuEnd / 20) << firstMenuEnd << " -> " << restartedMenuEnd;
    EXPECT_LT(restartedMenuEnd, firstMenuEnd + firstMenuEnd / 5) << firstMenuEnd << " -> " << restartedMenuEnd;
    again.requestClose();
    EXPECT_EQ(again.waitForExit(), 0) << again.output();
    std::vector<std::string> lines = test::logLines(again.log());
    EXPECT_EQ(test::indexOf(lines, "[error]"), lines.size()) << again.log();
}

}
}
