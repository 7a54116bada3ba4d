/*
 * Plays mouse input into displayKeyframeTimeline and checks what it leaves in the curve, the
 * cursor and the selection, and what it returns. A test fills a StripFixture, turns curve
 * positions into pixels with at(), then presses, moves or releases through the harness, whose
 * callback draws the timeline and records the result. State carries over between frames only
 * through the fixture, so a drag works on the selection that its press made.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "editor/ui/graph/KeyframeTimeline.h"
#include "tests/support/MouseHarness.h"

namespace lumeditor::ui {
namespace {

using emberlume::Curve;
using emberlume::CurveInterpolation;
using Points = std::vector<Curve<double>::Point>;

// A strip of 500 x 20 pixels; with the default 13-pixel font its left end lies at x = 26.
constexpr float stripWidth = 500.0f;
constexpr float stripHeight = 20.0f;

// Must not be copied or moved: shown and the harness callback hold the address of this very
// object.
class StripFixture {
public:
    StripFixture() {
        configuration.positionGrid = 0.1;
        configuration.pointSize = 3.0f;
    }

    // Builds the view from the current configuration on each call, so set zoom and offset before
    // asking for a pixel. Unzoomed, 0.6 gives x = 26 + 0.6 * 500 = 326.
    ImVec2 at(double position) const {
        KeyframeGraphView view(configuration);
        return ImVec2(static_cast<float>(26.0 + view.u(position) * stripWidth), 0.5f * stripHeight);
    }

    Curve<double> curve;
    Curve<double>* shown = &curve;
    KeyframeGraphConfiguration configuration;
    // The margins take 2.5 font sizes, 26 pixels on the left and 6.5 on the right, which leaves
    // exactly stripWidth for the strip.
    ImVec2 size{stripWidth + 2.5f * 13.0f, stripHeight};
    // Lies outside the curve's 0 to 1 range, so a cursor that was never written can be told from
    // one clamped to 0.
    double cursor = -1.0;
    std::optional<std::size_t> selectedKeyframe;
    std::vector<bool> results;
    // Declared last, so that everything the callback uses is constructed before it and destroyed
    // after it. The callback reads the members at each frame, so tests can change them after
    // construction.
    test::MouseHarness harness{[this] {
        results.push_back(
            displayKeyframeTimeline(shown, "strip", size, configuration, -1.0, cursor, selectedKeyframe));
    }};
};

TEST(KeyframeTimelineTest, APressSelectsTheKeyframeUnderThePointerOrClearsTheSelection) {
    struct Row {
        std::string name;
        double positionZoom;
        double positionOffset;
        ImVec2 pointer;
        std::optional<std::size_t> selected;
        double cursor;
    };
    StripFixture probe;
    // Five point sizes are 15 pixels, so 14 pixels beside the keyframe still hits, and the cursor
    // takes the keyframe's own 0.6 instead of the pointer's 0.628. In the margin, x = 3 would be
    // position -0.046 without the clamp.
    const std::vector<Row> rows = {
        {"on the second keyframe", 1.0, 0.0, probe.at(0.6), 1, 0.6},
        {"beside it, within five point sizes", 1.0, 0.0, ImVec2(probe.at(0.6).x + 14.0f, 10.0f), 1, 0.6},
        {"empty space", 1.0, 0.0, probe.at(0.3), std::nullopt, 0.3},
        {"left margin: clamped to 0", 1.0, 0.0, ImVec2(3.0f, 10.0f), std::nullopt, 0.0},
        // Zoomed to [0.5, 1.0], the keyframe at 0.2 would map 300 pixels left of the strip:
        // the pointer in the margin there must not reach it.
        {"a keyframe outside the view is not hit", 2.0, 0.5, ImVec2(3.0f, 10.0f), std::nullopt, 0.5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StripFixture strip;
        strip.configuration.positionZoom = row.positionZoom;
        strip.configuration.positionOffset = row.positionOffset;
        strip.curve = Curve<double>(Points{{0.2, 1.0}, {0.6, 2.0}}, {}, CurveInterpolation::linear);
        // Starting from keyframe 0 makes both outcomes visible: a hit has to change the selection
        // to 1, a miss has to clear it.
        strip.selectedKeyframe = 0;
        Curve<double> before = strip.curve;
        strip.harness.click(row.pointer);
        EXPECT_EQ(strip.selectedKeyframe, row.selected);
        EXPECT_NEAR(strip.cursor, row.cursor, 1e-9);
        EXPECT_EQ(strip.curve, before);
    }
}

TEST(KeyframeTimelineTest, DraggingMovesTheKeyframeAndTheSelectionFollowsIt) {
    struct Row {
        std::string name;
        bool snap;
        double target;
        std::vector<double> positions;
        std::size_t selected;
    };
    // One grid step of 0.1 is 50 pixels: 0.28 is 10 pixels from 0.3 and snaps, 0.27 is 15 pixels
    // away and does not. Passing the neighbour reorders the points, so the selected index turns
    // from 0 to 1; landing exactly on it keeps the order.
    const std::vector<Row> rows = {
        {"over its neighbour", false, 0.7, {0.6, 0.7}, 1},
        {"snapped: 0.28 lands at 0.3", true, 0.28, {0.3, 0.6}, 0},
        {"snapped: 0.27 stays", true, 0.27, {0.27, 0.6}, 0},
        {"snapped at the end stays inside", true, 0.99, {0.6, 1.0}, 1},
        {"onto the neighbour", false, 0.6, {0.6, 0.6}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StripFixture strip;
        strip.configuration.snapToGrid = row.snap;
        // Two control points belong to each keyframe: 5 and 6 to the dragged one, 7 and 8 to its
        // neighbour.
        strip.curve = Curve<double>(Points{{0.2, 1.0}, {0.6, 2.0}}, {5.0, 6.0, 7.0, 8.0}, CurveInterpolation::bezier);
        strip.harness.press(strip.at(0.2));
        std::size_t pressFrames = strip.results.size();
        strip.harness.moveTo(strip.at(0.25));
        strip.harness.moveTo(strip.at(row.target));
        // The pointer stands still: still a drag frame.
        strip.harness.moveTo(strip.at(row.target));
        // Leaves out the press frames. Each move draws one frame, and all three must return true,
        // even the one without movement.
        std::vector<bool> dragFrames(strip.results.begin() + static_cast<std::ptrdiff_t>(pressFrames),
                                     strip.results.end());
        EXPECT_EQ(dragFrames, std::vector<bool>(3, true));
        strip.harness.release();
        EXPECT_FALSE(strip.results.back());
        auto got = test::keyframePositions(strip.curve);
        ASSERT_EQ(got.size(), row.positions.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // The tolerance is one pixel of the strip, 1 / 500.
            EXPECT_NEAR(got[i], row.positions[i], 0.002) << i;
        }
        ASSERT_EQ(strip.selectedKeyframe, row.selected);
        // Value and handles travel with the keyframe.
        EXPECT_EQ(strip.curve.points()[row.selected].value, 1.0);
        EXPECT_EQ(strip.curve.controlPoints()[2 * row.selected], 5.0);
        EXPECT_EQ(strip.curve.controlPoints()[2 * row.selected + 1], 6.0);
    }
}

TEST(KeyframeTimelineTest, ADragWithoutSelectionOnlyScrubsTheCursor) {
    StripFixture strip;
    strip.curve = Curve<double>(Points{{0.2, 1.0}}, {}, CurveInterpolation::linear);
    Curve<double> before = strip.curve;
    // The press at 0.5 is 150 pixels from the keyframe, far outside its hit range, so nothing is
    // selected for the moves to carry along.
    strip.harness.drag(strip.at(0.5), {strip.at(0.6), strip.at(0.7)});
    EXPECT_EQ(strip.selectedKeyframe, std::nullopt);
    EXPECT_NEAR(strip.cursor, 0.7, 0.002);
    EXPECT_EQ(strip.curve, before);
    for (bool result : strip.results) {
        EXPECT_FALSE(result);
    }
}

TEST(KeyframeTimelineTest, NoCurveOrNoRoomTakesNoInput) {
    struct Row {
        std::string name;
        bool withCurve;
        ImVec2 size;
    };
    // The second width equals the margins and leaves a strip of 0 pixels; the third would leave
    // -22.5.
    const std::vector<Row> rows = {
        {"no curve", false, ImVec2(stripWidth + 32.5f, stripHeight)},
        {"no width", true, ImVec2(2.5f * 13.0f, stripHeight)},
        {"narrower than the margins", true, ImVec2(10.0f, stripHeight)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StripFixture strip;
        strip.size = row.size;
        if (!row.withCurve) {
            strip.shown = nullptr;
        }
        // At position 0 the keyframe sits at x = 26, right where the drag presses, so a timeline
        // that took input would select and move it.
        strip.curve = Curve<double>(Points{{0.0, 1.0}}, {}, CurveInterpolation::linear);
        ASSERT_NO_THROW(strip.harness.drag(ImVec2(26.0f, 10.0f), {ImVec2(60.0f, 10.0f)}));
        EXPECT_EQ(strip.cursor, -1.0);
        EXPECT_EQ(strip.curve.points()[0].position, 0.0);
    }
}

TEST(KeyframeTimelineTest, ASelectionOfAKeyframeThatIsGoneIsNoSelection) {
    StripFixture strip;
    strip.curve = Curve<double>(Points{{0.2, 1.0}}, {}, CurveInterpolation::linear);
    // The curve has one point, so index 3 names nothing; a frame without any click must already
    // clear it.
    strip.selectedKeyframe = 3;
    ASSERT_NO_THROW(strip.harness.frame());
    EXPECT_EQ(strip.selectedKeyframe, std::nullopt);
    ASSERT_NO_THROW(strip.harness.drag(strip.at(0.5), {strip.at(0.6)}));
    EXPECT_EQ(strip.curve.points()[0].position, 0.2);
}

}
}
