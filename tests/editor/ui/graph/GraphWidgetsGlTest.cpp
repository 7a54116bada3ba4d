/*
 * Renders the keyframe strip and the keyframe graph in a real OpenGL context and compares pixels
 * with the places a fixed mapping of position and value gives. Scene holds the curve, cursor and
 * selection and draws both widgets from them; the fixture wraps it in a window as large as the
 * frame, so the mapping yields frame pixels directly. A test sets up its Scene, calls render, and
 * only then reads pixels through at or lineBrightness. The expected colours are the same constants
 * that configuration hands to the widgets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "editor/ui/graph/KeyframeGraph.h"
#include "editor/ui/graph/KeyframeTimeline.h"
#include "tests/support/ImGuiGlFrame.h"
#include "tests/support/MouseHarness.h"

namespace lumeditor::ui {
namespace {

using emberlume::Curve;
using emberlume::CurveInterpolation;
using Pixel = lumeditor::test::Rgba;

// The green channels of background, red, grid and white are 40, 60, 128 and 255; the brightness
// limits of 100 and 128 in the tests rely on these distances.
constexpr Pixel background = {40, 40, 40, 255};
constexpr Pixel red = {255, 60, 60, 255};
constexpr Pixel white = {255, 255, 255, 255};
constexpr Pixel gridGrey = {128, 128, 128, 255};

KeyframeGraphConfiguration configuration(double positionGrid) {
    KeyframeGraphConfiguration result;
    result.minValue = 0.0;
    result.maxValue = 1.0;
    result.positionGrid = positionGrid;
    result.valueGrid = 0.25;
    result.backgroundColor = IM_COL32(background[0], background[1], background[2], 255);
    result.positionColor = IM_COL32(255, 255, 255, 255);
    result.gridColor = IM_COL32(gridGrey[0], gridGrey[1], gridGrey[2], 255);
    // Entry 0 colours the component edited in the scene and entry 1 the other one.
    result.graphColors = {IM_COL32(red[0], red[1], red[2], 255), IM_COL32(60, 255, 60, 255),
                          IM_COL32(60, 60, 255, 255), IM_COL32(255, 255, 255, 255)};
    // The probes 5 pixels below a keyframe's centre depend on this size: they must miss a normal
    // point and hit the enlarged, selected one.
    result.pointSize = 4.0f;
    return result;
}

// The keyframe editor's arrangement: a strip of 500 x 20 pixels (x from 26) above a plot of
// 500 x 200 pixels whose top-left corner lies at (26, 26.5).
struct Scene {
    // Value 1 lies at the top because y grows downwards: (0.5, 0.75) gives x = 26 + 250 = 276 and
    // y = 26.5 + 50 = 76.5.
    static ImVec2 graphPixel(double position, double value) {
        return ImVec2(static_cast<float>(26.0 + position * 500.0), static_cast<float>(26.5 + (1.0 - value) * 200.0));
    }
    static float stripX(double position) { return static_cast<float>(26.0 + position * 500.0); }

    // The third and fourth offsets are the middle keyframe's handles and move only its first
    // component: 0.75 + 0.1 = 0.85 on the left, 0.75 - 0.1 = 0.65 on the right.
    Curve<glm::dvec2> curve{{{0.2, glm::dvec2(0.25, 0.75)}, {0.5, glm::dvec2(0.75, 0.5)}, {0.8, glm::dvec2(0.5, 0.25)}},
                            {glm::dvec2(0.0), glm::dvec2(0.0), glm::dvec2(0.1, 0.0), glm::dvec2(-0.1, 0.0),
                             glm::dvec2(0.0), glm::dvec2(0.0)},
                            CurveInterpolation::bezier};
    // Drawn at x = 201. 0.35 is no multiple of the graph's grid step 0.3, so a grid line cannot
    // pass for the cursor there.
    double cursor = 0.35;
    std::optional<std::size_t> selectedKeyframe = 1;
    std::optional<std::size_t> selectedControlPoint;

    void draw() {
        KeyframeGraphConfiguration strip = configuration(0.05);
        KeyframeGraphConfiguration graph = configuration(0.3);
        // The sizes exceed the drawn areas, so graphPixel and stripX must change along with them.
        // The 0.65 goes to the strip alone.
        displayKeyframeTimeline(&curve, "strip", ImVec2(532.5f, 20.0f), strip, 0.65, cursor, selectedKeyframe);
        displayKeyframeGraph(&curve, 2, "graph", ImVec2(532.5f, 213.0f), graph, cursor, std::optional<std::size_t>(0),
                             selectedKeyframe, selectedControlPoint);
    }
};

class GraphWidgetsGlTest : public ::testing::Test {
protected:
    // The casts drop the fraction: y = 76.5 reads row 76.
    Pixel at(ImVec2 point) const {
        return screen.at(static_cast<int>(point.x), static_cast<int>(point.y));
    }
    // The brighter of the two pixels a one-pixel line on a whole x coordinate straddles.
    int lineBrightness(float x, int y) const {
        Pixel left = screen.at(static_cast<int>(x) - 1, y);
        Pixel right = screen.at(static_cast<int>(x), y);
        // Green is enough to compare: a white line gives 255, a grey one at most 128.
        return std::max(left[1], right[1]);
    }

    // The scene in the widget window; the first frame lays the window out.
    void render(Scene& scene) {
        const auto body = [this, &scene] {
            test::beginWidgetWindow(static_cast<float>(screen.width), static_cast<float>(screen.height));
            scene.draw();
            test::endWidgetWindow();
        };
        screen.frame(body);
        screen.frame(body);
    }

    lumeditor::test::ImGuiGlFrame screen{640, 480, lumeditor::test::ImGuiGlFrame::Gui::plain};
};

TEST_F(GraphWidgetsGlTest, KeyframesHandlesAndMarkersLieWhereTheViewMapsThem) {
    Scene scene;
    render(scene);
    screen.writePng("graphs-frames/keyframe-graph.png");

    struct Row {
        std::string name;
        ImVec2 point;
        Pixel expected;
    };
    const std::vector<Row> rows = {
        {"edited component's keyframe", Scene::graphPixel(0.2, 0.25), red},
        {"the selected keyframe at its centre", Scene::graphPixel(0.5, 0.75), red},
        {"the selected keyframe is drawn larger", ImVec2(Scene::graphPixel(0.5, 0.75).x, 76.5f + 5.0f), red},
        {"below an unselected keyframe: background", ImVec2(Scene::graphPixel(0.2, 0.25).x, 176.5f + 5.0f),
         background},
        {"left handle, a third of the way back", Scene::graphPixel(0.4, 0.85), red},
        {"right handle, a third of the way on", Scene::graphPixel(0.6, 0.65), red},
        {"empty plot", Scene::graphPixel(0.1, 0.9), background},
        {"strip diamond of the first keyframe", ImVec2(Scene::stripX(0.2), 10.0f), white},
        {"strip diamond of the selected keyframe, larger", ImVec2(Scene::stripX(0.5) + 4.0f, 10.0f), white},
        {"short tick at 0.05: its top is empty", ImVec2(Scene::stripX(0.05), 3.0f), background},
        {"short tick at 0.05: its foot", ImVec2(Scene::stripX(0.05), 18.0f), gridGrey},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(at(row.point), row.expected);
    }

    // The other component is drawn translucent: green over the background, not opaque.
    Pixel other = at(Scene::graphPixel(0.2, 0.75));
    // Bare background fails the first limit with 40 and an opaque point the second with 255; the
    // third excludes the grid line at value 0.75, whose red is 128.
    EXPECT_GT(other[1], 100);
    EXPECT_LT(other[1], 255);
    EXPECT_LT(other[0], 120);
    // The tick at 0.5 is the tenth and runs the full height.
    EXPECT_GT(lineBrightness(Scene::stripX(0.5), 2), 100);
    // The cursor in both widgets and the life marker in the strip.
    EXPECT_GT(lineBrightness(Scene::stripX(0.35), 3), 128);
    EXPECT_GT(lineBrightness(Scene::stripX(0.35), 150), 128);
    EXPECT_GT(lineBrightness(Scene::stripX(0.65), 3), 128);
    EXPECT_LT(lineBrightness(Scene::stripX(0.65), 150), 128);
}

TEST_F(GraphWidgetsGlTest, WithoutSelectionNoHandlesAreDrawn) {
    Scene scene;
    scene.selectedKeyframe.reset();
    render(scene);
    screen.writePng("graphs-frames/keyframe-graph-unselected.png");
    EXPECT_NE(at(Scene::graphPixel(0.4, 0.85)), red);
    EXPECT_NE(at(Scene::graphPixel(0.6, 0.65)), red);
    // A keyframe still has to be there, otherwise an empty frame would pass the two checks above.
    EXPECT_EQ(at(Scene::graphPixel(0.2, 0.25)), red);
}

}
}
