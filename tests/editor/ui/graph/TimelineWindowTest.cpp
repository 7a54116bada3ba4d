#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "editor/events/EventChannel.h"
#include "editor/events/EventHandlerQueue.h"
#include "editor/events/NodeEvents.h"
#include "editor/events/PropertyNotificationEvents.h"
#include "editor/ui/Icons.h"
#include "editor/ui/graph/TimelineWindow.h"
#include "tests/support/EditorDriver.h"
#include "tests/editor/ui/graph/TimelineLayout.h"

namespace lumeditor::ui {
namespace {

using emberlume::Curve;
using emberlume::CurveInterpolation;

using test::emitterId;
using test::timelineAsset;

// The timeline window at the origin, 900 x 400, over a real project, and where its strips lie.
class TimelineFixture {
public:
    explicit TimelineFixture(const emberlume::EffectAsset& asset = timelineAsset()) : driver(asset) {
        driver.show(window, ImVec2(900.0f, 400.0f));
    }

    static ImGuiWindow* tracks() { return test::TimelineLayout::tracks(); }
    static float objectRow(int row) { return test::TimelineLayout::objectRow(row); }
    static float propertyRowBelow(int row) { return test::TimelineLayout::propertyRowBelow(row); }
    float rowX(double time) const { return layout().rowX(time); }
    float rulerX(double time) const { return layout().rulerX(time); }
    float rulerY() const { return test::TimelineLayout::rulerY(); }
    test::TimelineLayout layout() const { return {window.trackStart(), window.viewStart(), window.zoom(), 10.0}; }

    // Opens the object row by a click on its label.
    void openRow(int row) { driver.click(ImVec2(tracks()->DC.CursorStartPos.x + 30.0f, objectRow(row))); }

    const emberlume::Node& emitter() { return driver.asset().effect().sceneGraph().at(emitterId); }

