/*
 * Passes world-space lines, curves and shapes to the primitive renderer and checks the screen
 * segments or vertex counts that reach a recorded draw list. Identity matrices with a 200 pixel
 * frame let flatScreen give the expected pixels by hand, and one test uses a real perspective
 * camera for the near cut. Segments are read back in drawing order, so the indices in the checks
 * depend on the order in which a shape emits its parts. The fixture's recording gathers the calls
 * of one test, while tests that need separate counts use a fresh list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "editor/rendering/Camera.h"
#include "editor/ui/scene/PrimitiveRenderer.h"
#include "tests/support/HeadlessImGui.h"
#include "tests/editor/ui/scene/DrawListRecording.h"

namespace lumeditor::ui {
namespace {

constexpr ImU32 lineColor = IM_COL32(255, 255, 255, 255);

// With identity matrices a world point's clip z is its z and clip w is 1, and a frame at the
// origin of 200 x 200 pixels puts world (x, y) at (100 + 100 x, 100 - 100 y).
ImVec2 flatScreen(double x, double y) {
    // The y axis flips because screen y grows downwards: world (-0.2, 0.1) lands at pixel (80,
    // 90).
    return ImVec2(static_cast<float>(100.0 + 100.0 * x), static_cast<float>(100.0 - 100.0 * y));
}

class PrimitiveRendererTest : public ::testing::Test {
protected:
    // Draws into the fixture's shared recording, so two renderers made here in one test would add
    // to the same list of segments.
    PrimitiveRenderer flat(bool clipping) {
        return PrimitiveRenderer(recording.get(), ImVec2(0.0f, 0.0f), ImVec2(200.0f, 200.0f), glm::dmat4(1.0),
                                 glm::dmat4(1.0), clipping);
    }
    std::vector<test::ScreenSegment> lines() const { return recording.lines(); }

    // Declared before the recording, so it is built first and destroyed last.
    lumeditor::test::HeadlessImGui imgui;
    test::RecordingDrawList recording;
};

// The default tolerance of a hundredth of a pixel leaves room for float rounding and little else.
void expectPoint(ImVec2 actual, ImVec2 expected, float tolerance = 0.01f) {
    test::expectNearPoint(actual, expected, tolerance);
}

// A segment is kept, dropped or shortened by comparing the clip z of its ends with 0.001. Ends
// exactly on the threshold count as visible.
TEST_F(PrimitiveRendererTest, SegmentsAreCutAtTheNearSideOnlyWithClipping) {
    struct Row {
        std::string name;
        bool clipping;
        glm::dvec3 a;
        glm::dvec3 b;
        // Nothing drawn when empty.
        std::optional<std::pair<ImVec2, ImVec2>> drawn;
    };
    // In the crossing rows z runs from -1 to 1, so it reaches 0.001 at 0.5005 of the way, where x
    // = -1 + 2 * 0.5005 = 0.001. The cut end is expected first in both rows, whichever end was
    // behind.
    const std::vector<Row> rows = {
        {"both in front", true, {-0.5, 0, 0.5}, {0.5, 0, 0.8}, {{flatScreen(-0.5, 0), flatScreen(0.5, 0)}}},
        {"both behind", true, {-0.5, 0, -0.5}, {0.5, 0, -0.8}, std::nullopt},
        // Cut where z reaches the threshold, at x = 0.001, from there to the visible end b.
        {"crossing, a behind", true, {-1, 0, -1}, {1, 0, 1}, {{flatScreen(0.001, 0), flatScreen(1, 0)}}},
        {"crossing, b behind", true, {1, 0.5, 1}, {-1, 0.5, -1}, {{flatScreen(0.001, 0.5), flatScreen(1, 0.5)}}},
        {"both ends on the threshold", true, {-0.5, 0, 0.001}, {0.5, 0, 0.001},
         {{flatScreen(-0.5, 0), flatScreen(0.5, 0)}}},
        {"behind, without clipping", false, {-0.5, 0, -0.5}, {0.5, 0, -0.8}, {{flatScreen(-0.5, 0), flatScreen(0.5, 0)}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::RecordingDrawList fresh;
        PrimitiveRenderer renderer(fresh.get(), ImVec2(0.0f, 0.0f), ImVec2(200.0f, 200.0f), glm::dmat4(1.0),
                                   glm::dmat4(1.0), row.clipping);
        renderer.drawLine(row.a, row.b, lineColor, 1.0f);
        std::vector<test::ScreenSegment> drawn = fresh.lines();
        if (!row.drawn) {
            // Counting vertices rather than segments shows that nothing at all was emitted.
            EXPECT_EQ(fresh.vertexCount(), 0);
            continue;
        }
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_TRUE(std::isfinite(drawn[0].a.x) && std::isfinite(drawn[0].a.y));
        expectPoint(drawn[0].a, row.drawn->first);
        expectPoint(drawn[0].b, row.drawn->second);
    }
}

// Uses a real perspective, where clip z is no longer world z, so the place of the cut has to be
// worked out from the projection.
TEST_F(PrimitiveRendererTest, APerspectiveSegmentThroughTheCameraKeepsOnlyItsPartInFront) {
    emberlume::CameraSettings settings;
    rendering::Camera camera(settings, 1.0, true);
    PrimitiveRenderer renderer(recording.get(), ImVec2(0.0f, 0.0f), ImVec2(400.0f, 400.0f), camera.viewMatrix(),
                               camera.projectionMatrix(), true);
    // The camera stands at z = 1 and looks along -z; the segment passes it at the side.
    glm::dvec3 behind(0.2, 0.3, 3.0);
    // This end lies in front of the camera, and since the other end is passed first, the cut is
    // read back as the segment's start.
    glm::dvec3 front(0.2, 0.3, -3.0);
    renderer.drawLine(behind, front, lineColor, 1.0f);
    std::vector<test::ScreenSegment> drawn = lines();
    ASSERT_EQ(drawn.size(), 1u);
    // Where clip z is 0.001 for the OpenGL perspective: z_clip = A z_view + B, w = -z_view.
    double n = rendering::Camera::nearPlane3d;
    double f = rendering::Camera::farPlane3d;
    double a = -(f + n) / (f - n);
    double b = -2.0 * f * n / (f - n);
    // Solves A * z_view + B = threshold for z_view. OpenGL clip z runs from -w to w, so it is near
    // 0 not on the near plane but at a distance of 2fn / (f + n), slightly less than twice the
    // near distance.
    double viewZ = (PrimitiveRenderer::clipThreshold - b) / a;
    // The camera is not turned, so adding its z position brings view z back to world z.
    glm::dvec3 cut(0.2, 0.3, settings.position.z + viewZ);
    // The tolerance is wider here because a tiny depth error close to the camera moves the
    // projected point a long way.
    expectPoint(drawn[0].a, renderer.drawDomain().worldToScreen(cut), 0.05f);
    expectPoint(drawn[0].b, renderer.drawDomain().worldToScreen(front), 0.05f);
}

// An open line through n points has n - 1 segments and a closed one has n. A single point and an
// empty list are included because neither may produce a segment, even when closing is asked for.
TEST_F(PrimitiveRendererTest, PolylinesDrawOneSegmentPerPairAndCloseWhenAsked) {
    struct Row {
        std::string name;
        std::vector<glm::dvec3> points;
        bool closed;
        std::size_t segments;
    };
    const std::vector<Row> rows = {
        {"three points closed", {{0, 0, 0}, {0.5, 0, 0}, {0.5, 0.5, 0}}, true, 3},
        {"three points open", {{0, 0, 0}, {0.5, 0, 0}, {0.5, 0.5, 0}}, false, 2},
        {"one point open", {{0, 0, 0}}, false, 0},
        {"no point closed", {}, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::RecordingDrawList fresh;
        PrimitiveRenderer renderer(fresh.get(), ImVec2(0.0f, 0.0f), ImVec2(200.0f, 200.0f), glm::dmat4(1.0),
                                   glm::dmat4(1.0), false);
        renderer.drawPolyline(row.points, lineColor, 1.0f, row.closed);
        EXPECT_EQ(fresh.lines().size(), row.segments);
    }
}

TEST_F(PrimitiveRendererTest, ShapesArePlacedByOriginRotationAndPivot) {
    PrimitiveRenderer renderer = flat(false);
    renderer.drawRectangleOutline({0.1, 0.2, 0}, {0.6, 0.2}, {0, 0, 0}, {0, 0, 0}, lineColor, 1.0f);
    renderer.drawRectangleOutline({0, 0, 0}, {0.6, 0.2}, {90, 0, 0}, {0, 0, 0}, lineColor, 1.0f);
    std::vector<test::ScreenSegment> drawn = lines();
    // Two rectangles of four sides each. The first is centred at (0.1, 0.2) with half sizes 0.3
    // and 0.1, so its first corner is (-0.2, 0.1).
    ASSERT_EQ(drawn.size(), 8u);
    // Corners (-w/2, -h/2), (w/2, -h/2), (w/2, h/2), (-w/2, h/2) around the centre.
    expectPoint(drawn[0].a, flatScreen(-0.2, 0.1));
    expectPoint(drawn[1].a, flatScreen(0.4, 0.1));
    expectPoint(drawn[2].a, flatScreen(0.4, 0.3));
    expectPoint(drawn[3].a, flatScreen(-0.2, 0.3));
    // A quarter turn in the drawing plane stands the rectangle up: (x, y) becomes (-y, x).
    expectPoint(drawn[4].a, flatScreen(0.1, -0.3));
    expectPoint(drawn[5].a, flatScreen(0.1, 0.3));
    expectPoint(drawn[6].a, flatScreen(-0.1, 0.3));
}

// Counts segments alone, which works although identity matrices flatten depth and let some edges
// fall on top of each other on screen.
TEST_F(PrimitiveRendererTest, EveryShapeDrawsItsOutlineSegments) {
    struct Row {
        std::string name;
        std::function<void(const PrimitiveRenderer&)> draw;
        std::size_t segments;
    };
    const glm::dvec3 zero(0.0);
    // A cube has 12 edges, but each belongs to two faces and is drawn for both, giving 24. The
    // round shapes follow from their segment argument: 2 * 16 for the sphere, 2 * 12 + 4 for the
    // cylinder and 20 + 4 for the cone.
    const std::vector<Row> rows = {
        {"centred line", [&](const PrimitiveRenderer& r) { r.drawLine(zero, 1.0, zero, zero, lineColor, 1.0f); }, 1},
        {"cube: six faces of four", [&](const PrimitiveRenderer& r) {
             r.drawCubeOutline(zero, {0.5, 0.5, 0.5}, zero, zero, lineColor, 1.0f);
         }, 24},
        {"sphere: two rings", [&](const PrimitiveRenderer& r) {
             r.drawSphereOutline(zero, {0.5, 0.5, 0.5}, zero, zero, lineColor, 16, 1.0f);
         }, 32},
        {"cylinder: two rings and four sides", [&](const PrimitiveRenderer& r) {
             r.drawCylinderOutline(zero, {0.5, 0.5, 0.5}, zero, lineColor, 12, 1.0f);
         }, 28},
        {"cone: a ring and four rim lines", [&](const PrimitiveRenderer& r) {
             r.drawConeOutline(zero, 0.5, 60.0, zero, lineColor, 20, 1.0f);
         }, 24},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::RecordingDrawList fresh;
        // The temporary renderer lives until the end of this statement, so the reference taken by
        // the row's function stays valid while it draws.
        row.draw(PrimitiveRenderer(fresh.get(), ImVec2(0.0f, 0.0f), ImVec2(200.0f, 200.0f), glm::dmat4(1.0),
                                   glm::dmat4(1.0), false));
        EXPECT_EQ(fresh.lines().size(), row.segments);
    }
}

TEST_F(PrimitiveRendererTest, LinesAreCentredOrStartAtTheOriginAndTurnAboutThePivot) {
    PrimitiveRenderer renderer = flat(false);
    const glm::dvec3 zero(0.0);
    renderer.drawLine({0.2, 0.1, 0}, 0.6, zero, zero, lineColor, 1.0f);
    renderer.drawLineFromCenter({0.2, 0.1, 0}, 0.6, zero, zero, lineColor, 1.0f);
    // The overload with a direction: x turned by 90 degrees points up, so the end lies 0.5 above
    // the start, at y = 0.6.
    renderer.drawLineFromCenter({0.2, 0.1, 0}, {1, 0, 0}, 0.5, {90, 0, 0}, zero, lineColor, 1.0f);
    // Turned half a turn about a pivot 0.25 up from the origin: the segment points down from
    // half a unit above the origin.
    renderer.drawLineFromCenter({0, 0, 0}, 0.25, {180, 0, 0}, {0, 0.25, 0}, lineColor, 1.0f);
    std::vector<test::ScreenSegment> drawn = lines();
    // In the last line the start (0, 0) swings about (0, 0.25) to (0, 0.5), while its end sits on
    // the pivot and therefore stays where it is.
    ASSERT_EQ(drawn.size(), 4u);
    expectPoint(drawn[0].a, flatScreen(0.2, -0.2));
    expectPoint(drawn[0].b, flatScreen(0.2, 0.4));
    expectPoint(drawn[1].a, flatScreen(0.2, 0.1));
    expectPoint(drawn[1].b, flatScreen(0.2, 0.7));
    expectPoint(drawn[2].b, flatScreen(0.2, 0.6));
    expectPoint(drawn[3].a, flatScreen(0, 0.5));
    expectPoint(drawn[3].b, flatScreen(0, 0.25));
}

TEST_F(PrimitiveRendererTest, ACylinderTurnsAboutItsCentre) {
    PrimitiveRenderer renderer = flat(false);
    // Turned a quarter about y, the cylinder's depth runs along x: its side lines go from
    // x = -d/2 to x = d/2 around the centre.
    renderer.drawCylinderOutline({0.1, 0.2, 0}, {0.4, 0.6, 0.8}, {0, 90, 0}, lineColor, 12, 1.0f);
    std::vector<test::ScreenSegment> drawn = lines();
    // Twelve segments for each ring come first and the four side lines last, so index 27 is the
    // last side.
    ASSERT_EQ(drawn.size(), 28u);
    // The side at local (0, h/2).
    expectPoint(drawn[27].a, flatScreen(0.1 - 0.4, 0.5));
    // The height is not affected by a turn about y, so the side stays at 0.2 + 0.6 / 2 = 0.5.
    expectPoint(drawn[27].b, flatScreen(0.1 + 0.4, 0.5));
    // Both rings are seen edge on at x = centre -/+ d/2.
    for (std::size_t i = 0; i < 12; ++i) {
        // Half the depth of 0.8 on either side of x = 0.1 gives -0.3 and 0.5, which are the pixel
        // columns 70 and 150.
        EXPECT_NEAR(drawn[i].a.x, flatScreen(0.1 - 0.4, 0).x, 0.01f);
        EXPECT_NEAR(drawn[12 + i].a.x, flatScreen(0.1 + 0.4, 0).x, 0.01f);
    }
}

TEST_F(PrimitiveRendererTest, ATransformedCurveIsDrawnThroughTheTransform) {
    emberlume::Curve<glm::dvec3> curve(emberlume::CurveInterpolation::linear);
    curve.points() = {{0.0, glm::dvec3(0.0)}, {1.0, glm::dvec3(0.5, 0.0, 0.0)}};
    // The points were written directly into the curve, so its cache is rebuilt by hand before
    // drawing.
    curve.updateCache();
    PrimitiveRenderer renderer = flat(false);
    // The rotation applies before the move: the end (0.5, 0, 0) turns to (0, 0.5, 0) and then
    // shifts by (0.1, 0.2) to (0.1, 0.7).
    renderer.drawCurve(curve, emberlume::Transform({0.1, 0.2, 0}, {90, 0, 0}, {1, 1, 1}), lineColor, 1.0f);
    std::vector<test::ScreenSegment> drawn = lines();
    ASSERT_FALSE(drawn.empty());
    expectPoint(drawn.front().a, flatScreen(0.1, 0.2));
    expectPoint(drawn.back().b, flatScreen(0.1, 0.7));
}

// Requests below twelve, including zero and negative ones, are raised to twelve, so a ring is
// never degenerate. Larger counts pass through unchanged, as the row with twenty shows.
TEST_F(PrimitiveRendererTest, SegmentCountsAreRaisedToTwelve) {
    struct Row {
        std::string name;
        int segments;
        std::size_t drawn;
    };
    const std::vector<Row> rows = {{"four", 4, 12}, {"zero", 0, 12}, {"negative", -3, 12}, {"twenty", 20, 20}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::RecordingDrawList fresh;
        PrimitiveRenderer renderer(fresh.get(), ImVec2(0.0f, 0.0f), ImVec2(200.0f, 200.0f), glm::dmat4(1.0),
                                   glm::dmat4(1.0), false);
        // The size is the full width and height, so a width of 1.0 starts the ring at x = 0.5,
        // pixel (150, 100).
        renderer.drawCircleOutline({0, 0, 0}, {1.0, 0.5}, {0, 0, 0}, {0, 0, 0}, lineColor, row.segments, 1.0f);
        std::vector<test::ScreenSegment> drawn = fresh.lines();
        ASSERT_EQ(drawn.size(), row.drawn);
        // The first point lies at (w/2, 0), the quarter of the ring at (0, h/2).
        expectPoint(drawn[0].a, flatScreen(0.5, 0.0));
    }
}

// The angle is the full opening, so the radius is length * tan(angle / 2) = 0.8 * tan(45°) = 0.8.
// The ring lies at y = -0.5 + 0.8 = 0.3.
TEST_F(PrimitiveRendererTest, AConeOfNinetyDegreesOpensToItsLength) {
    PrimitiveRenderer renderer = flat(false);
    // Seen from the front with identity matrices, z drops out: the ring shows as a line at
    // y = length from -r to r, the four rim lines start at the apex.
    renderer.drawConeOutline({0, -0.5, 0}, 0.8, 90.0, {0, 0, 0}, lineColor, 12, 1.0f);
    std::vector<test::ScreenSegment> drawn = lines();
    ASSERT_EQ(drawn.size(), 16u);
    // The starting values lie outside the 200 pixel frame on the opposite sides, so the first ring
    // point replaces both.
    float left = 1000.0f;
    float right = -1000.0f;
    // Steps of 30 degrees include both ends of the ring's diameter, so the extremes reach the full
    // radius, at pixels 20 and 180.
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_NEAR(drawn[i].a.y, flatScreen(0, 0.3).y, 0.01f);
        left = std::min(left, drawn[i].a.x);
        right = std::max(right, drawn[i].a.x);
    }
    expectPoint(ImVec2(left, 0), ImVec2(flatScreen(-0.8, 0).x, 0));
    expectPoint(ImVec2(right, 0), ImVec2(flatScreen(0.8, 0).x, 0));
    for (std::size_t i = 12; i < 16; ++i) {
        expectPoint(drawn[i].a, flatScreen(0, -0.5));
    }
    expectPoint(drawn[14].b, flatScreen(0.8, 0.3));
    expectPoint(drawn[15].b, flatScreen(-0.8, 0.3));
}

// Without interpolation there is no curve between the keyframes to draw, yet drawPath still joins
// the points and marks them with circles.
TEST_F(PrimitiveRendererTest, ACurveWithoutInterpolationDrawsOnlyItsPathPoints) {
    emberlume::Curve<glm::dvec3> curve(emberlume::CurveInterpolation::none);
    curve.points() = {{0.0, glm::dvec3(0.0)}, {0.5, glm::dvec3(0.5, 0.0, 0.0)}, {1.0, glm::dvec3(0.5, 0.5, 0.0)}};
    curve.updateCache();
    PrimitiveRenderer renderer = flat(false);
    renderer.drawCurve(curve, lineColor, 1.0f);
    // Checked before drawPath runs, because both calls write to the same recording.
    EXPECT_EQ(recording.vertexCount(), 0);
    renderer.drawPath(curve, lineColor, 4.0f, 1.0f);
    // Two path segments and three circles of 32 segments, four vertices each.
    EXPECT_EQ(recording.vertexCount(), (2 + 3 * PrimitiveRenderer::pathPointSegments) * 4);

    // A separate list, since the shared one already holds the path's vertices and would spoil the
    // segment count.
    test::RecordingDrawList linear;
    curve.interpolation(emberlume::CurveInterpolation::linear);
    // The cache depends on the interpolation, so it is rebuilt after the change and before
    // drawCurve uses it.
    curve.updateCache();
    PrimitiveRenderer(linear.get(), ImVec2(0.0f, 0.0f), ImVec2(200.0f, 200.0f), glm::dmat4(1.0), glm::dmat4(1.0),
                      false)
        .drawCurve(curve, lineColor, 1.0f);
    std::vector<test::ScreenSegment> drawn = linear.lines();
    // The linear curve gives one segment for each entry in its cache, so the count follows the
    // cache instead of a fixed number.
    ASSERT_EQ(drawn.size(), curve.cache().size());
    expectPoint(drawn.front().a, flatScreen(0, 0));
    expectPoint(drawn.back().b, flatScreen(0.5, 0.5));
}

TEST_F(PrimitiveRendererTest, PathPointsBehindTheCameraAreSkipped) {
    // Clipping is on, so the third point at z = -0.5 falls behind the 0.001 threshold while the
    // first two stay visible.
    PrimitiveRenderer renderer = flat(true);
    renderer.drawPath({{0, 0, 0.5}, {0.5, 0, 0.5}, {0.5, 0, -0.5}}, lineColor, 4.0f, 1.0f);
    // Two segments (the second cut), and circles only around the two visible points.
    EXPECT_EQ(recording.vertexCount(), (2 + 2 * PrimitiveRenderer::pathPointSegments) * 4);
    // The billboard circle gets its own list so that a count of zero speaks for it alone. Its
    // centre at z = -0.2 is behind the threshold, which drops the whole circle.
    test::RecordingDrawList billboard;
    PrimitiveRenderer(billboard.get(), ImVec2(0.0f, 0.0f), ImVec2(200.0f, 200.0f), glm::dmat4(1.0), glm::dmat4(1.0),
                      true)
        .drawBillboardCircle({0, 0, -0.2}, lineColor, 5.0f, 12);
    EXPECT_EQ(billboard.vertexCount(), 0);
}

}
}
