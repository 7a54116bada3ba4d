/*
 * Draws shapes, paths, checkerboards and mouse handles into an ImGui draw list. The draggable
 * functions draw first, then test the mouse against the same geometry and report through the
 * caller's flags, which carry a drag from one frame to the next. Rotation works on vertices
 * already in the list: BeginRotation stores where they start and EndRotation turns all from there
 * to the end. That start is one shared variable which DrawDiamond also sets, so rotations do not
 * nest and a diamond does not belong between the two calls.
 */
#include "editor/ui/ImGuiDrawUtil.h"

#include <cmath>
#include <numbers>

#include <imgui_internal.h>

namespace ImGui {

// Index into the vertex buffer of whichever list stored it last, so it has meaning only for that
// same list.
int rotationStartIndex = 0;

namespace {

constexpr float handleThickness = 2.0f;
// One pixel left and one down, as screen y grows downward.
const ImVec2 handleShadowOffset(-1.0f, 1.0f);
constexpr int handleSegments = 48;
constexpr int pathPointSegments = 32;
// The base grey fills the whole rectangle and the darker grey covers alternate cells.
constexpr ImU32 checkerboardBaseColor = 0xff666666;
constexpr ImU32 checkerboardCellColor = 0xff404040;
// cos 45 degrees = sin 45 degrees, as single precision rounds it.
constexpr float diamondCosine = 0.70710677f;

ImVec2 add(ImVec2 a, ImVec2 b) { return ImVec2(a.x + b.x, a.y + b.y); }

// Black with the handle's alpha: a shadow that fades with its handle.
ImU32 shadowColor(ImU32 color) {
    ImVec4 components = ColorConvertU32ToFloat4(color);
    // Only alpha survives: half-transparent white becomes half-transparent black.
    components.x = 0.0f;
    components.y = 0.0f;
    components.z = 0.0f;
    return ColorConvertFloat4ToU32(components);
}

// Turns the vertices from rotationStartIndex to the end about the centre; uv, colours and
// indices stay.
void rotateVertices(ImDrawList* drawList, float cosine, float sine, ImVec2 centre) {
    // The range runs to the end of the buffer, so anything added after the start index turns too.
    // For a quarter turn (cosine 0, sine 1) a vertex at (10, 0) from the centre moves to (0, 10),
    // which is clockwise on screen.
    for (int index = rotationStartIndex; index < drawList->VtxBuffer.Size; ++index) {
        ImVec2& position = drawList->VtxBuffer[index].pos;
        float x = position.x - centre.x;
        float y = position.y - centre.y;
        position = ImVec2(x * cosine - y * sine + centre.x, x * sine + y * cosine + centre.y);
    }
}

// The points of an ellipse in the list's path. The last point stops one step short of a full
// turn; filling or closing the path joins it back to the first.
bool buildEllipsePath(ImDrawList* drawList, ImVec2 centre, ImVec2 radii, ImU32 color, int segments) {
    // These cases return before any point is added, so the callers draw nothing.
    if ((color & IM_COL32_A_MASK) == 0 || segments <= 2 || radii.x == 0.0f || radii.y == 0.0f) {
        return false;
    }
    const float n = static_cast<float>(segments);
    // With 4 segments the step is 67.5 degrees, and the five points lie at 0, 67.5, 135, 202.5 and
    // 270 degrees; the closing edge spans the remaining 90.
    const float step = 2.0f * std::numbers::pi_v<float> * (n - 1.0f) / (n * n);
    for (int i = 0; i <= segments; ++i) {
        float angle = step * static_cast<float>(i);
        drawList->PathLineTo(ImVec2(centre.x + radii.x * std::cos(angle), centre.y + radii.y * std::sin(angle)));
    }
    return true;
}

// The rectangle test looks only at the mouse position and the clip area; the window test keeps a
// handle from reacting through another window lying on top.
bool hoveredRectangle(ImVec2 min, ImVec2 max) { return IsWindowHovered() && IsMouseHoveringRect(min, max, true); }

// A handle reports its click; the drag belongs to the caller, which passes it back in.
void handleInteraction(bool hovered, ImGuiMouseCursor cursor, bool& clicked, bool& dragging) {
    // On the frame of the click only clicked becomes true. This function never sets dragging, it
    // only ends it on release, so a caller that wants a drag sets it after seeing the click.
    clicked = false;
    if (dragging) {
        dragging = IsMouseDown(ImGuiMouseButton_Left);
    } else if (hovered && IsMouseClicked(ImGuiMouseButton_Left, false)) {
        clicked = true;
    }
    // Testing dragging as well keeps the cursor when the mouse outruns the handle.
    if (hovered || clicked || dragging) {
        SetMouseCursor(cursor);
    }
}

// One grab zone's drag flag: kept while the button stays down once set; a click on the zone sets
// it. Returns whether the click started this frame.
bool updateDragFlag(bool hovered, bool& flag) {
    // Hover is ignored during a drag, so a fast mouse that leaves the zone does not drop it.
    if (flag) {
        flag = IsMouseDown(ImGuiMouseButton_Left);
        return false;
    }
    if (hovered && IsMouseClicked(ImGuiMouseButton_Left, false)) {
        flag = true;
        return true;
    }
    return false;
}

}

void DrawText(ImDrawList* drawList, ImVec2 position, ImU32 color, const char* text) {
    drawList->AddText(position, color, text);
}

void DrawText(ImDrawList* drawList, ImFont* font, float fontSize, ImVec2 position, ImU32 color, const char* text) {
    // The null end pointer means the text runs to its terminating zero, and a wrap width of 0
    // turns wrapping off.
    drawList->AddText(font, fontSize, position, color, text, nullptr, 0.0f, nullptr);
}

void DrawLine(ImDrawList* drawList, ImVec2 from, ImVec2 to, ImU32 color, float thickness) {
    drawList->AddLine(from, to, color, thickness);
}

void DrawPolyline(ImDrawList* drawList, const std::vector<ImVec2>& points, ImU32 color, ImDrawFlags flags,
                  float thickness) {
    // Fewer than two points draw nothing.
    drawList->AddPolyline(points.data(), static_cast<int>(points.size()), color, flags, thickness);
}

void DrawRectangle(ImDrawList* drawList, ImVec2 min, ImVec2 max, ImU32 color, float rounding, ImDrawFlags flags) {
    drawList->AddRectFilled(min, max, color, rounding, flags);
}

void DrawRectangleOutline(ImDrawList* drawList, ImVec2 min, ImVec2 max, ImU32 color, float rounding, ImDrawFlags flags,
                          float thickness) {
    drawList->AddRect(min, max, color, rounding, flags, thickness);
}

void DrawTriangle(ImDrawList* drawList, ImVec2 a, ImVec2 b, ImVec2 c, ImU32 color) {
    drawList->AddTriangleFilled(a, b, c, color);
}

void DrawTriangleOutline(ImDrawList* drawList, ImVec2 a, ImVec2 b, ImVec2 c, ImU32 color, float thickness) {
    drawList->AddTriangle(a, b, c, color, thickness);
}

void DrawCircle(ImDrawList* drawList, ImVec2 centre, float radius, ImU32 color, int segments) {
    drawList->AddCircleFilled(centre, radius, color, segments);
}

void DrawCircleOutline(ImDrawList* drawList, ImVec2 centre, float radius, ImU32 color, int segments, float thickness) {
    drawList->AddCircle(centre, radius, color, segments, thickness);
}

void DrawCircleArc(ImDrawList* drawList, ImVec2 centre, float radius, float startAngle, float endAngle, ImU32 color,
                   int segments) {
    // Angles are in radians and grow clockwise on screen, starting from the positive x axis.
    drawList->PathArcTo(centre, radius, startAngle, endAngle, segments);
    // An arc of radius 0 adds only the centre, closing the sector.
    drawList->PathArcTo(centre, 0.0f, endAngle, startAngle, segments);
    // The fill expects a convex outline, which a sector is while it spans at most half a turn.
    drawList->AddConvexPolyFilled(drawList->_Path.Data, drawList->_Path.Size, color);
    // The fill reads the path without emptying it; points left behind would join the next shape
    // built there.
    drawList->PathClear();
}

void DrawEllipse(ImDrawList* drawList, ImVec2 centre, ImVec2 radii, ImU32 color, int segments) {
    if (buildEllipsePath(drawList, centre, radii, color, segments)) {
        drawList->AddConvexPolyFilled(drawList->_Path.Data, drawList->_Path.Size, color);
    }
    // Clearing happens whether or not anything was drawn, so the list's path is empty on return.
    drawList->PathClear();
}

void DrawEllipseOutline(ImDrawList* drawList, ImVec2 centre, ImVec2 radii, ImU32 color, int segments, float thickness) {
    if (buildEllipsePath(drawList, centre, radii, color, segments)) {
        drawList->AddPolyline(drawList->_Path.Data, drawList->_Path.Size, color, ImDrawFlags_Closed, thickness);
    }
    drawList->PathClear();
}

void DrawDiamond(ImDrawList* drawList, ImVec2 min, ImVec2 max, ImU32 color, float rounding, ImDrawFlags flags) {
    // Taken before the rectangle is added, so only its own vertices turn.
    rotationStartIndex = drawList->VtxBuffer.Size;
    drawList->AddRectFilled(min, max, color, rounding, flags);
    // The tips reach past min and max: a square from (0, 0) to (10, 10) has its corner (0, 0)
    // moved to about (5, -2.07).
    rotateVertices(drawList, diamondCosine, diamondCosine, ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f));
}