    test::EditorDriver driver;
    TimelineWindow window{driver.userSettings.sceneSettings};
    test::EventRecorder<NodeLifetimeEvent> lifetimes;
    test::EventRecorder<KeyframesUpdatedEvent> keyframes;

};

class TimelineWindowTest : public ::testing::Test {};

TEST(TimelineSnapTest, ValuesSnapWithinAQuarterStepInsideTheRange) {
    struct Row {
        std::string name;
        double value;
        double step;
        double max;
        double expected;
    };
    const std::vector<Row> rows = {
        {"up to the maximum", 0.98, 0.1, 1.0, 1.0},
        {"not past the maximum", 0.98, 0.1, 0.95, 0.98},
        {"down to a grid line", 0.12, 0.1, 10.0, 0.1},
        {"between windows", 0.93, 0.1, 10.0, 0.93},
        {"step below a thousandth", 0.12345, 0.0009, 10.0, 0.12345},
        {"never below 0", -0.02, 0.1, 10.0, 0.0},
        {"negative far from 0", -0.5, 0.1, 10.0, -0.5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(TimelineWindow::snap(row.value, row.step, row.max), row.expected, 1e-12);
    }
}

// The ruler's step is a tenth of the preview duration, divided by 1, 2, 4 or 8 as the view is
// zoomed: in exact arithmetic the ticks at k x step end with one at the duration itself, after
// 10, 20, 40 or 80 ticks. Every duration from 0.1 s to 100 s in tenths, at every zoom.
TEST(TimelineRulerTest, TheTicksEndWithOneAtTheDuration) {
    std::vector<std::string> missing;
    int checked = 0;
    for (int tenths = 1; tenths <= 1000; ++tenths) {
        const double duration = tenths / 10.0;
        for (const int divisor : {1, 2, 4, 8}) {
            double step = duration * 0.1;
            step /= divisor;
            ++checked;
            const long long ticks = TimelineWindow::rulerTickCount(duration, step);
            if (ticks != 10 * divisor) {
                missing.push_back(std::to_string(duration) + " s at zoom " + std::to_string(divisor) + ": " +
                                 std::to_string(ticks));
            }
        }
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << checked << " rulers, e.g. " << missing.front();
}

TEST(TimelineRulerTest, TickCountsOfShortRulersAndOfUnusableSteps) {
    struct Row {
        std::string name;
        double end;
        double step;
        long long ticks;
    };
    const std::vector<Row> rows = {
        {"0.6 s", 0.6, 0.6 * 0.1, 10},
        {"1.2 s", 1.2, 1.2 * 0.1, 10},
        {"2.4 s", 2.4, 2.4 * 0.1, 10},
        {"3.2 s", 3.2, 3.2 * 0.1, 10},
        {"7.0 s", 7.0, 7.0 * 0.1, 10},
        {"1.0 s at zoom 2", 1.0, 1.0 * 0.1 / 2.0, 20},
        {"an end between ticks", 1.05, 0.1, 10},
        {"just short of a tick", 0.999, 0.1, 9},
        {"no step", 1.0, 0.0, 0},
        {"negative step", 1.0, -0.1, 0},
        {"step is no number", 1.0, std::numeric_limits<double>::quiet_NaN(), 0},
        {"end is no number", std::numeric_limits<double>::quiet_NaN(), 0.1, 0},
        {"end before the first tick", 0.05, 0.1, 0},
        {"more ticks than drawn", 1.0e9, 0.1, TimelineWindow::maxRulerTicks},
        {"infinite end", std::numeric_limits<double>::infinity(), 0.1, TimelineWindow::maxRulerTicks},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TimelineWindow::rulerTickCount(row.end, row.step), row.ticks);
    }
}

TEST_F(TimelineWindowTest, LifetimeDragsMoveEdgesAndBarsAsOneUndoEntry) {
    struct Row {
        std::string name;
        bool snapping;
        double grab;
        std::vector<double> through;
        double start;
        double duration;
    };
    // The emitter lives from 1 s to 3 s.
    const std::vector<Row> rows = {
        {"right edge, snapped duration", true, 3.0, {3.5, 4.23}, 1.0, 3.2},
        {"right edge past the start leaves 0.1 s", true, 3.0, {2.0, 0.5}, 1.0, 0.1},
        {"left edge", true, 1.0, {1.5, 1.98}, 2.0, 1.0},
        {"left edge past the end leaves 0.1 s and moves on", false, 1.0, {2.0, 4.0}, 4.0, 0.1},
        {"whole bar keeps the grab offset", false, 2.0, {3.0, 3.5}, 2.5, 2.0},
        {"whole bar not before 0", false, 2.0, {1.0, 0.0}, 0.0, 2.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TimelineFixture timeline;
        if (!row.snapping) {
            // The magnet toggle is the last control before the ruler.
            float magnetX = timeline.window.trackStart() - ImGui::GetStyle().ItemSpacing.x - 8.0f;
            timeline.driver.click(ImVec2(magnetX, timeline.rulerY()));
        }
        float y = TimelineFixture::objectRow(1);
        timeline.driver.press(ImVec2(timeline.rowX(row.grab), y));
        for (double time : row.through) {
            timeline.driver.moveTo(ImVec2(timeline.rowX(time), y));
        }
        timeline.driver.release();
        timeline.driver.frame();

        ASSERT_TRUE(timeline.driver.errors.empty()) << timeline.driver.errors.front().message;
        // A pixel is 10 s / 850 wide or so: allow a little more than one.
        EXPECT_NEAR(timeline.emitter().start(), row.start, 0.015);
        EXPECT_NEAR(timeline.emitter().duration(), row.duration, 0.015);
        EXPECT_TRUE(timeline.emitter().repeat());
        // One event per drag frame, each with the node's repeat flag, merged into one entry.
        EXPECT_EQ(timeline.lifetimes.events.size(), row.through.size());
        for (const auto& event : timeline.lifetimes.events) {
            EXPECT_TRUE(event.repeat);
        }
        EXPECT_EQ(timeline.driver.undoNames().size(), 1u);
        timeline.driver.project().undo();
        EXPECT_EQ(timeline.emitter().start(), 1.0);
        EXPECT_EQ(timeline.emitter().duration(), 2.0);
    }
}

// Thirty groups, each living from 1 s to 3 s: more rows than the window shows.
emberlume::EffectAsset manyNodes() {
    emberlume::EffectAsset asset;
    for (int i = 0; i < 30; ++i) {
        auto& group = asset.effect().sceneGraph().add<emberlume::GroupNode>(emberlume::id_t());
        group.name("Group " + std::to_string(i));
        group.start(1.0);
        group.duration(2.0);
    }
    asset.previewSettings().duration = 10.0;
    return asset;
}

TEST_F(TimelineWindowTest, ALifetimeDragWhoseStripMissesTheReleaseEndsWithTheButton) {
    // The first group's end is taken and dragged; the release comes where its strip does not
    // see it. The next press on the last group's bar must move that bar, not continue the old
    // drag on it.
    struct Row {
        std::string name;
        std::function<void(TimelineFixture&)> beforeTheRelease;
    };
    const std::vector<Row> rows = {
        {"released outside every strip",
         [](TimelineFixture& t) { t.driver.moveTo(ImVec2(t.rowX(4.0), TimelineFixture::objectRow(0) - 300.0f)); }},
        {"the strip scrolled away by the wheel",
         [](TimelineFixture& t) {
             for (int i = 0; i < 10; ++i) {
                 t.driver.wheel(ImVec2(t.rowX(4.0), TimelineFixture::objectRow(5)), -5.0f);
             }
             ASSERT_GT(TimelineFixture::tracks()->Scroll.y, 3.0f * TimelineFixture::objectRow(1));
         }},
        {"the node removed",
         [](TimelineFixture& t) {
             t.driver.project().modifyEffect("action_remove", "", {}, [](emberlume::Effect& effect) {
                 effect.sceneGraph().remove(emberlume::id_t(0));
             });
             t.driver.frame();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TimelineFixture timeline(manyNodes());
        float y = TimelineFixture::objectRow(0);
        timeline.driver.press(ImVec2(timeline.rowX(3.0), y));
        timeline.driver.moveTo(ImVec2(timeline.rowX(3.5), y));
        timeline.driver.moveTo(ImVec2(timeline.rowX(4.0), y));
        row.beforeTheRelease(timeline);
        timeline.driver.release();
        timeline.driver.frame();

        // The last group's row, wherever the list now stands.
        auto graph = [&timeline]() -> const emberlume::SceneGraph& {
            return timeline.driver.asset().effect().sceneGraph();
        };
        const std::size_t count = graph().count();
        const emberlume::id_t last = graph().atIndex(static_cast<std::uint32_t>(count - 1)).id();
        ImGuiWindow* tracks = TimelineFixture::tracks();
        ImGui::SetScrollY(tracks, tracks->ScrollMax.y);
        timeline.driver.frame();
        timeline.driver.frame();
        float lastY = TimelineFixture::objectRow(static_cast<int>(count) - 1);
        ASSERT_LT(lastY, tracks->InnerRect.Max.y);
        timeline.lifetimes.events.clear();
        timeline.driver.press(ImVec2(timeline.rowX(2.0), lastY));
        timeline.driver.moveTo(ImVec2(timeline.rowX(2.5), lastY));
        timeline.driver.moveTo(ImVec2(timeline.rowX(2.5), lastY));
        timeline.driver.release();
        timeline.driver.frame();
        EXPECT_NEAR(graph().at(last).start(), 1.5, 0.015) << "the bar moved";
        EXPECT_NEAR(graph().at(last).duration(), 2.0, 1e-9);
        for (const auto& event : timeline.lifetimes.events) {
            EXPECT_EQ(event.nodeId, last);
        }
    }
}

TEST_F(TimelineWindowTest, AKeyframeDraggedPastTheEndOfTheLifeIsPinnedAndLetGo) {
    TimelineFixture timeline;
    timeline.openRow(1);
    float y = TimelineFixture::propertyRowBelow(1);
    // The middle keyframe lies at 1 s + 0.5 x 2 s.
    timeline.driver.press(ImVec2(timeline.rowX(2.0), y));
    timeline.driver.moveTo(ImVec2(timeline.rowX(2.4), y));
    ASSERT_EQ(timeline.keyframes.events.size(), 1u);
    timeline.driver.moveTo(ImVec2(timeline.rowX(5.0), y));
    timeline.driver.moveTo(ImVec2(timeline.rowX(2.2), y));
    timeline.driver.release();
    timeline.driver.frame();

    // The first move took the keyframe to 0.7; the next pinned it at 1 and let it go, so the
    // move back changed nothing.
    ASSERT_EQ(timeline.keyframes.events.size(), 2u);
    const auto& pinned = std::get<Curve<glm::dvec3>>(timeline.keyframes.events.back().curve);
    ASSERT_EQ(pinned.points().size(), 3u);
    EXPECT_EQ(pinned.points()[1].position, 1.0);
    EXPECT_EQ(pinned.points()[1].value, glm::dvec3(1.0, 0.0, 0.0));
    EXPECT_TRUE(timeline.keyframes.events.back().refreshProperty);
    EXPECT_EQ(timeline.keyframes.events.back().propertyId, property::EffectPropertyId::nodePosition);
    // It keeps its place before the keyframe that was at 1 already.
    const auto& stored = timeline.emitter().position().keyframes();
    EXPECT_EQ(stored.points()[1].position, 1.0);
    EXPECT_EQ(stored.points()[1].value, glm::dvec3(1.0, 0.0, 0.0));
    EXPECT_EQ(stored.points()[2].value, glm::dvec3(0.0));
    EXPECT_EQ(timeline.driver.undoNames().size(), 1u);
}

TEST_F(TimelineWindowTest, AKeyframeDraggedWithSnappingLandsOnTenthsOfASecond) {
    TimelineFixture timeline;
    timeline.openRow(1);
    float y = TimelineFixture::propertyRowBelow(1);
    timeline.driver.drag(ImVec2(timeline.rowX(2.0), y), {ImVec2(timeline.rowX(2.3), y), ImVec2(timeline.rowX(2.41), y)});
    timeline.driver.frame();
    // 2.4 s is 0.7 of the life from 1 s over 2 s.
    EXPECT_NEAR(timeline.emitter().position().keyframes().points()[1].position, 0.7, 1e-9);
    EXPECT_NEAR(timeline.window.markerTime(), 2.4, 1e-9);
}

TEST_F(TimelineWindowTest, PlaybackControlsReachTheSceneController) {
    TimelineFixture timeline;
    const ImGuiStyle& style = ImGui::GetStyle();
    float top = timeline.rulerY();
    float x = TimelineFixture::tracks()->ParentWindow->DC.CursorStartPos.x + ImGui::CalcTextSize("00:00:000").x +
              style.ItemSpacing.x;
    float restartWidth = ImGui::CalcTextSize(icons::skipBackward).x + 2.0f * style.FramePadding.x;
    float playX = x + restartWidth + style.ItemInnerSpacing.x + 4.0f;

    timeline.driver.click(ImVec2(playX, top));
    timeline.driver.frame();
    EXPECT_TRUE(timeline.driver.userSettings.sceneSettings.playing);
    for (int i = 0; i < 30; ++i) {
        timeline.driver.frame();
    }
    EXPECT_GT(timeline.driver.engine().runtimeContext().time(), 0.25);

    timeline.driver.click(ImVec2(playX, top));
    timeline.driver.frame();
    EXPECT_FALSE(timeline.driver.userSettings.sceneSettings.playing);

    timeline.driver.click(ImVec2(x + 4.0f, top));
    timeline.driver.frame();
    EXPECT_EQ(timeline.driver.engine().runtimeContext().time(), 0.0);

    // The duration field follows the play button; a drag upward of the value is one entry.
    float durationX = playX - 4.0f + restartWidth + style.ItemInnerSpacing.x + 10.0f;
    timeline.driver.drag(ImVec2(durationX, top), {ImVec2(durationX + 20.0f, top), ImVec2(durationX + 60.0f, top)});
    timeline.driver.frame();
    EXPECT_GT(timeline.driver.asset().previewSettings().duration, 10.0);
    EXPECT_EQ(timeline.driver.undoNames(),
              std::vector<std::string>{"action_setplaybackduration (label_rendersettings)"});
}

TEST_F(TimelineWindowTest, WheelZoomKeepsThePointerTimeAndStaysWithinItsLimits) {
    TimelineFixture timeline;
    float y = timeline.rulerY();
    float x = timeline.rulerX(5.0);
    timeline.driver.wheel(ImVec2(x, y), 1.0f);
    EXPECT_NEAR(timeline.window.zoom(), 1.0 / 0.9, 1e-9);
    // The time under the pointer stays there.
    EXPECT_NEAR(timeline.rulerX(5.0), x, 0.01);

    for (int i = 0; i < 60; ++i) {
        timeline.driver.wheel(ImVec2(x, y), 1.0f);
        ASSERT_LT(timeline.window.zoom(), TimelineWindow::maxZoom + 1e-9);
    }
    EXPECT_GT(timeline.window.zoom(), 9.0);

    for (int i = 0; i < 60; ++i) {
        timeline.driver.wheel(ImVec2(x, y), -1.0f);
        ASSERT_GE(timeline.window.zoom(), TimelineWindow::minZoom);
        ASSERT_GE(timeline.window.viewStart(), 0.0);
    }
}

// Over the ruler's left margin the pointer lies before the view start: the zoom formula
// would then run away past its maximum.
TEST_F(TimelineWindowTest, WheelZoomOverTheLeftMarginStaysWithinItsLimits) {
    struct Row {
        std::string name;
        float lines;
    };
    const std::vector<Row> rows = {{"in", 1.0f}, {"out", -1.0f}, {"far in", 30.0f}, {"far out", -30.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TimelineFixture timeline;
        timeline.driver.wheel(ImVec2(timeline.rulerX(5.0), timeline.rulerY()), 3.0f);
        for (int i = 0; i < 20; ++i) {
            timeline.driver.wheel(ImVec2(timeline.window.trackStart() + 1.0f, timeline.rulerY()), row.lines);
            ASSERT_GE(timeline.window.zoom(), TimelineWindow::minZoom);
            ASSERT_LE(timeline.window.zoom(), TimelineWindow::maxZoom);
            ASSERT_GE(timeline.window.viewStart(), 0.0);
            ASSERT_TRUE(std::isfinite(timeline.window.viewStart()));
        }
    }
}

// Lives that repeat without end or divide by zero when they come from a file.
TEST_F(TimelineWindowTest, ALifeOfZeroOrNoNumberIsDrawnWithoutRepeatsAndNotDragged) {
    struct Row {
        std::string name;
        double start;
        double duration;
        bool dragged;
    };
    const std::vector<Row> rows = {
        {"zero", 1.0, 0.0, false},
        // A tiny life can be divided by: its keyframes are pinned at the end and let go.
        {"tiny", 1.0, 1e-300, true},
        {"not a number", 1.0, std::numeric_limits<double>::quiet_NaN(), false},
        {"negative", 1.0, -2.0, false},
        {"start not a number", std::numeric_limits<double>::quiet_NaN(), 2.0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TimelineFixture timeline(timelineAsset(row.start, row.duration));
        timeline.openRow(1);
        float y = TimelineFixture::propertyRowBelow(1);
        ASSERT_NO_THROW(timeline.driver.drag(ImVec2(timeline.rowX(1.0), y),
                                             {ImVec2(timeline.rowX(1.5), y), ImVec2(timeline.rowX(2.0), y)}));
        EXPECT_EQ(!timeline.keyframes.events.empty(), row.dragged);
        for (const auto& event : timeline.keyframes.events) {
            for (const auto& point : std::get<Curve<glm::dvec3>>(event.curve).points()) {
                EXPECT_GE(point.position, 0.0);
                EXPECT_LE(point.position, 1.0);
            }
        }
    }
}

// Particle types run over their particles' life: keyframes at position p lie at p seconds,
// and only properties with two keyframes or more have a row.
TEST_F(TimelineWindowTest, AParticleTypesKeyframesLieOnTheFirstSecond) {
    emberlume::EffectAsset asset = timelineAsset();
    auto& type = *asset.effect().particleTypes().begin();
    ASSERT_LT(type.count().keyframes().points().size(), 2u);
    emberlume::AnimatedProperty<double> lifespan;
    lifespan.keyframes(Curve<double>({{0.5, 2.0}, {0.9, 4.0}}, {}, CurveInterpolation::linear));
    type.lifespan() = lifespan;
    TimelineFixture timeline(asset);
    // Rows: the group, the emitter, then the particle type.
    timeline.openRow(2);
    float y = TimelineFixture::propertyRowBelow(2);
    timeline.driver.drag(ImVec2(timeline.rowX(0.5), y), {ImVec2(timeline.rowX(0.6), y), ImVec2(timeline.rowX(0.7), y)});
    timeline.driver.frame();
    ASSERT_FALSE(timeline.keyframes.events.empty());
    EXPECT_EQ(timeline.keyframes.events.back().propertyId, property::EffectPropertyId::particleLifespan);
    const auto& stored = timeline.driver.asset().effect().particleTypes().begin()->lifespan().keyframes();
    EXPECT_NEAR(stored.points()[0].position, 0.7, 1e-9);
    EXPECT_EQ(stored.points()[0].value, 2.0);
    EXPECT_EQ(timeline.driver.undoNames().size(), 1u);
}

}
}
