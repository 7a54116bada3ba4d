/*
 * Drives the keyframe graph with simulated mouse input and checks what it leaves in the curve, the
 * cursor and the selections; the tests for grid lines and handle offsets call their helper
 * functions directly. The fixture owns the state that displayKeyframeGraph reads and edits, and
 * its harness callback runs the graph on that state and counts the calls that report a change. A
 * test fills in configuration and curve first, because at() uses the configuration to turn a curve
 * point into a pixel, then clicks or drags there and compares the state. Table tests build a fresh
 * fixture for each row, so no selection, cursor or count carries over.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "editor/ui/graph/KeyframeGraph.h"
#include "tests/support/MouseHarness.h"

namespace lumeditor::ui {
namespace {

using emberlume::Curve;
using emberlume::CurveInterpolation;
using Points = std::vector<Curve<double>::Point>;

// A plot of 500 x 200 pixels; with the default 13-pixel font its top-left corner lies at
// (26, 6.5), after the 2-font-size label margin and the half-font-size top margin.
constexpr float plotWidth = 500.0f;
constexpr float plotHeight = 200.0f;

// Holds one graph and its inputs for a curve of value type T. It must stay where it was built:
// shown points at its own curve and the harness callback captures this, so a copy would still draw
// and edit the original.
template <typename T>
class GraphFixture {
public:
    // With both ranges 0 to 1 and no zoom, one pixel is 1/500 = 0.002 in position and 1/200 =
    // 0.005 in value, which is where the tolerances of the tests come from. A point size of 3 puts
    // the hit limit of five point sizes at 15 pixels.
    GraphFixture() {
        configuration.minValue = 0.0;
        configuration.maxValue = 1.0;
        configuration.positionGrid = 0.1;
        configuration.valueGrid = 0.5;
        configuration.pointSize = 3.0f;
    }

    // The pixel of (position, value) in the plot, from the configuration's visible ranges.
    ImVec2 at(double position, double value) const {
        // The view is rebuilt on each call, so a test that changes zoom, offset or range gets
        // pixels for the new setting, provided it calls at() after the change.
        KeyframeGraphView view(configuration);
        // Has to match the font size the graph is drawn with, since both margins are multiples of
        // it.
        float fontSize = 13.0f;
        // Pixel rows grow downwards while values grow upwards, hence 1 - q. For example (0.5, 0.2)
        // gives x = 26 + 0.5 * 500 = 276 and y = 6.5 + 0.8 * 200 = 166.5.
        return ImVec2(static_cast<float>(2.0f * fontSize + view.u(position) * plotWidth),
                      static_cast<float>(0.5f * fontSize + (1.0 - view.q(value)) * plotHeight));
    }

    Curve<T> curve;
    // Separate from curve so that a test can pass a null curve to the graph.
    Curve<T>* shown = &curve;
    KeyframeGraphConfiguration configuration;
    // The margins take 2.5 font sizes of the width and one of the height, so 532.5 x 213 leaves
    // exactly the 500 x 200 plot that at() assumes. A test that changes size can no longer use
    // at() for its pixels.
    ImVec2 size{plotWidth + 2.5f * 13.0f, plotHeight + 13.0f};
    std::size_t graphCount = keyframeComponentCount<T>();
    // Lies outside the curve's range of 0 to 1, so a test can tell a cursor that was never moved
    // from one that was set to 0.
    double cursor = -1.0;
    std::optional<std::size_t> selectedGraph = 0;
    std::optional<std::size_t> selectedKeyframe;
    std::optional<std::size_t> selectedControlPoint;
    // Counts the calls that returned true, not the edits: a drag over several frames may count
    // more than once, so drag tests ask for at least 1 and click tests for an exact number.
    int changes = 0;
    bool lastResult = false;
    // Declared last because members are initialised in declaration order and destroyed in reverse:
    // the callback uses the members above, which therefore exist for as long as the harness does.
    // It reads them afresh on each call, so changes a test makes between two mouse steps take
    // effect.
    test::MouseHarness harness{[this] {
        lastResult = displayKeyframeGraph(shown, graphCount, "graph", size, configuration, cursor, selectedGraph,
                                          selectedKeyframe, selectedControlPoint);
        changes += lastResult ? 1 : 0;
    }};
};

// Linear is the default so that no Bezier handles are there to be hit when a test presses near a
// keyframe.
Curve<double> curveOf(const Points& points, CurveInterpolation interpolation = CurveInterpolation::linear) {
    return Curve<double>(points, {}, interpolation);
}

// Grid lines of the keyframe graph and strip, `step` apart: the line that exact arithmetic puts
// at 1 (the end of the curve) lies at 1, at every grid the keyframe editor offers and its
// halves on the strip; the lines before it lie at index x step and none after it reaches 1.
TEST(KeyframeGraphTest, TheGridLineAtTheEndOfTheCurveLiesAtOne) {
    for (const int lines : {2, 4, 5, 8, 10, 20, 25, 40, 50, 60, 100, 200}) {
        SCOPED_TRACE(lines);
        const double step = 1.0 / lines;
        for (int index = 0; index < lines; ++index) {
            // Compared without a tolerance: lines before the end must be the plain product, bit
            // for bit.
            EXPECT_EQ(gridLinePosition(index, step), static_cast<double>(index) * step);
        }
        EXPECT_EQ(gridLinePosition(lines, step), 1.0);
        EXPECT_GT(gridLinePosition(lines + 1, step), 1.0 + 0.5 * step);
    }
}

TEST(KeyframeGraphTest, APressHitsTheNearestKeyframeWithinFivePointSizes) {
    struct Row {
        std::string name;
        Points points;
        ImVec2 offset;
        std::optional<std::size_t> selected;
    };
    // ImGui floors the pointer to whole pixels: the value 0.5025 lies on pixel row 106.
    // Keyframes at positions 0.4 and 0.6 lie 100 pixels apart.
    constexpr double v = 0.5025;
    // The keyframe at 0.4 is at pixel (226, 106). An offset of 14.7 gives row 120.7, floored to
    // 120 and so 14 pixels away, a hit; an offset of 15 gives row 121, exactly 15 away and already
    // a miss. In the last row the keyframes are at columns 226 and 231, so a press at 230 is 4
    // pixels from the first and 1 from the second.
    const std::vector<Row> rows = {
        {"on the keyframe", {{0.4, v}, {0.6, v}}, {0.0f, 0.0f}, 0},
        {"4.9 point sizes away", {{0.4, v}, {0.6, v}}, {0.0f, 14.7f}, 0},
        {"5 point sizes away", {{0.4, v}, {0.6, v}}, {0.0f, 15.0f}, std::nullopt},
        {"equal distance: the lower index", {{0.5, v}, {0.5, v}}, {0.0f, 5.0f}, 0},
        {"the nearer of two", {{0.4, v}, {0.41, v}}, {4.0f, 0.0f}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GraphFixture<double> graph;
        graph.curve = curveOf(row.points);
        ImVec2 point = graph.at(row.points[0].position, v);
        graph.harness.click(ImVec2(point.x + row.offset.x, point.y + row.offset.y));
        EXPECT_EQ(graph.selectedKeyframe, row.selected);
        // Selecting a keyframe is not an edit, so the graph must not report a change.
        EXPECT_EQ(graph.changes, 0);
    }
}

TEST(KeyframeGraphTest, APressOnEmptySpaceClearsTheSelectionAndMovesTheCursor) {
    struct Row {
        std::string name;
        ImVec2 pointer;
        double cursor;
    };
    // Serves only to compute pixels for the table; it has the same default configuration as the
    // fixtures that receive the clicks.
    GraphFixture<double> probe;
    // Presses in the margins are clamped to the ends of the curve. Column 5 would be position (5 -
    // 26) / 500 = -0.042 and becomes 0; column 531 would be 1.01 and becomes 1.
    const std::vector<Row> rows = {
        {"inside the plot", probe.at(0.3, 0.1), 0.3},
        {"in the left margin", ImVec2(5.0f, probe.at(0.0, 0.1).y), 0.0},
        {"right of the plot", ImVec2(probe.at(1.0, 0.0).x + 5.0f, probe.at(0.0, 0.1).y), 1.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GraphFixture<double> graph;
        graph.curve = curveOf({{0.5, 0.9}});
        // Both selections start out set, so the checks below show that the press cleared them
        // rather than that they were empty all along.
        graph.selectedKeyframe = 0;
        graph.selectedControlPoint = 1;
        Curve<double> before = graph.curve;
        graph.harness.click(row.pointer);
        EXPECT_EQ(graph.selectedKeyframe, std::nullopt);
        EXPECT_EQ(graph.selectedControlPoint, std::nullopt);
        EXPECT_NEAR(graph.cursor, row.cursor, 1e-6);
        EXPECT_EQ(graph.curve, before);
        EXPECT_EQ(graph.changes, 0);
    }
}

TEST(KeyframeGraphTest, DraggedKeyframesSnapToTheGridsWhenSnappingIsOn) {
    struct Row {
        std::string name;
        bool snap;
        double position;
        double value;
        double expectedPosition;
        double expectedValue;
    };
    // The rows bracket a pull of a quarter of the grid step. With a position step of 0.1 that is
    // 0.025: 0.28 is 0.02 from 0.3 and snaps, 0.27 is 0.03 away and stays. With a value step of
    // 0.5 it is 0.125: 0.62 is 0.12 from 0.5 and snaps, 0.63 is 0.13 away and stays. Position and
    // value snap independently of each other.
    const std::vector<Row> rows = {
        {"0.28 snaps to 0.3", true, 0.28, 0.8, 0.3, 0.8},
        {"0.27 stays", true, 0.27, 0.8, 0.27, 0.8},
        {"value 0.62 snaps to 0.5", true, 0.3, 0.62, 0.3, 0.5},
        {"value 0.63 stays", true, 0.3, 0.63, 0.3, 0.63},
        {"1.0 stays inside", true, 0.99, 0.8, 1.0, 0.8},
        {"no snapping", false, 0.28, 0.62, 0.28, 0.62},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GraphFixture<double> graph;
        graph.configuration.snapToGrid = row.snap;
        graph.curve = curveOf({{0.5, 0.2}});
        graph.harness.drag(graph.at(0.5, 0.2), {graph.at(0.45, 0.3), graph.at(row.position, row.value)});
        ASSERT_EQ(graph.curve.points().size(), 1u);
        // Pixels are whole numbers of 1/500 and 1/200: allow half a pixel.
        EXPECT_NEAR(graph.curve.points()[0].position, row.expectedPosition, 0.002);
        EXPECT_NEAR(graph.curve.points()[0].value, row.expectedValue, 0.004);
        // The cursor follows the keyframe's position after snapping, not the pointer, hence the
        // tight tolerance.
        EXPECT_NEAR(graph.cursor, graph.curve.points()[0].position, 1e-12);
        EXPECT_GE(graph.changes, 1);
    }
}

TEST(KeyframeGraphTest, TheDraggedKeyframeIsFollowedThroughTheSort) {
    struct Row {
        std::string name;
        Points points;
        std::size_t dragged;
        double target;
        std::vector<double> positions;
        std::size_t selected;
        double draggedValue;
    };
    // The dragged keyframe ends at value 0.8, which no other keyframe has, so the value found at
    // the selected index proves that the selection followed the right one. In the first row 0.2
    // moves to 0.5, past 0.4 but not 0.6, so its index goes from 0 to 1.
    const std::vector<Row> rows = {
        {"past its right neighbour", {{0.2, 0.2}, {0.4, 0.4}, {0.6, 0.6}}, 0, 0.5, {0.4, 0.5, 0.6}, 1, 0.8},
        {"past both neighbours", {{0.2, 0.2}, {0.4, 0.4}, {0.6, 0.6}}, 0, 0.8, {0.4, 0.6, 0.8}, 2, 0.8},
        {"past its left neighbour", {{0.2, 0.2}, {0.4, 0.4}, {0.6, 0.6}}, 2, 0.1, {0.1, 0.2, 0.4}, 0, 0.8},
        // Landing exactly on another keyframe's position keeps the dragged one selected (it
        // keeps its place before or after the other, as the sort is stable).
        {"onto a neighbour from the left", {{0.2, 0.2}, {0.4, 0.4}}, 0, 0.4, {0.4, 0.4}, 0, 0.8},
        {"onto a neighbour from the right", {{0.2, 0.2}, {0.4, 0.4}}, 1, 0.2, {0.2, 0.2}, 1, 0.8},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GraphFixture<double> graph;
        // The targets lie on grid lines of 0.1 in both directions, so snapping removes the pixel
        // rounding and the results can be compared to within 1e-9.
        graph.configuration.snapToGrid = true;
        graph.configuration.valueGrid = 0.1;
        graph.curve = curveOf(row.points);
        const auto& start = row.points[row.dragged];
        // The first step moves straight up, away from the start value, and the second crosses the
        // neighbours, so the reordering happens in the middle of a drag that is already under way.
        graph.harness.drag(graph.at(start.position, start.value),
                           {graph.at(start.position, 0.75), graph.at(row.target, row.draggedValue)});
        ASSERT_EQ(graph.selectedKeyframe, row.selected);
        auto got = test::keyframePositions(graph.curve);
        ASSERT_EQ(got.size(), row.positions.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i], row.positions[i], 1e-9) << i;
        }
        EXPECT_NEAR(graph.curve.points()[row.selected].value, row.draggedValue, 1e-9);
        // Each keyframe owns two control points, and sorting must not lose or add any.
        EXPECT_EQ(graph.curve.controlPoints().size(), 2 * got.size());
    }
}

TEST(KeyframeGraphTest, AMoveOfAThousandthOrLessChangesNothingButShowsTheValue) {
    // Zoomed in four times, a pixel is 0.0005 in position and 0.00125 in value; the keyframe's
    // value 0.1 is 0.000625 from the value of the pixel row the floored pointer lands on.
    GraphFixture<double> graph;
    graph.configuration.positionZoom = 4.0;
    graph.configuration.positionOffset = 0.4;
    graph.configuration.valueZoom = 4.0;
    graph.curve = curveOf({{0.5, 0.1}});
    Curve<double> before = graph.curve;
    // The move below is a single pixel, which ImGui's default drag threshold would not count as a
    // drag. The lower threshold lets it through, so it is the size of the change in the curve that
    // decides.
    ImGui::GetIO().MouseDragThreshold = 0.5f;
    ImVec2 point = graph.at(0.5, 0.1);
    graph.harness.press(point);
    // One pixel to the right is 0.0005 in position, and the floored row is off by 0.000625 in
    // value; both are below 0.001, so the keyframe must keep its exact numbers.
    graph.harness.moveTo(ImVec2(point.x + 1.0f, point.y));
    EXPECT_FALSE(graph.lastResult);
    // Checked while the button is still held, since the value is shown during the drag even though
    // nothing is edited.
    EXPECT_TRUE(test::MouseScript::tooltipShown());
    graph.harness.release();
    EXPECT_EQ(graph.changes, 0);
    EXPECT_EQ(graph.curve, before);
}

TEST(KeyframeGraphTest, RightClicksAddAndRemoveKeyframes) {
    struct Row {
        std::string name;
        Points points;
        std::optional<std::size_t> maxNumPoints;
        ImVec2 pointer;
        bool changed;
        std::vector<double> positions;
        std::optional<std::size_t> selected;
        double cursor;
    };
    GraphFixture<double> probe;
    ImVec2 leftMargin(4.0f, probe.at(0.0, 0.25).y);
    // A right click on empty space adds a keyframe, selects it and moves the cursor to it; a right
    // click on a keyframe removes it, clears the selection and leaves the cursor at -1. In the
    // second row 0.6 sorts in between 0.2 and 0.8 and gets index 1.
    const std::vector<Row> rows = {
        {"in the left margin: at position 0", {{0.5, 0.5}}, std::nullopt, leftMargin, true, {0.0, 0.5}, 0, 0.0},
        {"in the plot, sorted in", {{0.2, 0.5}, {0.8, 0.5}}, std::nullopt, probe.at(0.6, 0.25), true, {0.2, 0.6, 0.8}, 1,
         0.6},
        {"at the limit: nothing", {{0.5, 0.5}}, 1, probe.at(0.2, 0.25), false, {0.5}, std::nullopt, -1.0},
        {"on the only keyframe: removed", {{0.5, 0.5}}, std::nullopt, probe.at(0.5, 0.5), true, {}, std::nullopt, -1.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GraphFixture<double> graph;
        graph.configuration.maxNumPoints = row.maxNumPoints;
        graph.curve = curveOf(row.points);
        // Starts with the last keyframe selected, so a removal has a selection to clear and an
        // insertion has one to replace. No row has an empty point list, so the subtraction cannot
        // wrap.
        graph.selectedKeyframe = row.points.size() - 1;
        graph.harness.click(row.pointer, 1);
        // Exactly one change per click, although the button is pressed and released over several
        // mouse steps.
        EXPECT_EQ(graph.changes, row.changed ? 1 : 0);
        auto got = test::keyframePositions(graph.curve);
        ASSERT_EQ(got.size(), row.positions.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i], row.positions[i], 0.002) << i;
        }
        EXPECT_EQ(graph.curve.controlPoints().size(), 2 * got.size());
        // The row at the limit compares only the points and the change count; its selection and
        // cursor entries are not used.
        if (row.changed) {
            EXPECT_EQ(graph.selectedKeyframe, row.selected);
            EXPECT_NEAR(graph.cursor, row.cursor, 0.002);
        }
    }
}

TEST(KeyframeGraphTest, AnAddedKeyframeTakesTheCurvesOtherComponents) {
    GraphFixture<glm::dvec3> graph;
    graph.selectedGraph = 1;
    // The curve is constant, so its value at any position is (0.2, 0.4, 0.6). The new keyframe
    // must take x and z from it exactly, while y, the selected graph, comes from the pointer and
    // is accurate to one pixel, 0.005.
    graph.curve = Curve<glm::dvec3>({{0.0, glm::dvec3(0.2, 0.4, 0.6)}, {1.0, glm::dvec3(0.2, 0.4, 0.6)}}, {},
                                    CurveInterpolation::linear);
    graph.harness.click(graph.at(0.5, 0.75), 1);
    ASSERT_EQ(graph.curve.points().size(), 3u);
    glm::dvec3 added = graph.curve.points()[1].value;
    EXPECT_DOUBLE_EQ(added.x, 0.2);
    EXPECT_NEAR(added.y, 0.75, 0.005);
    EXPECT_DOUBLE_EQ(added.z, 0.6);
}

TEST(KeyframeGraphTest, WithoutASelectedGraphTheComponentsAreLinked) {
    GraphFixture<glm::dvec3> graph;
    graph.selectedGraph = std::nullopt;
    graph.curve = Curve<glm::dvec3>({{0.5, glm::dvec3(1.0, 2.0, 3.0)}}, {glm::dvec3(0.5, 1.0, 2.0), glm::dvec3(4.0)},
                                    CurveInterpolation::bezier);
    // A single frame without mouse input is enough: the first component is copied over the others,
    // in keyframes and control points alike, so (1, 2, 3) becomes (1, 1, 1). The call still
    // returns false, so a caller can't learn of this alteration from the result.
    graph.harness.frame();
    EXPECT_FALSE(graph.lastResult);
    EXPECT_EQ(graph.curve.points()[0].value, glm::dvec3(1.0));
    EXPECT_EQ(graph.curve.controlPoints()[0], glm::dvec3(0.5));
    EXPECT_EQ(graph.curve.interpolation(), CurveInterpolation::bezier);
}

TEST(KeyframeGraphTest, ValuesStayAtOrAboveZeroUnlessNegativeValuesAreAllowed) {
    struct Row {
        std::string name;
        bool allowNegative;
        double expected;
    };
    const std::vector<Row> rows = {{"not allowed", false, 0.0}, {"allowed", true, -0.5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GraphFixture<double> graph;
        // Widens the visible range to -1 to 1 so that the pointer can reach negative values inside
        // the plot; a pixel is then 0.01 in value, which is the tolerance below.
        graph.configuration.minValue = -1.0;
        graph.configuration.allowNegative = row.allowNegative;
        graph.curve = curveOf({{0.5, 0.5}});
        graph.harness.drag(graph.at(0.5, 0.5), {graph.at(0.5, 0.0), graph.at(0.5, -0.5)});
        EXPECT_NEAR(graph.curve.points()[0].value, row.expected, 0.01);
    }
}

TEST(KeyframeGraphTest, HandlesBelongToTheSelectedKeyframeOfABezierCurve) {
    // Keyframes at 0.0, 0.3 and 0.9: the middle one's handles lie a third of the way to its
    // neighbours, at 0.2 and 0.5.
    const Points points = {{0.0, 0.5}, {0.3, 0.5}, {0.9, 0.5}};
    struct Row {
        std::string name;
        CurveInterpolation interpolation;
        std::optional<std::size_t> selected;
        double pressPosition;
        std::optional<std::size_t> controlPoint;
    };
    // Keyframe k owns control points 2k on its left and 2k + 1 on its right, so the middle
    // keyframe has 2 and 3. The last two rows press where a missing outer handle would be by the
    // same rule of thirds: 0 - 0.1 and 0.9 + 0.2.
    const std::vector<Row> rows = {
        {"left handle", CurveInterpolation::bezier, 1, 0.2, 2},
        {"right handle", CurveInterpolation::bezier, 1, 0.5, 3},
        {"no handles when linear", CurveInterpolation::linear, 1, 0.5, std::nullopt},
        {"no handles without selection", CurveInterpolation::bezier, std::nullopt, 0.5, std::nullopt},
        {"the first keyframe has no left handle", CurveInterpolation::bezier, 0, -0.1, std::nullopt},
        {"the last keyframe has no right handle", CurveInterpolation::bezier, 2, 1.1, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GraphFixture<double> graph;
        // Offset -0.2 with zoom 1/1.4 shows positions -0.2 to 1.2, so that the presses at -0.1 and
        // 1.1 still fall inside the plot.
        graph.configuration.positionOffset = -0.2;
        graph.configuration.positionZoom = 1.0 / 1.4;
        graph.curve = Curve<double>(points, {0.0, 0.1, 0.1, 0.1, 0.0, 0.0}, row.interpolation);
        graph.selectedKeyframe = row.selected;
        // Handle values: keyframe value + control value; the middle keyframe's are 0.6.
        graph.harness.press(graph.at(row.pressPosition, 0.6));
        EXPECT_EQ(graph.selectedControlPoint, row.controlPoint);
        if (row.controlPoint) {
            // Picking a handle keeps its keyframe selected, and the cursor goes to the handle's
            // own position rather than to that of the pixel pressed.
            EXPECT_EQ(graph.selectedKeyframe, row.selected);
            EXPECT_NEAR(graph.cursor, row.pressPosition, 1e-12);
            // Dragging a handle edits its control value only.
            graph.harness.moveTo(graph.at(row.pressPosition, 0.8));
            // The pointer also moves 0.05 sideways, which must have no effect as a handle's
            // position is fixed by the neighbours. The new control value is 0.9 - 0.5 = 0.4,
            // relative to the keyframe.
            graph.harness.moveTo(graph.at(row.pressPosition + 0.05, 0.9));
            EXPECT_NEAR(graph.curve.controlPoints()[*row.controlPoint], 0.4, 0.01);
            EXPECT_EQ(graph.curve.points()[1], points[1]);
        }
        graph.harness.release();
    }
}

TEST(KeyframeGraphTest, ZoomAndOffsetMoveWhereKeyframesAreHit) {
    struct Row {
        std::string name;
        double positionZoom;
        double positionOffset;
        double valueZoom;
        double valueOffset;
        ImVec2 pixel;
    };
    // The keyframe (0.5, 0.5) drawn at the view's mapping of it.
    const std::vector<Row> rows = {
        {"zoom 1", 1.0, 0.0, 1.0, 0.0, ImVec2(26.0f + 250.0f, 6.5f + 100.0f)},
        {"position zoom 2 from 0.25", 2.0, 0.25, 1.0, 0.0, ImVec2(26.0f + 250.0f, 6.5f + 100.0f)},
        {"position zoom 2 from 0", 2.0, 0.0, 1.0, 0.0, ImVec2(26.0f + 500.0f, 6.5f + 100.0f)},
        // Values zoom about zero: at zoom 2 the range is 0 to 0.5, so 0.5 is at the top.
        {"value zoom 2", 1.0, 0.0, 2.0, 0.0, ImVec2(26.0f + 250.0f, 6.5f)},
        {"value offset 0.25", 1.0, 0.0, 1.0, 0.25, ImVec2(26.0f + 250.0f, 6.5f + 150.0f)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GraphFixture<double> graph;
        graph.configuration.positionZoom = row.positionZoom;
        graph.configuration.positionOffset = row.positionOffset;
        graph.configuration.valueZoom = row.valueZoom;
        graph.configuration.valueOffset = row.valueOffset;
        graph.curve = curveOf({{0.5, 0.5}});
        // One pixel lower keeps the pointer inside the plot: row 6.5 would be floored to 6, above
        // the top edge at 6.5, whereas 7.5 becomes 7. The shift is far below the hit limit of 15
        // pixels.
        graph.harness.click(ImVec2(row.pixel.x, row.pixel.y + 1.0f));
        EXPECT_EQ(graph.selectedKeyframe, 0u);
    }
}

// Sizes that leave no plot, and ranges that map nothing, would divide by zero.
TEST(KeyframeGraphTest, AnEmptyPlotOrRangeIsNeitherDrawnNorEdited) {
    struct Row {
        std::string name;
        ImVec2 size;
        double positionZoom;
        double maxValue;
    };
    // The first two sizes equal the margins, which leaves a width or height of 0; the last row
    // makes the maximum equal to the fixture's minimum of 0.
    const std::vector<Row> rows = {
        {"width of the margins only", ImVec2(2.5f * 13.0f, 200.0f), 1.0, 1.0},
        {"height of the margins only", ImVec2(400.0f, 13.0f), 1.0, 1.0},
        {"zoom 0", ImVec2(400.0f, 200.0f), 0.0, 1.0},
        {"value range empty", ImVec2(400.0f, 200.0f), 1.0, 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GraphFixture<double> graph;
        graph.size = row.size;
        graph.configuration.positionZoom = row.positionZoom;
        graph.configuration.maxValue = row.maxValue;
        graph.curve = curveOf({{0.5, 0.5}});
        Curve<double> before = graph.curve;
        // On a working plot the right click could add a keyframe and the drag could move the
        // cursor, so together they cover both kinds of input.
        graph.harness.click(ImVec2(30.0f, 30.0f), 1);
        graph.harness.drag(ImVec2(30.0f, 30.0f), {ImVec2(60.0f, 60.0f)});
        EXPECT_EQ(graph.changes, 0);
        EXPECT_EQ(graph.curve, before);
        EXPECT_EQ(graph.cursor, -1.0);
    }
}

TEST(KeyframeGraphTest, ASelectionOfAKeyframeThatIsGoneIsNoSelection) {
    struct Row {
        std::string name;
        std::optional<std::size_t> keyframe;
        std::optional<std::size_t> controlPoint;
    };
    // Two keyframes have the indices 0 and 1 and four control points 0 to 3, so 5, 7, 9 and 15 are
    // all out of range. In the second row the keyframe is valid and only the handle is stale.
    const std::vector<Row> rows = {
        {"keyframe past the end", 5, std::nullopt},
        {"handle past the end", 1, 9},
        {"both past the end", 7, 15},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GraphFixture<double> graph;
        graph.curve = curveOf({{0.2, 0.5}, {0.8, 0.5}}, CurveInterpolation::bezier);
        graph.selectedKeyframe = row.keyframe;
        graph.selectedControlPoint = row.controlPoint;
        // A frame without input comes first, so that drawing with the stale indices is tested
        // apart from the press and drag that follow.
        ASSERT_NO_THROW(graph.harness.frame());
        ASSERT_NO_THROW(graph.harness.drag(graph.at(0.5, 0.9), {graph.at(0.6, 0.8)}));
        EXPECT_EQ(graph.selectedControlPoint, std::nullopt);
        EXPECT_EQ(graph.changes, 0);
    }
}

TEST(KeyframeGraphTest, AWithoutCurveDrawsThePlotAndTakesNoInput) {
    GraphFixture<double> graph;
    graph.shown = nullptr;
    // at() needs only the configuration, so it still gives pixels inside the plot when no curve is
    // shown.
    graph.harness.click(graph.at(0.5, 0.5), 1);
    graph.harness.drag(graph.at(0.5, 0.5), {graph.at(0.6, 0.6)});
    EXPECT_EQ(graph.changes, 0);
    EXPECT_EQ(graph.cursor, -1.0);
}

TEST(KeyframeGraphTest, HandleOffsetsAreAThirdOfTheWayToTheNeighbour) {
    Curve<double> curve = curveOf({{0.0, 0.0}, {0.3, 0.0}, {0.9, 0.0}});
    // Both offsets are positive distances: (0.3 - 0.0) / 3 = 0.1 to the left and (0.9 - 0.3) / 3 =
    // 0.2 to the right.
    EXPECT_NEAR(leftControlPointOffset(curve, 1), 0.1, 1e-12);
    EXPECT_NEAR(rightControlPointOffset(curve, 1), 0.2, 1e-12);
    // The first keyframe has no left neighbour and the last no right one; both cases throw just as
    // an index past the end does, so callers have to check before asking.
    EXPECT_THROW(leftControlPointOffset(curve, 0), std::out_of_range);
    EXPECT_THROW(rightControlPointOffset(curve, 2), std::out_of_range);
    EXPECT_THROW(leftControlPointOffset(curve, 3), std::out_of_range);
}

}
}
