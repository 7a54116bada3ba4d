#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <glm/glm.hpp>

#include "editor/assets/EffectAssetImport.h"
#include "editor/assets/EffectFileIo.h"
#include "engine/common/Curve.h"
#include "tests/support/EditorProgram.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor {
namespace {

using namespace std::chrono_literals;
using test::Box;
using test::EditorProgram;
using test::Point;
using test::Screen;

// The dark theme at scale 1 in the editor's first window (1280 x 720): the window background,
// and the frame background (black at 54 % over it) that the keyframe graph's plot is filled with.
constexpr std::uint32_t windowBackground = 0x1A1A1A;
constexpr std::uint32_t frameBackground = 0x131313;

// The default three-column layout of that window: the right column takes 0.4 of the width, so
// the boundary between the middle and the right column lies at 0.6 * 1280.
constexpr int columnBoundary = 768;

// The rectangle of `area` in which `after` differs from `before`.
Box changedBox(const Screen& before, const Screen& after, const Box& area) {
    Box box{area.right, area.bottom, area.left - 1, area.top - 1};
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (before.rgb(x, y) != after.rgb(x, y)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        }
    }
    return box;
}

// The keyframe graph's plot, found along the column `probeX` of the keyframe editor: its
// bottom is the lowest row of the frame background, its top the row under the window
// background that parts it from the keyframe strip above; left and right likewise along the
// middle row. Grid lines and the curve cross the plot in other colours, never in the window's.
Box plotBox(const Screen& screen, int probeX) {
    Box plot;
    int y = screen.height - 1;
    while (y > 0 && screen.rgb(probeX, y) != frameBackground) {
        --y;
    }
    plot.bottom = y;
    while (y > 0 && screen.rgb(probeX, y - 1) != windowBackground) {
        --y;
    }
    plot.top = y;
    const int middle = (plot.top + plot.bottom) / 2;
    int x = probeX;
    while (x > 0 && screen.rgb(x - 1, middle) != windowBackground) {
        --x;
    }
    plot.left = x;
    x = probeX;
    while (x + 1 < screen.width && screen.rgb(x + 1, middle) != windowBackground) {
        ++x;
    }
    plot.right = x;
    return plot;
}

// The share of the plot's columns in which the graph is drawn (light pixels: the theme's text
// colour, anti-aliased over at most two rows, so at least half of it in one) within a few
// pixels of where `value` (0 at the bottom, 360 at the top) puts it. Grid lines stay darker.
double curveMatch(const Screen& screen, const Box& plot, const std::function<double(double)>& value) {
    auto light = [&](int x, int y) {
        const std::uint32_t c = screen.rgb(x, y);
        return ((c >> 16) & 0xFF) > 100 && ((c >> 8) & 0xFF) > 100 && (c & 0xFF) > 100;
    };
    int columns = 0;
    int matching = 0;
    const double height = plot.bottom - plot.top;
    for (int x = plot.left + 3; x < plot.right - 3; ++x) {
        const double position = static_cast<double>(x - plot.left) / (plot.right - plot.left);
        const int expected = static_cast<int>(std::lround(plot.bottom - value(position) / 360.0 * height));
        ++columns;
        for (int y = std::max(plot.top, expected - 4); y <= std::min(plot.bottom, expected + 4); ++y) {
            if (light(x, y)) {
                ++matching;
                break;
            }
        }
    }
    return columns == 0 ? 0.0 : static_cast<double>(matching) / columns;
}

// Pixels of the code editor's error marker (a red band over a line) inside `area`.
int errorMarkerPixels(const Screen& screen, const Box& area) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const std::uint32_t c = screen.rgb(x, y);
            const int r = static_cast<int>((c >> 16) & 0xFF);
            const int g = static_cast<int>((c >> 8) & 0xFF);
            const int b = static_cast<int>(c & 0xFF);
            count += r > 90 && r > g + 50 && r > b + 50 ? 1 : 0;
        }
    }
    return count;
}

