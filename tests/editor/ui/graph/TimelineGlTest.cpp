#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/project/SceneRuntime.h"
#include "editor/settings/SceneSettings.h"
#include "editor/ui/graph/TimelineWindow.h"
#include "engine/engine/ThreadPool.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ImGuiGlFrame.h"
#include "tests/editor/ui/graph/TimelineLayout.h"

namespace lumeditor::ui {
namespace {

using Pixel = lumeditor::test::Rgba;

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
        const auto body = [this] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(640.0f, 480.0f));
            window.display();
        };
        // The first frame lays the window out.
        screen.frame(body);
        screen.frame(body);
    }

    Pixel at(float x, float y) const { return screen.at(static_cast<int>(x), static_cast<int>(y)); }
    test::TimelineLayout layout() const { return {window.trackStart(), window.viewStart(), window.zoom(), 10.0}; }

    lumeditor::test::ImGuiGlFrame screen{640, 480, lumeditor::test::ImGuiGlFrame::Gui::plain};
    emberlume::EffectAsset asset = test::timelineAsset();
    emberlume::test::ManualClock clock;
    project::SceneRuntime runtime{asset, std::make_shared<emberlume::ThreadPool>(1), clock};
    settings::SceneSettings sceneSettings;
    TimelineWindow window{sceneSettings};
};

TEST_F(TimelineGlTest, KeyframesRepeatWithTheLifeAndMarkersLieAtTheirTimes) {
    screen.writePng("graphs-frames/timeline.png");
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

// The timeline as the default layout shows it (the middle column's lower fifth) for a preview
// of 5 s, at the editor's default window size and a smaller one: the ruler's tick labels do
// not run into each other, nor into the marker's clock text at the ruler's left end.
TEST(TimelineRulerGlTest, TickLabelsStandApartAndClearOfTheClockText) {
    struct Row {
        const char* name;
        int width;
        int height;
    };
    const Row rows[] = {{"1280 x 720", 1280, 720}, {"960 x 540", 960, 540}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        lumeditor::test::ImGuiGlFrame screen(row.width, row.height, lumeditor::test::ImGuiGlFrame::Gui::plain);
        emberlume::EffectAsset asset = test::timelineAsset();
        asset.previewSettings().duration = 5.0;
        emberlume::test::ManualClock clock;
        project::SceneRuntime runtime{asset, std::make_shared<emberlume::ThreadPool>(1), clock};
        settings::SceneSettings sceneSettings;
        TimelineWindow window{sceneSettings};
        window.open();
        window.effectAsset(&asset);
        window.effectEngine(&runtime.effectEngine());
        const ImVec2 size(0.45f * static_cast<float>(row.width), 0.2f * static_cast<float>(row.height));
        auto draw = [&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(size);
            window.display();
        };
        ImGui::GetIO().MousePos = ImVec2(-100.0f, -100.0f);
        for (int pass = 0; pass < 4; ++pass) {
            screen.frame(draw);
        }
        screen.writePng(std::string("graphs-frames/timeline-ruler-") + std::to_string(row.width) + ".png");

        const float fs = ImGui::GetFontSize();
        const float height = test::TimelineLayout::frameHeight();
        const float top = test::TimelineLayout::rulerY() - 0.5f * height;
        const test::TimelineLayout view{window.trackStart(), window.viewStart(), window.zoom(), 5.0};
        // Rows where only tick labels are drawn: below their top, above the clock text's.
        const int labelTop = static_cast<int>(top + std::floor(0.25f * height)) + 1;
        const int clockTop = static_cast<int>(top + height - (fs - 4.0f));
        ASSERT_LT(labelTop, clockTop);
        const float rulerLeft = view.rulerX(0.0);
        const float rulerRight = view.rulerX(5.0);
        ASSERT_GT(rulerRight - rulerLeft, 4.0f * fs);
        // The background is the ruler's most common colour in those rows.
        std::map<std::array<int, 4>, int> counts;
        for (int y = labelTop; y < clockTop; ++y) {
            for (int x = static_cast<int>(rulerLeft); x < static_cast<int>(rulerRight); ++x) {
                ++counts[screen.at(x, y)];
            }
        }
        const auto background =
            std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
                ->first;
        // Columns holding label ink; the current time's red line and triangle and the marker's
        // line at 0 s are left out.
        auto inked = [&](int x) {
            if (std::abs(static_cast<float>(x) - rulerLeft) <= 0.5f * fs) {
                return false;
            }
            for (int y = labelTop; y < clockTop; ++y) {
                const auto pixel = screen.at(x, y);
                if (std::abs(pixel[0] + pixel[1] + pixel[2] - background[0] - background[1] - background[2]) > 45) {
                    return true;
                }
            }
            return false;
        };
        ImFont* font = ImGui::GetFont();
        auto labelWidth = [&](const char* text) { return font->CalcTextSizeA(fs - 4.0f, FLT_MAX, 0.0f, text).x; };
        const float widest = std::max(labelWidth("0.0s"), labelWidth("5.0s"));
        const float clockRight = rulerLeft + fs / 4.0f + labelWidth("00:00:000");

        // Runs of inked columns, glyphs of one label joined across gaps of up to two pixels.
        std::vector<std::pair<int, int>> runs;
        for (int x = static_cast<int>(rulerLeft); x < static_cast<int>(rulerRight) + static_cast<int>(fs); ++x) {
            if (!inked(x)) {
                continue;
            }
            if (!runs.empty() && x - runs.back().second <= 3) {
                runs.back().second = x;
            } else {
                runs.emplace_back(x, x);
            }
        }
        ASSERT_GE(runs.size(), 2u) << "the ruler shows at least two labels";
        for (const auto& [first, last] : runs) {
            SCOPED_TRACE("label ink from x " + std::to_string(first) + " to " + std::to_string(last));
            EXPECT_LE(static_cast<float>(last - first + 1), widest + 2.0f) << "labels run into each other";
            EXPECT_GT(static_cast<float>(first), clockRight) << "a label runs into the clock text";
        }
    }
}

}
}
