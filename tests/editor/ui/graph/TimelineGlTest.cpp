#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "editor/project/SceneRuntime.h"
#include "editor/settings/SceneSettings.h"
#include "editor/ui/graph/TimelineWindow.h"
#include "engine/engine/ThreadPool.h"
#include "support/ManualClock.h"
#include "tests/editor/ui/graph/GlWidgetFrame.h"
#include "tests/editor/ui/graph/TimelineLayout.h"

namespace lumeditor::ui {
namespace {

using Pixel = std::array<int, 4>;

int brightness(const Pixel& pixel) { return pixel[0] + pixel[1] + pixel[2]; }

// The timeline window filling a 640 x 480 frame, the emitter's row opened, and the preview
// half a second in.
class TimelineGlTest : public ::testing::Test {
protected:
    TimelineGlTest() {
        clock.advance(0.5);
        runtime.advance(1.0 / 60.0);
        window.open();
        window.effectAsset(&asset);
        window.effectEngine(&runtime.effectEngine());
        draw();
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(test::TimelineLayout::tracks()->DC.CursorStartPos.x + 30.0f,
                             test::TimelineLayout::objectRow(1));
        draw();
        io.MouseDown[0] = true;
        draw();
        // Tree nodes open on the release over them.
        io.MouseDown[0] = false;
        draw();
        // Off the window, so nothing is hovered in the picture.
        io.MousePos = ImVec2(-100.0f, -100.0f);
        draw();
    }

    void draw() {
        frame.renderWindows([this] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(640.0f, 480.0f));
            window.display();
        });
    }

    Pixel at(float x, float y) const { return frame.pixel(static_cast<int>(x), static_cast<int>(y)); }
    test::TimelineLayout layout() const { return {window.trackStart(), window.viewStart(), window.zoom(), 10.0}; }

    test::GlWidgetFrame frame;
    emberlume::EffectAsset asset = test::timelineAsset();
    emberlume::test::ManualClock clock;
    project::SceneRuntime runtime{asset, std::make_shared<emberlume::ThreadPool>(1), clock};
    settings::SceneSettings sceneSettings;
    TimelineWindow window{sceneSettings};
};

TEST_F(TimelineGlTest, KeyframesRepeatWithTheLifeAndMarkersLieAtTheirTimes) {
    frame.writePng("timeline");
    test::TimelineLayout view = layout();
    float keyframes = test::TimelineLayout::propertyRowBelow(1);
    float bar = test::TimelineLayout::objectRow(1);
    double now = runtime.effectEngine().runtimeContext().time();
    ASSERT_NEAR(now, 0.5, 0.02);

    // The middle keyframe (0.5 of a 2 s life from 1 s) at 2 s, full strength; its repeats
    // every 2 s up to the 10 s scale, at half strength; nothing between them.
    Pixel original = at(view.rowX(2.0), keyframes);
    EXPECT_GT(brightness(original), 3 * 230);
    struct Row {
        std::string name;
        double time;
    };
    // Keyframes at 1, 2 and 3 s repeat every 2 s: copies on every whole second from 3 s to
    // 10 s, and none at the half seconds between them.
    const std::vector<Row> repeats = {{"4 s", 4.0}, {"5 s", 5.0}, {"8 s", 8.0}, {"10 s", 10.0}};
    int gap = brightness(at(view.rowX(4.5), keyframes));
    for (const auto& row : repeats) {
        SCOPED_TRACE(row.name);
        int repeated = brightness(at(view.rowX(row.time), keyframes));
        EXPECT_GT(repeated, gap + 120);
        EXPECT_LT(repeated, brightness(original));
    }
    EXPECT_EQ(brightness(at(view.rowX(6.5), keyframes)), gap);

    // The lifetime bar from 1 s to 3 s is brighter than the strip before it.
    EXPECT_GT(at(view.rowX(2.0), bar - 5.0f)[2], at(view.rowX(0.75), bar - 5.0f)[2] + 40);

    // The current time as an opaque red line in the ruler (above the marker's label) and
    // in the rows.
    struct Line {
        std::string name;
        float x;
        float y;
    };
    const std::vector<Line> lines = {
        {"ruler", view.rulerX(now), test::TimelineLayout::rulerY() - 1.0f},
        {"lifetime strip", view.rowX(now), bar - 5.0f},
        {"keyframe strip", view.rowX(now), keyframes - 4.0f},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.name);
        Pixel reddest = at(line.x - 1.0f, line.y);
        for (float dx : {0.0f, 1.0f}) {
            Pixel pixel = at(line.x + dx, line.y);
            if (pixel[0] - pixel[1] > reddest[0] - reddest[1]) {
                reddest = pixel;
            }
        }
        // A one-pixel line on a pixel border covers each of the two about half.
        EXPECT_GT(reddest[0] - reddest[1], 100);
        Pixel beside = at(line.x + 6.0f, line.y);
        EXPECT_LT(beside[0] - beside[1], 20);
    }
}

}
}