// The keyframes the script editor makes from `value`: its default count of 20 steps, at i / 20
// for i = 0 to 20, the last at 1.
emberlume::Curve<glm::dvec3> scriptedCurve(const std::function<double(double)>& value) {
    emberlume::Curve<glm::dvec3> curve;
    for (int i = 0; i <= 20; ++i) {
        const double t = i / 20.0;
        curve.addPoint(t, glm::dvec3(value(t), 0.0, 0.0));
    }
    return curve;
}

// The curve as the keyframe graph draws it: straight between keyframes, level after the last.
std::function<double(double)> drawnCurve(const emberlume::Curve<glm::dvec3>& curve) {
    return [points = curve.points()](double position) {
        if (position >= points.back().position) {
            return points.back().value.x;
        }
        for (std::size_t k = 1; k < points.size(); ++k) {
            if (position <= points[k].position) {
                const double share =
                    (position - points[k - 1].position) / (points[k].position - points[k - 1].position);
                return points[k - 1].value.x + share * (points[k].value.x - points[k - 1].value.x);
            }
        }
        return points.back().value.x;
    };
}

class EditorScriptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::loadEffectCatalogues(); }

    EditorScriptTest() {
        test::copyEditorInto(folder.path());
        std::filesystem::copy_file(std::filesystem::path(EMBERLUME_TEST_DATA_DIR) / "valid" / "scene_all_nodes.emfx",
                                   effectFile);
    }

    void step(EditorProgram& editor, const std::string& name) {
        editor.savePng(std::filesystem::path("editor-frames") / ("script-" + name + ".png"));
    }

    // A short press, pressed again until the code editor shows it: the interface reads the keys
    // held at the start of a frame, so a press that falls inside one slow frame is lost. A press
    // that spans a few frames may repeat: for Return that is a blank line more, which a Lua
    // script reads the same.
    static bool pressUntilShown(EditorProgram& editor, const std::string& key, const Box& area) {
        Screen before = editor.capture();
        for (int attempt = 0; attempt < 5; ++attempt) {
            editor.pointAt(640, 360);
            bool pressed = emberlume::test::runProcess({"xdotool", "keydown", key}).exitCode == 0;
            std::this_thread::sleep_for(150ms);
            bool released = emberlume::test::runProcess({"xdotool", "keyup", key}).exitCode == 0;
            if (!pressed || !released) {
                return false;
            }
            auto deadline = std::chrono::steady_clock::now() + 5s;
            while (std::chrono::steady_clock::now() < deadline) {
                if (editor.capture().differsIn(before, area.left, area.top, area.right, area.bottom)) {
                    return true;
                }
                std::this_thread::sleep_for(200ms);
            }
        }
        return false;
    }

    // A drag with the left button, in steps so that every frame sees the pointer move.
    static void drag(EditorProgram& editor, Point from, Point to) {
        editor.pointAt(from.x, from.y);
        std::this_thread::sleep_for(500ms);
        emberlume::test::runProcess({"xdotool", "mousedown", "1"});
        std::this_thread::sleep_for(500ms);
        constexpr int steps = 8;
        for (int i = 1; i <= steps; ++i) {
            editor.pointAt(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
            std::this_thread::sleep_for(250ms);
        }
        std::this_thread::sleep_for(500ms);
        emberlume::test::runProcess({"xdotool", "mouseup", "1"});
    }

    // Replaces the script with `lines`, typed one by one: the text goes through the character
    // queue, the line breaks as key presses. The code editor indents a line after one that
    // opens a block and keeps the indentation of the line before; Lua reads either the same.
    static void typeScript(EditorProgram& editor, const Box& code, const std::vector<std::string>& lines) {
        ASSERT_TRUE(editor.click((code.left + code.right) / 2, code.bottom - 12));
        ASSERT_TRUE(editor.key("ctrl+a"));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                ASSERT_TRUE(pressUntilShown(editor, "Return", code));
            }
            Screen before = editor.capture();
            ASSERT_TRUE(editor.type(lines[i]));
            ASSERT_TRUE(editor.waitForChange(before, code.left, code.top, code.right, code.bottom));
        }
        // The last characters may still wait in the queue for the next frame.
        std::this_thread::sleep_for(1s);
    }

    emberlume::test::ScratchFolder folder{"editor-script"};
    std::filesystem::path effectFile = folder / "sparks.emfx";
};

