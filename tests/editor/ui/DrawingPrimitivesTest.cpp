/*
 * Checks the drawing helpers by the vertices and indices they add to an ImGui draw list, without
 * rendering anything. draw() opens a canvas window for one frame, runs a body on its list and
 * copies out what was added, and the tests compare positions, colours and counts with values
 * worked out by hand. The tests of draggable handles use frameWith() instead, because a click
 * exists only as a change between two frames. Both go through the same gui object, so pointer and
 * button states carry over from one frame to the next within a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/ui/ImGuiDrawUtil.h"
#include "tests/support/HeadlessImGui.h"

namespace lumeditor::ui {
namespace {

constexpr float pi = std::numbers::pi_v<float>;
// A thousandth of a pixel, or of a radian where angles are compared: enough for float rounding at
// coordinates of a few hundred.
constexpr float tolerance = 1e-3f;

// What one helper added to a draw list: its vertices and the number of indices.
struct Added {
    // A copy, because ImGui refills the draw list's buffers in the next frame.
    std::vector<ImDrawVert> vertices;
    int indexCount = 0;
};

// Draws into a borderless window that covers the display, with anti-aliasing off so that every
// filled shape has exactly one vertex per point and every line one quad per segment.
class DrawingPrimitivesTest : public ::testing::Test {
protected:
    // Measures the buffers before and after the body and keeps the difference. The pointer is not
    // touched, so it stays where the last frameWith() put it.
    Added draw(const std::function<void(ImDrawList*)>& body) {
        Added added;
        gui.frame([&] {
            ImDrawList* drawList = beginCanvas();
            // Taken after the canvas has begun, so anything the window itself drew is left out.
            int vertexStart = drawList->VtxBuffer.Size;
            int indexStart = drawList->IdxBuffer.Size;
            body(drawList);
            added.vertices.assign(drawList->VtxBuffer.Data + vertexStart, drawList->VtxBuffer.Data + drawList->VtxBuffer.Size);
            added.indexCount = drawList->IdxBuffer.Size - indexStart;
            ImGui::End();
        });
        return added;
    }

    // One frame of the canvas with the pointer at a place and the left button in a state.
    void frameWith(ImVec2 mouse, bool down, const std::function<void(ImDrawList*)>& body) {
        // The pointer and button are set before the frame begins, because ImGui derives presses
        // and releases from the difference to the frame before.
        ImGui::GetIO().MousePos = mouse;
        ImGui::GetIO().MouseDown[0] = down;
        gui.frame([&] {
            body(beginCanvas());
            ImGui::End();
        });
    }

    // Leaves the window open: the caller has to call ImGui::End(). The window starts at the
    // display's origin, and NoMove keeps a press on the canvas from dragging the window along.
    static ImDrawList* beginCanvas() {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(600.0f, 600.0f));
        ImGui::Begin("canvas", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBackground);
        ImDrawList* drawList = ImGui::GetWindowDrawList();
        // Begin() sets the list's flags anew in every frame, so clearing them has to follow it
        // each time.
        drawList->Flags = ImDrawListFlags_None;
        return drawList;
    }

    // GoogleTest builds a new fixture, and with it a new gui, for each test; the frames of one
    // test share it.
    lumeditor::test::HeadlessImGui gui;
};

void expectNear(ImVec2 actual, ImVec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// The points are spaced a little closer than a full turn divided by N, so that N + 1 of them end
// one step before the start. With 8 segments the spacing is 360 * 7 / 64 = 39.375 degrees, and the
// ninth point lies at 8 * 39.375 = 315 degrees, 45 short of a turn.
TEST_F(DrawingPrimitivesTest, EllipsesHaveOneMorePointThanSegmentsAndStopOneStepShortOfATurn) {
    const ImVec2 centre(100.0f, 80.0f);
    const ImVec2 radii(40.0f, 20.0f);
    for (int segments : {3, 8, 24}) {
        SCOPED_TRACE(segments);
        Added filled = draw([&](ImDrawList* list) { ImGui::DrawEllipse(list, centre, radii, 0xff00ff00, segments); });
        ASSERT_EQ(filled.vertices.size(), static_cast<std::size_t>(segments + 1));
        // A convex shape is filled as a fan of two fewer triangles than it has points: 8 segments
        // give 9 points, 7 triangles and 21 indices.
        EXPECT_EQ(filled.indexCount, (segments - 1) * 3);
        const float n = static_cast<float>(segments);
        for (int i = 0; i <= segments; ++i) {
            float angle = 2.0f * pi * static_cast<float>(i) * (n - 1.0f) / (n * n);
            expectNear(filled.vertices[static_cast<std::size_t>(i)].pos,
                       ImVec2(centre.x + radii.x * std::cos(angle), centre.y + radii.y * std::sin(angle)));
        }
        // The gap the closing edge spans is one step of 2 pi / N.
        ImVec2 last = filled.vertices.back().pos;
        // Dividing by the radii maps the ellipse back to a unit circle, so atan2 returns the angle
        // the point was made from. Its result lies between -pi and pi, which is why 315 degrees
        // reads as -45.
        float lastAngle = std::atan2((last.y - centre.y) / radii.y, (last.x - centre.x) / radii.x);
        EXPECT_NEAR(lastAngle, -2.0f * pi / n, tolerance);
        EXPECT_EQ(filled.vertices.front().col, 0xff00ff00u);

        Added outline =
            draw([&](ImDrawList* list) { ImGui::DrawEllipseOutline(list, centre, radii, 0xff00ff00, segments, 1.0f); });
        // A closed polyline: one quad per point, the last joining back to the first.
        EXPECT_EQ(outline.vertices.size(), static_cast<std::size_t>((segments + 1) * 4));
    }
}

// A shape needs at least three segments, two radii above zero and a visible colour. ImGui packs
// alpha into the top byte, so 0x00ffffff is white with alpha zero.
TEST_F(DrawingPrimitivesTest, EllipsesThatCanNotBeSeenDrawNothing) {
    struct Case {
        const char* name;
        ImVec2 radii;
        ImU32 color;
        int segments;
    };
    const Case cases[] = {
        {"two segments", {10.0f, 10.0f}, 0xffffffff, 2},
        {"no segments", {10.0f, 10.0f}, 0xffffffff, 0},
        {"zero x radius", {0.0f, 10.0f}, 0xffffffff, 16},
        {"zero y radius", {10.0f, 0.0f}, 0xffffffff, 16},
        {"transparent", {10.0f, 10.0f}, 0x00ffffff, 16},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Both helpers draw into the same list, so the empty result below covers the filled shape
        // and the outline together.
        Added filled = draw([&](ImDrawList* list) {
            ImGui::DrawEllipse(list, ImVec2(50.0f, 50.0f), row.radii, row.color, row.segments);
            ImGui::DrawEllipseOutline(list, ImVec2(50.0f, 50.0f), row.radii, row.color, row.segments, 1.0f);
            // Points left in the path would be joined to the next shape drawn on this list, so a
            // helper that gives up early must not leave any behind.
            EXPECT_EQ(list->_Path.Size, 0);
        });
        EXPECT_TRUE(filled.vertices.empty());
    }
}

// A quarter turn in 4 segments has 5 arc points, and the middle one, index 2, sits at 45 degrees:
// 30 * cos(45) is about 21.2, so it lies near (121.2, 121.2).
TEST_F(DrawingPrimitivesTest, ASectorIsItsArcClosedAtTheCentre) {
    const ImVec2 centre(100.0f, 100.0f);
    Added sector = draw([&](ImDrawList* list) {
        ImGui::DrawCircleArc(list, centre, 30.0f, 0.0f, pi / 2.0f, 0xff0000ff, 4);
        EXPECT_EQ(list->_Path.Size, 0);
    });
    // Five arc points from +x turning clockwise on screen to +y, then the centre.
    ASSERT_EQ(sector.vertices.size(), 6u);
    expectNear(sector.vertices[0].pos, ImVec2(130.0f, 100.0f));
    expectNear(sector.vertices[2].pos, ImVec2(100.0f + 30.0f * std::cos(pi / 4.0f), 100.0f + 30.0f * std::sin(pi / 4.0f)));
    expectNear(sector.vertices[4].pos, ImVec2(100.0f, 130.0f));
    expectNear(sector.vertices[5].pos, centre);
}

// The rectangle is 20 x 20 around (20, 30). Turned by 45 degrees, its corners lie half a diagonal
// from the centre, 10 * sqrt(2) or about 14.1, so the diamond reaches beyond the rectangle it was
// given: its top is at y = 15.9, not 20.
TEST_F(DrawingPrimitivesTest, ADiamondIsItsSquareTurnedToStandOnACorner) {
    Added diamond = draw([&](ImDrawList* list) {
        ImGui::DrawDiamond(list, ImVec2(10.0f, 20.0f), ImVec2(30.0f, 40.0f), 0xffffffff, 0.0f, 0);
        // The diamond is made with the shared rotation start, which it leaves at its own first
        // vertex. Its effect on an enclosing rotation is tested in RotationEdgeCases.
        EXPECT_EQ(ImGui::rotationStartIndex, list->VtxBuffer.Size - 4);
    });
    ASSERT_EQ(diamond.vertices.size(), 4u);
    const float half = 10.0f * std::sqrt(2.0f);
    // The rectangle's corners in its own order (top left, top right, bottom right, bottom left)
    // become the top, right, bottom and left corners.
    expectNear(diamond.vertices[0].pos, ImVec2(20.0f, 30.0f - half));
    expectNear(diamond.vertices[1].pos, ImVec2(20.0f + half, 30.0f));
    expectNear(diamond.vertices[2].pos, ImVec2(20.0f, 30.0f + half));
    expectNear(diamond.vertices[3].pos, ImVec2(20.0f - half, 30.0f));
}

// The body comes first as a rectangle: with length 100 and thickness 10 from (50, 60) it spans
// (50, 55) to (150, 65). The caps follow with 48 vertices each.
TEST_F(DrawingPrimitivesTest, ACapsuleIsABodyAndTwoRoundCaps) {
    const ImVec2 start(50.0f, 60.0f);
    Added capsule = draw([&](ImDrawList* list) { ImGui::DrawSegment(list, start, 100.0f, 10.0f, 0xffffffff); });
    ASSERT_EQ(capsule.vertices.size(), 4u + 48u + 48u);
    expectNear(capsule.vertices[0].pos, ImVec2(50.0f, 55.0f));
    expectNear(capsule.vertices[2].pos, ImVec2(150.0f, 65.0f));
    for (std::size_t i = 4; i < capsule.vertices.size(); ++i) {
        // Indices 4 to 51 belong to the cap at the start and 52 to 99 to the one at the far end.
        // Their vertices all lie on a rim of radius 5, half the thickness.
        ImVec2 centre = i < 52 ? start : ImVec2(150.0f, 60.0f);
        ImVec2 p = capsule.vertices[i].pos;
        EXPECT_NEAR(std::hypot(p.x - centre.x, p.y - centre.y), 5.0f, tolerance) << i;
    }
}

// The board is one light rectangle with a quad on top for each dark cell, row by row. A 25 x 15
// board with cells of 10 has 3 columns and 2 rows; its dark cells are columns 0 and 2 of the first
// row and column 1 of the second, with the last column cut to 5 pixels and the last row too.
TEST_F(DrawingPrimitivesTest, TheCheckerboardStartsDarkAndCutsCellsAtTheEdges) {
    constexpr ImU32 base = 0xff666666;
    constexpr ImU32 dark = 0xff404040;
    struct Rect {
        ImVec2 min;
        ImVec2 max;
    };
    struct Case {
        const char* name;
        ImVec2 min;
        ImVec2 max;
        float cell;
        std::vector<Rect> darkCells;
    };
    // The offset case shows that the pattern starts at the rectangle's own corner. Counted from
    // the screen's origin, (100, 50) would be column 10, row 5, and the first cell would be light.
    const Case cases[] = {
        {"two rows, cut at right and bottom", {0.0f, 0.0f}, {25.0f, 15.0f}, 10.0f,
         {{{0.0f, 0.0f}, {10.0f, 10.0f}}, {{20.0f, 0.0f}, {25.0f, 10.0f}}, {{10.0f, 10.0f}, {20.0f, 15.0f}}}},
        {"smaller than a cell", {5.0f, 5.0f}, {9.0f, 8.0f}, 10.0f, {{{5.0f, 5.0f}, {9.0f, 8.0f}}}},
        {"offset rectangle", {100.0f, 50.0f}, {120.0f, 70.0f}, 10.0f,
         {{{100.0f, 50.0f}, {110.0f, 60.0f}}, {{110.0f, 60.0f}, {120.0f, 70.0f}}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Added board = draw([&](ImDrawList* list) { ImGui::DrawCheckerboard(list, row.min, row.max, row.cell); });
        ASSERT_EQ(board.vertices.size(), 4 + 4 * row.darkCells.size());
        expectNear(board.vertices[0].pos, row.min);
        expectNear(board.vertices[2].pos, row.max);
        EXPECT_EQ(board.vertices[0].col, base);
        for (std::size_t cell = 0; cell < row.darkCells.size(); ++cell) {
            // The first four vertices are the light base, so dark cell 0 starts at index 4.
            const ImDrawVert* corners = &board.vertices[4 + 4 * cell];
            expectNear(corners[0].pos, row.darkCells[cell].min);
            expectNear(corners[2].pos, row.darkCells[cell].max);
            EXPECT_EQ(corners[0].col, dark);
        }
    }
    // A NaN needs its own case because comparisons with it are false: a test for cell <= 0 alone
    // would let it pass.
    for (float cell : {0.0f, -4.0f, std::nanf("")}) {
        SCOPED_TRACE(cell);
        Added nothing =
            draw([&](ImDrawList* list) { ImGui::DrawCheckerboard(list, ImVec2(0.0f, 0.0f), ImVec2(40.0f, 40.0f), cell); });
        EXPECT_TRUE(nothing.vertices.empty());
    }
}

// Vertex counts tell which parts were drawn: a path of three points with its curve gives 2 lines
// and 3 circles, 2 * 4 + 3 * 128 = 392 vertices.
TEST_F(DrawingPrimitivesTest, PathsDrawLinesBetweenPointsAndCirclesOnlyForPointsThatExist) {
    const std::vector<ImVec2> points{{10.0f, 10.0f}, {50.0f, 10.0f}, {50.0f, 40.0f}};
    const std::vector<ImVec2> one{{10.0f, 10.0f}};
    const std::vector<ImVec2> none;
    const ImVec2 offset(100.0f, 200.0f);
    constexpr std::size_t lineVertices = 4;
    // A circle outline is expected as 32 segments of one quad each.
    constexpr std::size_t circleVertices = 32 * 4;
    struct Case {
        const char* name;
        std::function<void(ImDrawList*)> body;
        std::size_t vertices;
    };
    // The index cases reach past the end in two ways. Index 3 is one too many for three points,
    // while -1 converted to size_t is the largest index there is, where adding one would wrap
    // around to zero and look valid.
    const Case cases[] = {
        {"curve of three points", [&](ImDrawList* l) { ImGui::DrawPathCurve(l, points, offset, 0xffffffff, 1.0f); },
         2 * lineVertices},
        {"curve of one point", [&](ImDrawList* l) { ImGui::DrawPathCurve(l, one, offset, 0xffffffff, 1.0f); }, 0},
        {"path with points and curve",
         [&](ImDrawList* l) { ImGui::DrawPath(l, points, points, offset, 0xffffffff, 4.0f, 1.0f); },
         2 * lineVertices + 3 * circleVertices},
        {"path without points", [&](ImDrawList* l) { ImGui::DrawPath(l, none, points, offset, 0xffffffff, 4.0f, 1.0f); },
         2 * lineVertices},
        {"point inside", [&](ImDrawList* l) { ImGui::DrawPathPoint(l, points, 2, offset, 0xffffffff, 4.0f, 1.0f); },
         circleVertices},
        {"point just past the end", [&](ImDrawList* l) { ImGui::DrawPathPoint(l, points, 3, offset, 0xffffffff, 4.0f, 1.0f); },
         0},
        {"point far past the end",
         [&](ImDrawList* l) { ImGui::DrawPathPoint(l, points, static_cast<std::size_t>(-1), offset, 0xffffffff, 4.0f, 1.0f); },
         0},
        {"point of an empty path", [&](ImDrawList* l) { ImGui::DrawPathPoint(l, none, 0, offset, 0xffffffff, 4.0f, 1.0f); },
         0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Added added = draw(row.body);
        EXPECT_EQ(added.vertices.size(), row.vertices);
    }
    // The circle lies around the offset point.
    Added circle = draw([&](ImDrawList* l) { ImGui::DrawPathPoint(l, points, 1, offset, 0xffffffff, 4.0f, 1.0f); });
    // The outline's vertices are spread evenly around the circle, so their average is its centre:
    // point 1 at (50, 10) plus the offset (100, 200) is (150, 210).
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (const ImDrawVert& vertex : circle.vertices) {
        sumX += vertex.pos.x;
        sumY += vertex.pos.y;
    }
    expectNear(ImVec2(sumX / static_cast<float>(circle.vertices.size()), sumY / static_cast<float>(circle.vertices.size())),
               ImVec2(150.0f, 210.0f));
}

// The same shapes are drawn once plainly and once inside the pair, and each turned vertex is
// compared with the plain one rotated by hand. Text is included because its glyph quads have to
// turn along with the filled shapes.
TEST_F(DrawingPrimitivesTest, TheRotationPairTurnsEverythingBetweenItAboutTheCentre) {
    const ImVec2 centre(200.0f, 150.0f);
    for (float angle : {0.0f, pi / 2.0f, -pi / 3.0f, 2.5f}) {
        SCOPED_TRACE(angle);
        Added straight = draw([&](ImDrawList* list) {
            ImGui::DrawSegment(list, ImVec2(210.0f, 150.0f), 40.0f, 6.0f, 0xffffffff);
            ImGui::DrawText(list, ImVec2(220.0f, 170.0f), 0xffffffff, "Ab");
        });
        Added turned = draw([&](ImDrawList* list) {
            ImGui::BeginRotation(list);
            ImGui::DrawSegment(list, ImVec2(210.0f, 150.0f), 40.0f, 6.0f, 0xffffffff);
            ImGui::DrawText(list, ImVec2(220.0f, 170.0f), 0xffffffff, "Ab");
            ImGui::EndRotation(list, angle, centre);
        });
        ASSERT_EQ(straight.vertices.size(), turned.vertices.size());
        ASSERT_FALSE(turned.vertices.empty());
        for (std::size_t i = 0; i < turned.vertices.size(); ++i) {
            ImVec2 p = straight.vertices[i].pos;
            float x = p.x - centre.x;
            float y = p.y - centre.y;
            // The usual rotation formula about the centre. As y grows downwards on screen, a
            // positive angle turns clockwise.
            expectNear(turned.vertices[i].pos, ImVec2(x * std::cos(angle) - y * std::sin(angle) + centre.x,
                                                      x * std::sin(angle) + y * std::cos(angle) + centre.y));
            // Turning moves positions alone; texture coordinates and colours have to come through
            // exactly, or glyphs would show the wrong part of the font texture.
            EXPECT_EQ(turned.vertices[i].uv.x, straight.vertices[i].uv.x);
            EXPECT_EQ(turned.vertices[i].col, straight.vertices[i].col);
        }
    }
    // A quarter turn is clockwise on screen: +x goes to +y.
    Added quarter = draw([&](ImDrawList* list) {
        ImGui::BeginRotation(list);
        // The line reaches 50 pixels to the right of the centre, so after a quarter turn its
        // lowest vertex should lie about 50 below it. The pixel of tolerance allows for where the
        // line's quad exactly ends.
        ImGui::DrawLine(list, centre, ImVec2(centre.x + 50.0f, centre.y), 0xffffffff, 2.0f);
        ImGui::EndRotation(list, pi / 2.0f, centre);
    });
    float maxY = 0.0f;
    for (const ImDrawVert& vertex : quarter.vertices) {
        maxY = std::max(maxY, vertex.pos.y);
    }
    EXPECT_NEAR(maxY, centre.y + 50.0f, 1.0f);
}

TEST_F(DrawingPrimitivesTest, RotationEdgeCases) {
    // The line and the diamond add four vertices each, so in the reference 0 to 3 are the line and
    // 4 to 7 the diamond.
    auto line = [](ImDrawList* list) { ImGui::DrawLine(list, ImVec2(0.0f, 0.0f), ImVec2(10.0f, 0.0f), 0xffffffff, 1.0f); };
    auto diamond = [](ImDrawList* list) {
        ImGui::DrawDiamond(list, ImVec2(100.0f, 100.0f), ImVec2(110.0f, 110.0f), 0xffffffff, 0.0f, 0);
    };
    Added reference = draw([&](ImDrawList* list) {
        line(list);
        diamond(list);
    });
    ASSERT_EQ(reference.vertices.size(), 8u);

    // With nothing drawn inside the pair there is nothing to turn, and the line drawn before it
    // has to keep its place although the angle is not zero.
    Added nothingBetween = draw([&](ImDrawList* list) {
        line(list);
        ImGui::BeginRotation(list);
        ImGui::EndRotation(list, 1.0f, ImVec2(5.0f, 5.0f));
    });
    ASSERT_EQ(nothingBetween.vertices.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        expectNear(nothingBetween.vertices[i].pos, reference.vertices[i].pos);
    }

    // A diamond inside the pair moves the recorded start: the line before it stays put, and the
    // diamond turns a further half turn about its own centre.
    Added withDiamond = draw([&](ImDrawList* list) {
        ImGui::BeginRotation(list);
        line(list);
        diamond(list);
        ImGui::EndRotation(list, pi, ImVec2(105.0f, 105.0f));
    });
    ASSERT_EQ(withDiamond.vertices.size(), 8u);
    for (std::size_t i = 0; i < 4; ++i) {
        expectNear(withDiamond.vertices[i].pos, reference.vertices[i].pos);
    }
    // The end point turns the diamond about its own centre (105, 105) by pi, which maps a
    // coordinate p to 2 * 105 - p = 210 - p.
    for (std::size_t i = 4; i < 8; ++i) {
        ImVec2 p = reference.vertices[i].pos;
        expectNear(withDiamond.vertices[i].pos, ImVec2(210.0f - p.x, 210.0f - p.y));
    }
}

// The helper reports the click but does not begin the drag: the caller sets the dragging flag, and
// the helper keeps it while the button is held, even away from the handle, and clears it on
// release.
TEST_F(DrawingPrimitivesTest, HandlesReportTheClickFrameAndFollowTheCallersDrag) {
    const ImVec2 min(100.0f, 100.0f);
    const ImVec2 max(140.0f, 130.0f);
    bool clicked = false;
    bool dragging = false;
    auto handle = [&](ImDrawList* list) {
        ImGui::DrawDraggableRectangle(list, min, max, 0x80ff0000, ImGuiMouseCursor_Hand, clicked, dragging);
    };
    struct Step {
        const char* name;
        ImVec2 mouse;
        bool down;
        // The value the caller gives the dragging flag before the call, standing in for code that
        // starts a drag after it has seen the click.
        bool draggingOnEntry;
        bool clicked;
        bool dragging;
        ImGuiMouseCursor cursor;
    };
    const Step steps[] = {
        {"pointer outside", {50.0f, 50.0f}, false, false, false, false, ImGuiMouseCursor_Arrow},
        {"hover", {120.0f, 110.0f}, false, false, false, false, ImGuiMouseCursor_Hand},
        {"press on the handle", {120.0f, 110.0f}, true, false, true, false, ImGuiMouseCursor_Hand},
        {"held, caller starts a drag", {125.0f, 115.0f}, true, true, false, true, ImGuiMouseCursor_Hand},
        {"dragged off the handle", {300.0f, 300.0f}, true, true, false, true, ImGuiMouseCursor_Hand},
        {"released off the handle", {300.0f, 300.0f}, false, true, false, false, ImGuiMouseCursor_Arrow},
        {"press outside", {300.0f, 300.0f}, true, false, false, false, ImGuiMouseCursor_Arrow},
    };
    // The steps form one continuous gesture, so their order matters: a press counts as a click
    // only if the button was up in the step before.
    for (const auto& row : steps) {
        SCOPED_TRACE(row.name);
        dragging = row.draggingOnEntry;
        frameWith(row.mouse, row.down, handle);
        EXPECT_EQ(clicked, row.clicked);
        EXPECT_EQ(dragging, row.dragging);
        EXPECT_EQ(ImGui::GetMouseCursor(), row.cursor);
    }
    // Outline and shadow: the shadow is black with the handle's alpha, one pixel left and down.
    Added drawn = draw(handle);
    ASSERT_FALSE(drawn.vertices.empty());
    // The shadow comes first in the buffer, so the handle's own colour is painted over it.
    EXPECT_EQ(drawn.vertices.front().col, 0x80000000u);
    EXPECT_EQ(drawn.vertices.back().col, 0x80ff0000u);
}

TEST_F(DrawingPrimitivesTest, HandleHitAreas) {
    struct Case {
        const char* name;
        ImVec2 mouse;
        // The corner case at (218, 218) is 18 pixels away on both axes, inside the square that
        // ends at 220, yet about 25.5 from the centre and so outside the circle.
        bool circleHit;
    };
    // A circle of radius 20 at (200, 200) is grabbed anywhere in its bounding square.
    const Case cases[] = {
        {"centre", {200.0f, 200.0f}, true},
        {"corner of the square, outside the circle", {218.0f, 218.0f}, true},
        {"just outside the square", {222.0f, 200.0f}, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        bool clicked = false;
        bool dragging = false;
        auto handle = [&](ImDrawList* list) {
            ImGui::DrawDraggableCircle(list, ImVec2(200.0f, 200.0f), 20.0f, 0xffffffff, ImGuiMouseCursor_ResizeAll,
                                       clicked, dragging);
        };
        // A hover frame precedes the press so that the button goes down over a handle already
        // under the pointer. The release at the end of the loop leaves the button up for the next
        // row.
        frameWith(row.mouse, false, handle);
        frameWith(row.mouse, true, handle);
        EXPECT_EQ(clicked, row.circleHit);
        // A hit does not set the dragging flag either; starting the drag is left to the caller
        // here too.
        EXPECT_FALSE(dragging);
        frameWith(row.mouse, false, handle);
    }
}

// The three zones overlap near the ends, yet a click may set one flag at most. With a length of 8
// and a thickness of 20 the start cap covers x from 90 to 110 and the end cap 98 to 118, so the
// pointer at 104 is in both; the click goes to the end cap while the cursor comes from the start
// cap.
TEST_F(DrawingPrimitivesTest, CapsuleHandlesPickOneZonePerClick) {
    struct Case {
        const char* name;
        float length;
        ImVec2 mouse;
        bool body;
        bool start;
        bool end;
        ImGuiMouseCursor cursor;
    };
    // Capsule from (100, 100), thickness 20: caps are the squares of side 20 around each end.
    const Case cases[] = {
        {"body", 200.0f, {200.0f, 100.0f}, true, false, false, ImGuiMouseCursor_ResizeAll},
        {"start cap", 200.0f, {95.0f, 100.0f}, false, true, false, ImGuiMouseCursor_ResizeEW},
        {"end cap", 200.0f, {305.0f, 100.0f}, false, false, true, ImGuiMouseCursor_Hand},
        // The cursor follows the first hovered zone in body, start, end order, here the start cap.
        {"shorter than thick: the end cap wins", 8.0f, {104.0f, 100.0f}, false, false, true, ImGuiMouseCursor_ResizeEW},
        {"outside", 200.0f, {200.0f, 150.0f}, false, false, false, ImGuiMouseCursor_Arrow},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Unlike the clicked flag of the other handles, these flags live on between frames: the
        // press sets one and the release clears it.
        bool body = false;
        bool start = false;
        bool end = false;
        auto handle = [&](ImDrawList* list) {
            ImGui::DrawDraggableSegment(list, ImVec2(100.0f, 100.0f), row.length, 20.0f, 0xffffffff,
                                        ImGuiMouseCursor_ResizeAll, ImGuiMouseCursor_ResizeEW, ImGuiMouseCursor_Hand,
                                        body, start, end);
        };
        frameWith(row.mouse, false, handle);
        frameWith(row.mouse, true, handle);
        EXPECT_EQ(body, row.body);
        EXPECT_EQ(start, row.start);
        EXPECT_EQ(end, row.end);
        EXPECT_EQ(ImGui::GetMouseCursor(), row.cursor);
        // The flag stays while the button is held away from the zone and ends on release.
        frameWith(ImVec2(500.0f, 500.0f), true, handle);
        // Checks that some flag is still set, as the exact one was compared right after the press.
        EXPECT_EQ(body || start || end, row.body || row.start || row.end);
        frameWith(ImVec2(500.0f, 500.0f), false, handle);
        EXPECT_FALSE(body || start || end);
    }
}

}
}