void DrawPathPoint(ImDrawList* drawList, const std::vector<ImVec2>& points, std::size_t index, ImVec2 offset,
                   ImU32 color, float radius, float thickness) {
    if (index >= points.size()) {
        return;
    }
    drawList->AddCircle(add(offset, points[index]), radius, color, pathPointSegments, thickness);
}

void DrawPathCurve(ImDrawList* drawList, const std::vector<ImVec2>& points, ImVec2 offset, ImU32 color,
                   float thickness) {
    // Starting at 1 gives each line a previous point, and an empty or single-point list draws
    // nothing.
    for (std::size_t index = 1; index < points.size(); ++index) {
        drawList->AddLine(add(offset, points[index - 1]), add(offset, points[index]), color, thickness);
    }
}

void DrawPath(ImDrawList* drawList, const std::vector<ImVec2>& points, const std::vector<ImVec2>& curve, ImVec2 offset,
              ImU32 color, float pointRadius, float thickness) {
    // The curve goes first so that the point circles lie over it. The two lists are independent
    // and may differ in length.
    DrawPathCurve(drawList, curve, offset, color, thickness);
    for (std::size_t index = 0; index < points.size(); ++index) {
        DrawPathPoint(drawList, points, index, offset, color, pointRadius, thickness);
    }
}

