#pragma once

#include <cstddef>
#include <vector>

#include <imgui.h>

// The editor's drawing helpers: overlay shapes, drag handles, keyframe diamonds, dials, motion
// paths and image backgrounds. Each adds geometry to the given draw list at once and adds no
// layout item. Positions are screen pixels (y down), angles radians growing clockwise on
// screen, colours packed with red in the lowest byte. Main thread only, inside an ImGui frame.
namespace ImGui {

// The vertex count recorded by the last BeginRotation or DrawDiamond. There is one for the whole
// program, so rotation pairs do not nest, and a diamond drawn inside a pair moves its start.
extern int rotationStartIndex;

void DrawText(ImDrawList* drawList, ImVec2 position, ImU32 color, const char* text);
void DrawText(ImDrawList* drawList, ImFont* font, float fontSize, ImVec2 position, ImU32 color, const char* text);
void DrawLine(ImDrawList* drawList, ImVec2 from, ImVec2 to, ImU32 color, float thickness);
void DrawPolyline(ImDrawList* drawList, const std::vector<ImVec2>& points, ImU32 color, ImDrawFlags flags,
                  float thickness);
void DrawRectangle(ImDrawList* drawList, ImVec2 min, ImVec2 max, ImU32 color, float rounding, ImDrawFlags flags);
void DrawRectangleOutline(ImDrawList* drawList, ImVec2 min, ImVec2 max, ImU32 color, float rounding, ImDrawFlags flags,
                          float thickness);
void DrawTriangle(ImDrawList* drawList, ImVec2 a, ImVec2 b, ImVec2 c, ImU32 color);
void DrawTriangleOutline(ImDrawList* drawList, ImVec2 a, ImVec2 b, ImVec2 c, ImU32 color, float thickness);
void DrawCircle(ImDrawList* drawList, ImVec2 centre, float radius, ImU32 color, int segments);
void DrawCircleOutline(ImDrawList* drawList, ImVec2 centre, float radius, ImU32 color, int segments, float thickness);
// A filled sector. The fill is convex-only: wider than 180 degrees takes two calls.
void DrawCircleArc(ImDrawList* drawList, ImVec2 centre, float radius, float startAngle, float endAngle, ImU32 color,
                   int segments);
// Axis-aligned ellipses; nothing for a transparent colour, 2 segments or fewer, or a zero radius.
void DrawEllipse(ImDrawList* drawList, ImVec2 centre, ImVec2 radii, ImU32 color, int segments);
void DrawEllipseOutline(ImDrawList* drawList, ImVec2 centre, ImVec2 radii, ImU32 color, int segments, float thickness);
// The filled rectangle turned by 45 degrees about its centre.
void DrawDiamond(ImDrawList* drawList, ImVec2 min, ImVec2 max, ImU32 color, float rounding, ImDrawFlags flags);
// A 32-segment circle outline around offset + points[index]; an index outside the points draws
// nothing.
void DrawPathPoint(ImDrawList* drawList, const std::vector<ImVec2>& points, std::size_t index, ImVec2 offset,
                   ImU32 color, float radius, float thickness);
void DrawPathCurve(ImDrawList* drawList, const std::vector<ImVec2>& points, ImVec2 offset, ImU32 color,
                   float thickness);
void DrawPath(ImDrawList* drawList, const std::vector<ImVec2>& points, const std::vector<ImVec2>& curve, ImVec2 offset,
              ImU32 color, float pointRadius, float thickness);
// A horizontal capsule from start to start + (length, 0); turn it with the rotation pair.
void DrawSegment(ImDrawList* drawList, ImVec2 start, float length, float thickness, ImU32 color);
// Grey cells with the top-left one dark, cut off at the rectangle; a cell size of 0 or less draws
// nothing at all.
void DrawCheckerboard(ImDrawList* drawList, ImVec2 min, ImVec2 max, float cellSize);

// Handles report a click for exactly the frame of the click and never start a drag: the caller
// passes its own drag state, which turns false when the left button is up.
void DrawDraggableRectangle(ImDrawList* drawList, ImVec2 min, ImVec2 max, ImU32 color, ImGuiMouseCursor cursor,
                            bool& clicked, bool& dragging);
void DrawDraggableCircle(ImDrawList* drawList, ImVec2 centre, float radius, ImU32 color, ImGuiMouseCursor cursor,
                         bool& clicked, bool& dragging);
// A capsule with three grab zones (body, start cap, end cap); a click where zones overlap takes
// the later one, the end cap before the start cap before the body.
void DrawDraggableSegment(ImDrawList* drawList, ImVec2 start, float length, float thickness, ImU32 color,
                          ImGuiMouseCursor bodyCursor, ImGuiMouseCursor startCursor, ImGuiMouseCursor endCursor,
                          bool& bodyDragged, bool& startDragged, bool& endDragged);

// Everything drawn between the two calls turns as one rigid shape by the angle about the centre.
void BeginRotation(ImDrawList* drawList);
void EndRotation(ImDrawList* drawList, float angle, ImVec2 centre);

}
