#pragma once

#include <array>

#include <imgui.h>

namespace lumeditor::nodeeditor {

// Colours of a node editor, packed as ImU32 (red in the lowest byte, alpha in the highest).
enum class NodeEditorColor : int {
    nodeBackground,
    nodeBackgroundHovered,
    nodeBackgroundSelected,
    nodeOutline,
    titleBar,
    titleBarHovered,
    titleBarSelected,
    link,
    linkHovered,
    linkSelected,
    pin,
    pinHovered,
    boxSelector,
    boxSelectorOutline,
    gridBackground,
    gridLine,
    miniMapBackground,
    miniMapBackgroundHovered,
    miniMapOutline,
    miniMapOutlineHovered,
    miniMapNodeBackground,
    miniMapNodeBackgroundHovered,
    miniMapNodeBackgroundSelected,
    miniMapNodeOutline,
    miniMapLink,
    miniMapLinkSelected,
    miniMapCanvas,
    miniMapCanvasOutline,
    count
};

inline constexpr int nodeEditorColorCount = static_cast<int>(NodeEditorColor::count);

enum NodeEditorStyleFlags : int {
    nodeEditorStyleNone = 0,
    nodeEditorStyleNodeOutline = 1 << 0,
    nodeEditorStyleGridLines = 1 << 1,
};

// Sizes and colours of every node editor; a theme fills one record and the editors draw with
// it. A default-constructed record has the default sizes and every colour 0.
struct NodeEditorStyle {
    float gridSpacing = 32.0f;
    float nodeCornerRounding = 4.0f;
    ImVec2 nodePadding = ImVec2(8.0f, 8.0f);
    float nodeBorderThickness = 1.0f;
    float linkThickness = 3.0f;
    float linkLineSegmentsPerLength = 0.1f;
    float linkHoverDistance = 10.0f;
    float pinCircleRadius = 4.0f;
    float pinQuadSideLength = 7.0f;
    float pinTriangleSideLength = 9.5f;
    float pinLineThickness = 1.0f;
    float pinHoverRadius = 10.0f;
    float pinOffset = 0.0f;
    ImVec2 miniMapPadding = ImVec2(8.0f, 8.0f);
    ImVec2 miniMapOffset = ImVec2(4.0f, 4.0f);
    int flags = nodeEditorStyleNodeOutline | nodeEditorStyleGridLines;
    std::array<ImU32, nodeEditorColorCount> colors{};

    ImU32 color(NodeEditorColor which) const { return colors[static_cast<int>(which)]; }
    ImU32& color(NodeEditorColor which) { return colors[static_cast<int>(which)]; }
};

// The style of every node editor of the program; themes write it on the main thread.
NodeEditorStyle& currentNodeEditorStyle();

}