void DrawSegment(ImDrawList* drawList, ImVec2 start, float length, float thickness, ImU32 color) {
    // Half the thickness is also the radius of the round ends, which extend beyond the length:
    // length 100 and thickness 10 from x = 0 cover -5 to 105.
    const float h = thickness * 0.5f;
    drawList->AddRectFilled(ImVec2(start.x, start.y - h), ImVec2(start.x + length, start.y + h), color, 0.0f, 0);
    drawList->AddCircleFilled(start, h, color, handleSegments);
    drawList->AddCircleFilled(ImVec2(start.x + length, start.y), h, color, handleSegments);
}

void DrawCheckerboard(ImDrawList* drawList, ImVec2 min, ImVec2 max, float cellSize) {
    // An endless rectangle would never run out of cells.
    if (!(cellSize > 0.0f) || !std::isfinite(cellSize) || !std::isfinite(min.x) || !std::isfinite(min.y) ||
        !std::isfinite(max.x) || !std::isfinite(max.y)) {
        return;
    }
    drawList->AddRectFilled(min, max, checkerboardBaseColor, 0.0f, 0);
    // Cells are placed from their index, so rounding never piles up along a long row.
    for (int row = 0; min.y + static_cast<float>(row) * cellSize < max.y; ++row) {
        float y = min.y + static_cast<float>(row) * cellSize;
        float top = ImClamp(y, min.y, max.y);
        // The last row is cut at the rectangle's edge, as the last column is below.
        float bottom = ImMin(y + cellSize, max.y);
        if (bottom <= top) {
            continue;
        }
        // Odd rows start one cell in, which makes the pattern alternate. With width 25 and cells
        // of 10, row 0 fills 0 to 10 and 20 to 25, and row 1 fills 10 to 20.
        for (int column = row % 2; min.x + static_cast<float>(column) * cellSize < max.x; column += 2) {
            float x = min.x + static_cast<float>(column) * cellSize;
            float left = ImClamp(x, min.x, max.x);
            float right = ImMin(x + cellSize, max.x);
            if (right > left) {
                drawList->AddRectFilled(ImVec2(left, top), ImVec2(right, bottom), checkerboardCellColor, 0.0f, 0);
            }
        }
    }
}

