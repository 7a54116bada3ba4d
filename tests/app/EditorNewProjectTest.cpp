#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/assets/EffectAssetImport.h"
#include "engine/effect/ParticleEmitter.h"
#include "tests/support/EditorProgram.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/ScratchFolder.h"
#include "tests/app/EditorWindowPlaces.h"

namespace lumeditor {
namespace {

using namespace std::chrono_literals;
using test::EditorProgram;
using test::Point;
using test::Screen;
using test::visualTab;

// Places in the editor's 1280 x 720 window at interface scale 1 (font 18 px, frame padding
// 4 px, item spacing 8 x 4 px), in the default three-column layout: the left 60 % of the width
// (768 px) holds the object browser (its left quarter, 192 px) and the scene above the
// timeline; the right 40 % holds the property window over the keyframe editor.
//
// The new-project dialog is auto-sized to 22 font sizes plus paddings (428 px) and centred:
// 426..854 across, its title bar from y 241. Below the title bar the 2D/3D buttons (4 font
// sizes high), a separator, then the rows of its table, 34 px apart (a framed row plus cell
// padding): the preset combo in the second column (from x 597), the resolution, and the row
// of answers.
constexpr Point presetCombo{720, 380};
// The combo's list opens under it, one row per preset (font size plus item spacing: 22 px),
// "Default" first and then the shipped 2D presets by category: "Fire/Campfire2D" is second.
constexpr Point campfirePreset{680, 432};
constexpr Point createButton{459, 460};

// The main tool bar under the menu bar (y 26..52): new, open, save, render, undo, redo,
// then the add button, each a font size wide with the menu bar's spacing.
constexpr Point addButton{313, 38};
// Its menu opens under it: "Add effect preset" and a separator, then rows of 22 px:
// "Add group", "Add emitter", ...; each submenu opens beside its row, at the row's height.
constexpr Point addEmitterItem{370, 118};
constexpr Point basicCategoryItem{520, 118};
constexpr Point burstItem{650, 118};
constexpr Point fountainItem{650, 140};

// The object browser's tree starts under its filter field at y 117, rows of 26 px (font size
// plus twice the frame padding); the preset's emitter is added under the selected node, the
// campfire's group, so the tree reads Campfire, Flames (a child), Fountain (a child). The
// particle types list fills the browser's lower part from y 476, rows of 30 px (they carry a
// small button): Flame, Drop.
constexpr Point fountainRow{104, 182};
constexpr Point dropRow{77, 521};

// A point inside the property window's table, where the mouse wheel scrolls it.
constexpr Point propertyTable{950, 300};
// The emitter's general page scrolled to its end: the table's rows are 35 px apart (a framed
// row plus cell padding and the row border) upward from the window's bottom at y 445, where
// the spread row ends; "Shape" is the fifth row from the bottom.
constexpr Point shapeCombo{1100, 287};
// The shape list opens under the combo, one row per shape (22 px): point, line, ellipse.
constexpr Point ellipseItem{1085, 361};
// The particle type's visual page from its top (y 86): material, renderer, layer, colour,
// colour variance, initial opacity, opacity, opacity variance, then the initial size.
constexpr Point initialSizeField{1100, 384};

// The File menu's rows under the menu bar (y 28 on), 22 to 26 px each with its separators:
// "New effect", "Open effect", "Open recent"; the recent files open beside it.
constexpr Point fileMenuTitle{26, 14};
constexpr Point openRecentItem{85, 92};
constexpr Point firstRecentItem{320, 92};

// The scene window's image: the scene column (192..768) less its border, under the window's
// tab row (y 78) and over the timeline's split at 80 % of the column's height.
constexpr int sceneLeft = 210;
constexpr int sceneTop = 95;
constexpr int sceneRight = 750;
constexpr int sceneBottom = 565;
// The emitters sit at the effect's origin, which the 2D camera shows at the image's centre.
constexpr Point sceneCentre{480, 331};

int channelOf(std::uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

// Pixels of the scene of a colour no interface part there has: the Fountain's drops
// (0.5, 0.8, 1.0) are blue over the grey checkerboard, the campfire's flames orange.
int countInScene(const Screen& screen, bool (*matches)(int red, int green, int blue)) {
    int count = 0;
    for (int y = sceneTop; y < sceneBottom; ++y) {
        for (int x = sceneLeft; x < sceneRight; ++x) {
            const std::uint32_t colour = screen.rgb(x, y);
            count += matches(channelOf(colour, 16), channelOf(colour, 8), channelOf(colour, 0)) ? 1 : 0;
        }
    }
    return count;
}

bool blue(int red, int, int blueValue) { return blueValue >= 150 && blueValue > red + 60; }
bool orange(int red, int green, int blueValue) { return red >= 150 && red > blueValue + 60 && green < red; }

int bluePixels(const Screen& screen) { return countInScene(screen, blue); }
// The drops at their preset's own size (an initial size of 1) are measured once they play; at
// an initial size of 3 each covers nine times the area, so the scene holds several times as
// many blue pixels even where the big drops overlap.
constexpr double bigDropsFactor = 2.5;
constexpr double smallDropsFactor = 1.6;
int orangePixels(const Screen& screen) { return countInScene(screen, orange); }

// How many of the four diagonals from the emitter show the outline of an elliptic emission
// shape: a light neutral grey (dim while the emitter is not selected, white while it is)
// brighter than both squares of the checkerboard, 100 to 180 px out. The Fountain takes the
// unit scale of the campfire's group above it (the Flames' flat rectangle lies below the
// centre, off the diagonals), and the point shape draws nothing away from the centre.
int ellipseDiagonals(const Screen& screen) {
    constexpr double halfSqrt2 = 0.70710678118654752;
    int found = 0;
    for (Point direction : {Point{1, 1}, Point{1, -1}, Point{-1, 1}, Point{-1, -1}}) {
        bool hit = false;
        for (int radius = 100; radius <= 180 && !hit; ++radius) {
            const int x = sceneCentre.x + static_cast<int>(std::lround(direction.x * radius * halfSqrt2));
            const int y = sceneCentre.y + static_cast<int>(std::lround(direction.y * radius * halfSqrt2));
            for (int dx = -1; dx <= 1 && !hit; ++dx) {
                const std::uint32_t colour = screen.rgb(x + dx, y);
                const int red = channelOf(colour, 16);
                const int green = channelOf(colour, 8);
                const int blueValue = channelOf(colour, 0);
                hit = red >= 108 && std::abs(red - green) <= 6 && std::abs(green - blueValue) <= 6;
            }
        }
        found += hit ? 1 : 0;
    }
    return found;
}

// Big drops passing over the outline may hide it on one diagonal.
bool showsEllipse(const Screen& screen) { return ellipseDiagonals(screen) >= 3; }
bool showsNoEllipse(const Screen& screen) { return ellipseDiagonals(screen) <= 1; }

class EditorNewProjectTest : public ::testing::Test {
protected:
    EditorNewProjectTest() { test::copyEditorInto(folder.path()); }

    static void keep(EditorProgram& editor, const std::string& name) {
        editor.savePng(std::filesystem::path("editor-frames") / ("new-project-" + name + ".png"));
    }

    // A submenu opens while its row is hovered: the pointer rests on it until the rectangle
    // where the submenu shows has changed.
    static bool hoverAndAwait(EditorProgram& editor, Point at, int left, int top, int right, int bottom) {
        Screen before = editor.capture();
        editor.pointAt(at.x, at.y);
        return editor.waitForChange(before, left, top, right, bottom);
    }

    // Ctrl held over a drag field turns the click into typing into it, as the user does to
    // enter a value.
    static bool ctrlClick(EditorProgram& editor, Point at) {
        editor.pointAt(at.x, at.y);
        std::this_thread::sleep_for(300ms);
        bool ok = emberlume::test::runProcess({"xdotool", "keydown", "ctrl"}).exitCode == 0;
        std::this_thread::sleep_for(500ms);
        ok = editor.click(at.x, at.y) && ok;
        std::this_thread::sleep_for(300ms);
        return emberlume::test::runProcess({"xdotool", "keyup", "ctrl"}).exitCode == 0 && ok;
    }

    // Wheel notches over the property window; the wheel's motion adds up in the window's
    // queue, so a slow frame loses none of them.
    static void wheel(EditorProgram& editor, Point at, bool down, int notches) {
        editor.pointAt(at.x, at.y);
        for (int notch = 0; notch < notches; ++notch) {
            emberlume::test::runProcess({"xdotool", "click", down ? "5" : "4"});
        }
    }

    // One press of the chord, then the wait for the scene to show it. Never pressed again: a
    // second undo would go unnoticed by the condition and take one step too many.
    static bool keyThenScene(EditorProgram& editor, const std::string& chord,
                             const std::function<bool(const Screen&)>& condition) {
        return editor.key(chord) && editor.waitForScreen(condition, 60s);
    }

    static void saveAs(EditorProgram& editor, const std::filesystem::path& path) {
        Screen before = editor.capture();
        ASSERT_TRUE(editor.key("ctrl+shift+s"));
        // The file dialog covers the middle of the window.
        ASSERT_TRUE(editor.waitForChange(before, 400, 200, 880, 520)) << "no save dialog";
        ASSERT_TRUE(editor.type(path.string()));
        ASSERT_TRUE(editor.key("Return"));
        ASSERT_TRUE(editor.waitForTitle("Emberlume - " + path.filename().string()))
            << editor.title() << "\n" << editor.log();
    }

    static emberlume::EffectAsset read(const std::filesystem::path& path) {
        std::vector<std::string> warnings;
        emberlume::EffectAsset asset = assets::loadEffectAsset(path, warnings);
        EXPECT_TRUE(warnings.empty()) << path;
        return asset;
    }

    static const emberlume::ParticleEmitter* emitterNamed(const emberlume::EffectAsset& asset,
                                                          const std::string& name) {
        for (const auto& node : asset.effect().sceneGraph().nodes()) {
            if (node->name() == name) {
                return dynamic_cast<const emberlume::ParticleEmitter*>(node.get());
            }
        }
        return nullptr;
    }

    static void expectNoErrorLogged(const EditorProgram& editor) {
        std::vector<std::string> lines = test::logLines(editor.log());
        EXPECT_EQ(test::indexOf(lines, "[error]"), lines.size()) << editor.log();
    }

    emberlume::test::ScratchFolder folder{"editor-new-project"};
};

TEST_F(EditorNewProjectTest, ANewProjectEditedUndoneAndSavedReopensFromTheRecentFilesAsSaved) {
    test::loadEffectCatalogues();
    const std::filesystem::path saved = folder / "fountain.emfx";
    const std::filesystem::path resaved = folder / "reopened.emfx";
    int presetDropsSeen = 0;
    {
        EditorProgram editor(folder.path());
        editor.start({});
        ASSERT_TRUE(editor.waitForWindow()) << editor.output();
        ASSERT_TRUE(editor.waitForInterface());
        keep(editor, "1-started");

        // Ctrl+N opens the new-project dialog over the empty scene; a second press while it is
        // open does nothing.
        Screen empty = editor.capture();
        bool opened = false;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            ASSERT_TRUE(editor.key("ctrl+n"));
            opened = editor.waitForChange(empty, 430, 250, 850, 470);
        }
        ASSERT_TRUE(opened) << "no new-project dialog";
        keep(editor, "2-new-project-dialog");
        ASSERT_TRUE(editor.clickAndAwait(presetCombo, campfirePreset.x - 60, campfirePreset.y - 8,
                                         campfirePreset.x + 60, campfirePreset.y + 8));
        keep(editor, "2-presets");
        ASSERT_TRUE(editor.clickAndAwait(campfirePreset, presetCombo.x - 100, presetCombo.y - 8, presetCombo.x + 100,
                                         presetCombo.y + 8));
        keep(editor, "2-campfire-chosen");
        ASSERT_TRUE(editor.click(createButton.x, createButton.y));
        ASSERT_TRUE(editor.waitForTitle("Emberlume - untitled", test::slowStart)) << editor.title() << "\n"
                                                                                 << editor.log();
        // The campfire's flames burn in the scene; nothing blue is there yet.
        ASSERT_TRUE(editor.waitForScreen([](const Screen& screen) { return orangePixels(screen) > 50; }))
            << "no flames in the scene";
        keep(editor, "3-campfire");
        EXPECT_EQ(bluePixels(editor.capture()), 0);
        // The README shows the editor as a new user first sees it with an effect: this preset
        // playing at the default layout, a second and a half after it opened.
        std::this_thread::sleep_for(1500ms);
        editor.savePng(std::filesystem::path(EMBERLUME_SHIPPED_DATA_DIR).parent_path() / "docs" /
                       "editor-with-an-effect.png");

        // The Fountain emitter preset from the tool bar's add menu.
        ASSERT_TRUE(editor.clickAndAwait(addButton, 295, 60, 480, 215)) << "no add menu";
        ASSERT_TRUE(hoverAndAwait(editor, addEmitterItem, 482, 105, 612, 155)) << "no emitter submenu";
        ASSERT_TRUE(hoverAndAwait(editor, basicCategoryItem, 617, 105, 712, 150)) << "no Basic presets";
        editor.pointAt(burstItem.x, burstItem.y);
        keep(editor, "4-add-menu");
        ASSERT_TRUE(editor.clickAndAwait(fountainItem, 10, 145, 180, 195)) << "the Fountain did not join the tree";
        ASSERT_TRUE(editor.waitForTitle("Emberlume - untitled *")) << editor.title();
        keep(editor, "4-fountain-added");
        // The drops show at the preset's size.
        ASSERT_TRUE(editor.waitForScreen([](const Screen& screen) { return bluePixels(screen) > 0; }))
            << "the Fountain's drops do not show";

        // Its shape: point to ellipse, on its general page scrolled to the end.
        ASSERT_TRUE(editor.clickAndAwait(fountainRow, 830, 86, 1260, 445)) << "the Fountain's page did not show";
        Screen unscrolled = editor.capture();
        wheel(editor, propertyTable, true, 12);
        ASSERT_TRUE(editor.waitForChange(unscrolled, 830, 86, 1260, 445));
        // The scroll glides; the page rests before the combo is clicked.
        std::this_thread::sleep_for(1s);
        EXPECT_TRUE(showsNoEllipse(editor.capture())) << "the point shape shows an outline";
        keep(editor, "5-general-page");
        ASSERT_TRUE(editor.clickAndAwait(shapeCombo, ellipseItem.x - 40, ellipseItem.y - 8, ellipseItem.x + 40,
                                         ellipseItem.y + 8))
            << "no shape list";
        keep(editor, "5-shapes");
        ASSERT_TRUE(editor.click(ellipseItem.x, ellipseItem.y));
        ASSERT_TRUE(editor.waitForScreen(showsEllipse)) << "no elliptic outline around the Fountain";
        keep(editor, "5-ellipse");

        // The drops at the preset's size, at their most once the fountain plays steadily from
        // its new shape (from an ellipse they spread and overlap less than from a point, so
        // the measure is taken with the shape they keep). A busy machine draws fewer frames
        // and so plays slower than the clock: the count is followed until it has stopped
        // rising for a second, over four seconds at least.
        int presetDrops = 0;
        int looksSinceRise = 0;
        for (int look = 0; look < 48 && (look < 16 || looksSinceRise < 4); ++look) {
            std::this_thread::sleep_for(250ms);
            const int drops = bluePixels(editor.capture());
            if (drops > presetDrops * 1.05) {
                looksSinceRise = 0;
            } else {
                ++looksSinceRise;
            }
            presetDrops = std::max(presetDrops, drops);
        }
        std::printf("the preset's drops: %d blue pixels at most\n", presetDrops);
        presetDropsSeen = presetDrops;
        auto bigDrops = [&](const Screen& screen) { return bluePixels(screen) >= bigDropsFactor * presetDrops; };
        auto smallDrops = [&](const Screen& screen) { return bluePixels(screen) <= smallDropsFactor * presetDrops; };

        // Its particles' initial size: 3 typed into the field, which makes the drops big and
        // blue in the scene.
        ASSERT_TRUE(editor.clickAndAwait(dropRow, 830, 86, 1260, 445)) << "the Drop's page did not show";
        Screen general = editor.capture();
        ASSERT_TRUE(editor.click(visualTab.x, visualTab.y));
        ASSERT_TRUE(editor.waitForChange(general, 830, 86, 1260, 445)) << "no visual page";
        wheel(editor, propertyTable, false, 12);
        std::this_thread::sleep_for(1s);
        keep(editor, "6-visual-page");
        Screen before = editor.capture();
        ASSERT_TRUE(ctrlClick(editor, initialSizeField));
        ASSERT_TRUE(editor.waitForChange(before, initialSizeField.x - 60, initialSizeField.y - 8,
                                         initialSizeField.x + 60, initialSizeField.y + 8));
        keep(editor, "6-typing");
        ASSERT_TRUE(editor.type("3"));
        ASSERT_TRUE(editor.key("Return"));
        ASSERT_TRUE(editor.waitForScreen(bigDrops))
            << "the bigger drops do not show";
        keep(editor, "6-big-drops");
        // A big drop passing over the outline tints it for a moment.
        EXPECT_TRUE(editor.waitForScreen(showsEllipse, 30s));

        // Undo twice: the size, then the shape; redo once: the shape again.
        ASSERT_TRUE(keyThenScene(editor, "ctrl+z", smallDrops))
            << "the size was not undone";
        keep(editor, "7-size-undone");
        EXPECT_TRUE(editor.waitForScreen(showsEllipse, 30s)) << "the shape went with the size";
        ASSERT_TRUE(keyThenScene(editor, "ctrl+z", showsNoEllipse)) << "the shape was not undone";
        keep(editor, "7-shape-undone");
        ASSERT_TRUE(keyThenScene(editor, "ctrl+y", showsEllipse)) << "the shape was not redone";
        keep(editor, "7-shape-redone");
        // The size stays undone: the drops stay small for a while.
        for (int look = 0; look < 5; ++look) {
            EXPECT_TRUE(smallDrops(editor.capture())) << "the size came back";
            std::this_thread::sleep_for(300ms);
        }
        EXPECT_EQ(editor.title(), "Emberlume - untitled *");

        ASSERT_NO_FATAL_FAILURE(saveAs(editor, saved));
        keep(editor, "8-saved");
        // Nothing is left unsaved, so closing asks nothing.
        editor.requestClose();
        EXPECT_EQ(editor.waitForExit(), 0) << editor.output();
        expectNoErrorLogged(editor);
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(saved));

    {
        // Started again: the File menu's recent files offer the saved effect.
        EditorProgram editor(folder.path());
        editor.start({});
        ASSERT_TRUE(editor.waitForWindow()) << editor.output();
        ASSERT_TRUE(editor.waitForInterface());
        ASSERT_TRUE(editor.clickAndAwait(fileMenuTitle, 10, 30, 275, 275)) << "no File menu";
        ASSERT_TRUE(hoverAndAwait(editor, openRecentItem, 285, 80, 515, 104)) << "no recent files";
        keep(editor, "9-recent-files");
        ASSERT_TRUE(editor.click(firstRecentItem.x, firstRecentItem.y));
        ASSERT_TRUE(editor.waitForTitle("Emberlume - fountain.emfx", test::slowStart))
            << editor.title() << "\n"
            << editor.log();
        // The campfire, the Fountain's outline, and drops of the preset's size.
        ASSERT_TRUE(editor.waitForScreen(
            [](const Screen& screen) { return showsEllipse(screen) && orangePixels(screen) > 50; }))
            << "the reopened scene lacks the flames or the Fountain's shape";
        keep(editor, "9-reopened");
        EXPECT_LE(bluePixels(editor.capture()), smallDropsFactor * presetDropsSeen);

        ASSERT_NO_FATAL_FAILURE(saveAs(editor, resaved));
        keep(editor, "10-saved-again");
        editor.requestClose();
        EXPECT_EQ(editor.waitForExit(), 0) << editor.output();
        expectNoErrorLogged(editor);
    }

    // What was saved holds the campfire with the Fountain in its group, the Fountain's
    // shape changed and its drops' size back at the preset's own.
    const emberlume::EffectAsset first = read(saved);
    const emberlume::EffectAsset preset = read(folder / "emitters" / "Basic" / "Fountain.emfx");
    EXPECT_FALSE(first.effect().is3d());
    const emberlume::ParticleEmitter* flames = emitterNamed(first, "Flames");
    const emberlume::ParticleEmitter* fountain = emitterNamed(first, "Fountain");
    const emberlume::ParticleEmitter* presetFountain = emitterNamed(preset, "Fountain");
    ASSERT_NE(flames, nullptr);
    ASSERT_NE(fountain, nullptr);
    ASSERT_NE(presetFountain, nullptr);
    EXPECT_EQ(fountain->parentId(), flames->parentId());
    EXPECT_TRUE(flames->parentId().valid());
    EXPECT_EQ(flames->shape(), emberlume::ParticleEmitter::Shape::rectangle);
    EXPECT_EQ(fountain->shape(), emberlume::ParticleEmitter::Shape::ellipse);
    ASSERT_EQ(fountain->particleTypes().size(), 1u);
    ASSERT_EQ(presetFountain->particleTypes().size(), 1u);
    const auto& drop = first.effect().particleTypes().at(fountain->particleTypes().front());
    const auto& presetDrop = preset.effect().particleTypes().at(presetFountain->particleTypes().front());
    EXPECT_EQ(drop.name(), "Drop");
    EXPECT_DOUBLE_EQ(drop.initialSize().at(0.0), presetDrop.initialSize().at(0.0));
    EXPECT_NE(drop.initialSize().at(0.0), 3.0);

    // The reopened effect is the saved one: read back alike, and written alike.
    const emberlume::EffectAsset second = read(resaved);
    EXPECT_EQ(test::textOf(second), test::textOf(first));
    EXPECT_EQ(nlohmann::json::parse(platform::readTextFile(resaved, platform::maxReadFileSize)),
              nlohmann::json::parse(platform::readTextFile(saved, platform::maxReadFileSize)));
}

// The preview once stayed frozen after the first Save as while the editor said it was playing.
// A new project saved through the file dialog keeps its flames moving afterwards.
TEST_F(EditorNewProjectTest, ThePreviewKeepsPlayingAfterTheFirstSaveAs) {
    EditorProgram editor(folder.path());
    editor.start({});
    ASSERT_TRUE(editor.waitForWindow()) << editor.output();
    ASSERT_TRUE(editor.waitForInterface());
    Screen empty = editor.capture();
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        ASSERT_TRUE(editor.key("ctrl+n"));
        opened = editor.waitForChange(empty, 430, 250, 850, 470);
    }
    ASSERT_TRUE(opened) << "no new-project dialog";
    ASSERT_TRUE(editor.clickAndAwait(presetCombo, campfirePreset.x - 60, campfirePreset.y - 8, campfirePreset.x + 60,
                                     campfirePreset.y + 8));
    ASSERT_TRUE(editor.clickAndAwait(campfirePreset, presetCombo.x - 100, presetCombo.y - 8, presetCombo.x + 100,
                                     presetCombo.y + 8));
    ASSERT_TRUE(editor.click(createButton.x, createButton.y));
    ASSERT_TRUE(editor.waitForTitle("Emberlume - untitled", test::slowStart)) << editor.log();
    ASSERT_TRUE(editor.waitForScreen([](const Screen& screen) { return orangePixels(screen) > 50; }))
        << "no flames in the scene";
    // Playing: the flames move from one screenshot to a later one.
    Screen playing = editor.capture();
    ASSERT_TRUE(editor.waitForChange(playing, sceneLeft, sceneTop, sceneRight, sceneBottom)) << "not playing";

    saveAs(editor, folder / "first.emfx");
    ASSERT_TRUE(std::filesystem::exists(folder / "first.emfx"));
    keep(editor, "after-first-save-as");
    // Still playing after the save, and still a while later.
    for (int look = 0; look < 3; ++look) {
        SCOPED_TRACE(look);
        Screen before = editor.capture();
        EXPECT_TRUE(editor.waitForChange(before, sceneLeft, sceneTop, sceneRight, sceneBottom))
            << "the preview froze after Save as\n" << editor.log();
        std::this_thread::sleep_for(500ms);
    }
    expectNoErrorLogged(editor);
}

}
}