TEST_F(EditorScriptTest, ScriptedKeyframesShowInTheGraphAndAreSavedAndAFailingScriptChangesNothing) {
    EditorProgram editor(folder.path());
    editor.start({});
    ASSERT_TRUE(editor.waitForWindow()) << editor.output();
    ASSERT_TRUE(editor.waitForInterface());

    ASSERT_TRUE(editor.key("ctrl+o"));
    ASSERT_TRUE(editor.type(effectFile.string()));
    ASSERT_TRUE(editor.key("Return"));
    ASSERT_TRUE(editor.waitForTitle("Emberlume - sparks.emfx")) << editor.title() << "\n" << editor.log();
    // Paused, so that only the steps below change the window.
    ASSERT_TRUE(editor.key("space"));
    step(editor, "1-opened");
    Screen shot = editor.capture();
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 720);

    // The keyframe editor's tool bar is wider than the right column of the first window: its
    // menu button lies beyond the edge. The column boundary is dragged 300 pixels to the left.
    drag(editor, {columnBoundary, 300}, {columnBoundary - 300, 300});
    const int rightColumn = columnBoundary - 300;
    ASSERT_TRUE(editor.waitForChange(shot, rightColumn, 60, rightColumn + 40, 440));
    step(editor, "2-wider");

    // The Root node, first row of the object browser, under its filter field; its page lists
    // lifetime, start trigger, stop trigger, position, scale and rotation, one row each, 35
    // pixels apart from y = 104, names 90 pixels into the column.
    const Box keyframeArea{rightColumn + 4, 545, 1280, 720};
    shot = editor.capture();
    ASSERT_TRUE(editor.click(60, 130));
    ASSERT_TRUE(editor.click(rightColumn + 120, 104 + 5 * 35));
    ASSERT_TRUE(editor.waitForChange(shot, keyframeArea.left, keyframeArea.top, keyframeArea.right, keyframeArea.bottom));
    std::this_thread::sleep_for(1s);
    step(editor, "3-rotation-selected");
    const Screen selected = editor.capture();
    const Box plot = plotBox(selected, rightColumn + 230);
    ASSERT_GT(plot.right - plot.left, 600) << plot.left << " - " << plot.right;
    ASSERT_GT(plot.bottom - plot.top, 100) << plot.top << " - " << plot.bottom;

    // The menu button stands 2.5 font sizes (of 16 pixels) before the window's right edge, in the
    // tool bar row under the lower right leaf's tab strip; the menu opens under it and its last
    // item opens the script editor.
    ASSERT_TRUE(editor.click(1246, 505));
    ASSERT_TRUE(editor.waitForChange(selected, 1000, 512, 1280, 720));
    std::this_thread::sleep_for(500ms);
    step(editor, "4-menu");
    const Screen menu = editor.capture();
    const Box popup = changedBox(selected, menu, {1000, 512, 1280, 720});
    ASSERT_FALSE(popup.empty());
    ASSERT_TRUE(editor.click(popup.left + 90, popup.bottom - 14));
    // A window without saved settings opens at the top left, over the scene and the browser.
    ASSERT_TRUE(editor.waitForChange(menu, 0, 55, rightColumn - 4, 440));
    std::this_thread::sleep_for(1s);
    step(editor, "5-script-editor");
    const Screen opened = editor.capture();
    const Box window = changedBox(menu, opened, {0, 55, rightColumn - 4, 440});
    ASSERT_GT(window.right - window.left, 300) << window.left << " - " << window.right;
    ASSERT_GT(window.bottom - window.top, 90) << window.top << " - " << window.bottom;
    // Under the title bar: the tool bar, Apply first; below it the code.
    const Point apply{window.left + 45, window.top + 46};
    const Box code{window.left + 50, window.top + 62, window.right - 30, window.bottom - 4};

    const auto ease = [](double t) { return 360.0 * t * t; };
    const emberlume::Curve<glm::dvec3> expected = scriptedCurve(ease);
    const double matchBefore = curveMatch(opened, plot, drawnCurve(expected));
    EXPECT_LT(matchBefore, 0.3);

    typeScript(editor, code, {"local function ease(x)", "return 360 * x * x", "end", "return ease(t), 0, 0"});
    step(editor, "6-typed");
    Screen typed = editor.capture();
    ASSERT_TRUE(editor.click(apply.x, apply.y));
    ASSERT_TRUE(editor.waitForTitle("Emberlume - sparks.emfx *")) << editor.title();
    const bool drawn = editor.waitForScreen(
        [&](const Screen& now) { return curveMatch(now, plot, drawnCurve(expected)) > 0.9; }, 30s);
    step(editor, "7-applied");
    ASSERT_TRUE(drawn) << "the graph shows " << curveMatch(editor.capture(), plot, drawnCurve(expected))
                       << " of the scripted curve in the plot " << plot.left << ", " << plot.top << " - "
                       << plot.right << ", " << plot.bottom;
    EXPECT_TRUE(editor.capture().differsIn(typed, plot.left, plot.top, plot.right, plot.bottom));
    EXPECT_EQ(errorMarkerPixels(editor.capture(), code), 0);

    ASSERT_TRUE(editor.key("ctrl+s"));
    ASSERT_TRUE(editor.waitForTitle("Emberlume - sparks.emfx")) << editor.title() << "\n" << editor.log();
    step(editor, "8-saved");
    {
        std::vector<std::string> warnings;
        emberlume::EffectAsset saved = assets::loadEffectAsset(effectFile, warnings);
        const auto& points = saved.effect().sceneGraph().at(0).rotation().keyframes().points();
        ASSERT_EQ(points.size(), 21u);
        EXPECT_EQ(points, expected.points());
    }
    const std::string savedText = assets::readEffectFileText(effectFile);

    // A script that fails on its last line: marked there, the message shows under the pointer,
    // and neither the project nor the graph changes.
    typeScript(editor, code, {"local a = t * 2", "return a + nil, 0, 0"});
    step(editor, "9-failing-typed");
    typed = editor.capture();
    ASSERT_TRUE(editor.click(apply.x, apply.y));
    ASSERT_TRUE(editor.waitForScreen([&](const Screen& now) { return errorMarkerPixels(now, code) > 200; }, 30s))
        << "no error marker";
    step(editor, "10-failed");
    const Screen failed = editor.capture();
    // The marked line is the lowest line with red in it: the code scrolls to the cursor there.
    int markedRow = -1;
    for (int y = code.top; y < code.bottom; ++y) {
        if (errorMarkerPixels(failed, {code.left, y, code.right, y + 1}) > 100) {
            markedRow = y;
        }
    }
    ASSERT_GE(markedRow, 0);
    editor.pointAt((code.left + code.right) / 2, markedRow - 4);
    ASSERT_TRUE(editor.waitForChange(failed, code.left, markedRow, std::min(code.right + 200, 1280),
                                     std::min(markedRow + 60, 720)))
        << "no message under the pointer";
    std::this_thread::sleep_for(500ms);
    step(editor, "11-message");
    EXPECT_EQ(editor.title(), "Emberlume - sparks.emfx");
    const Screen after = editor.capture();
    EXPECT_GT(curveMatch(after, plot, drawnCurve(expected)), 0.9);
    EXPECT_FALSE(after.differsIn(typed, keyframeArea.left, keyframeArea.top, keyframeArea.right, keyframeArea.bottom))
        << "the keyframe editor changed";
    EXPECT_EQ(assets::readEffectFileText(effectFile), savedText);

    std::vector<std::string> lines = test::logLines(editor.log());
    EXPECT_EQ(test::indexOf(lines, "[error]"), lines.size()) << editor.log();
}

}
}