void DrawDraggableRectangle(ImDrawList* drawList, ImVec2 min, ImVec2 max, ImU32 color, ImGuiMouseCursor cursor,
                            bool& clicked, bool& dragging) {
    ImU32 shadow = shadowColor(color);
    // The shadow is added before the outline so that it lies beneath it.
    drawList->AddRect(add(min, handleShadowOffset), add(max, handleShadowOffset), shadow, 0.0f,
                      ImDrawFlags_RoundCornersAll, handleThickness);
    drawList->AddRect(min, max, color, 0.0f, ImDrawFlags_RoundCornersAll, handleThickness);
    // The whole interior grabs, not just the outline; the shifted shadow does not count.
    bool hovered = hoveredRectangle(min, max);
    handleInteraction(hovered, cursor, clicked, dragging);
}

void DrawDraggableCircle(ImDrawList* drawList, ImVec2 centre, float radius, ImU32 color, ImGuiMouseCursor cursor,
                         bool& clicked, bool& dragging) {
    // Segments by radius (ImGui's tessellation within its maximum error, from a table without
    // trigonometry): a 2D scene shows a move handle for every node, a thousand small circles a
    // frame, where a fixed 48 segments each cost more than the rest of the scene view.
    drawList->AddCircle(add(centre, handleShadowOffset), radius, shadowColor(color), 0, handleThickness);
    drawList->AddCircle(centre, radius, color, 0, handleThickness);
    // The grab area is the square around the circle: with radius 10, a mouse 9 right of and 9
    // below the centre hits, though it is about 12.7 away.
    bool hovered =
        hoveredRectangle(ImVec2(centre.x - radius, centre.y - radius), ImVec2(centre.x + radius, centre.y + radius));
    handleInteraction(hovered, cursor, clicked, dragging);
}

void DrawDraggableSegment(ImDrawList* drawList, ImVec2 start, float length, float thickness, ImU32 color,
                          ImGuiMouseCursor bodyCursor, ImGuiMouseCursor startCursor, ImGuiMouseCursor endCursor,
                          bool& bodyDragged, bool& startDragged, bool& endDragged) {
    DrawSegment(drawList, start, length, thickness, color);
    const float h = thickness * 0.5f;
    const ImVec2 end(start.x + length, start.y);
    // For a start at x = 0, length 100 and thickness 10, the start zone is -5 to 5, the body 5 to
    // 95 and the end 95 to 105. When the length is no more than the thickness, the body zone is
    // empty and only the ends can be grabbed.
    bool bodyHovered = hoveredRectangle(ImVec2(start.x + h, start.y - h), ImVec2(end.x - h, start.y + h));
    bool startHovered = hoveredRectangle(ImVec2(start.x - h, start.y - h), ImVec2(start.x + h, start.y + h));
    bool endHovered = hoveredRectangle(ImVec2(end.x - h, end.y - h), ImVec2(end.x + h, end.y + h));
    // A new grab clears the other two flags. The end zone is handled last, so it wins a click
    // where both end zones overlap on a short segment.
    if (updateDragFlag(bodyHovered, bodyDragged)) {
        startDragged = false;
        endDragged = false;
    }
    if (updateDragFlag(startHovered, startDragged)) {
        bodyDragged = false;
        endDragged = false;
    }
    if (updateDragFlag(endHovered, endDragged)) {
        bodyDragged = false;
        startDragged = false;
    }
    // With nothing hovered or dragged, no cursor is set and an earlier choice in the frame stands.
    if (bodyHovered || bodyDragged) {
        SetMouseCursor(bodyCursor);
    } else if (startHovered || startDragged) {
        SetMouseCursor(startCursor);
    } else if (endHovered || endDragged) {
        SetMouseCursor(endCursor);
    }
}

// Call this before adding the shapes to be turned, and pass EndRotation the same list.
void BeginRotation(ImDrawList* drawList) { rotationStartIndex = drawList->VtxBuffer.Size; }

void EndRotation(ImDrawList* drawList, float angle, ImVec2 centre) {
    // The angle is in radians. The stored start is not reset, so a second call would turn the same
    // vertices again.
    rotateVertices(drawList, std::cos(angle), std::sin(angle), centre);
}

}
