/*
 * Builds a node editor style with fixed colours, so a pixel check can tell from a colour which
 * element was drawn. Each call returns a fresh style by value, so a caller can change its copy
 * without affecting another's.
 */
#pragma once

#include <imgui.h>

#include "editor/nodeeditor/NodeEditorStyle.h"

namespace lumeditor::test {

// Colours chosen so that every element of the canvas has a colour of its own on screen.
inline nodeeditor::NodeEditorStyle nodeEditorTestStyle() {
    using nodeeditor::NodeEditorColor;
    // Whatever is not set below keeps the value that default construction gave it.
    nodeeditor::NodeEditorStyle style;
    // IM_COL32 shifts the channels into one integer without clamping, so each must stay within 0
    // to 255.
    auto set = [&](NodeEditorColor which, int r, int g, int b, int a) {
        style.color(which) = IM_COL32(r, g, b, a);
    };
    set(NodeEditorColor::gridBackground, 30, 30, 30, 255);
    set(NodeEditorColor::gridLine, 45, 45, 45, 255);
    set(NodeEditorColor::nodeBackground, 60, 60, 60, 255);
    set(NodeEditorColor::nodeBackgroundHovered, 70, 70, 70, 255);
    set(NodeEditorColor::nodeBackgroundSelected, 80, 80, 80, 255);
    set(NodeEditorColor::nodeOutline, 128, 128, 128, 255);
    set(NodeEditorColor::link, 0, 180, 255, 255);
    set(NodeEditorColor::linkHovered, 0, 200, 255, 255);
    set(NodeEditorColor::linkSelected, 255, 255, 255, 255);
    set(NodeEditorColor::boxSelector, 60, 120, 200, 60);
    set(NodeEditorColor::boxSelectorOutline, 60, 120, 200, 255);
    set(NodeEditorColor::miniMapBackground, 40, 40, 90, 255);
    set(NodeEditorColor::miniMapBackgroundHovered, 40, 40, 90, 255);
    set(NodeEditorColor::miniMapOutline, 150, 150, 150, 255);
    set(NodeEditorColor::miniMapOutlineHovered, 150, 150, 150, 255);
    set(NodeEditorColor::miniMapNodeBackground, 220, 220, 220, 255);
    set(NodeEditorColor::miniMapNodeBackgroundHovered, 220, 220, 220, 255);
    set(NodeEditorColor::miniMapNodeBackgroundSelected, 220, 220, 220, 255);
    set(NodeEditorColor::miniMapNodeOutline, 220, 220, 220, 255);
    set(NodeEditorColor::miniMapLink, 0, 180, 255, 255);
    set(NodeEditorColor::miniMapLinkSelected, 0, 180, 255, 255);
    set(NodeEditorColor::miniMapCanvasOutline, 255, 255, 0, 255);
    // Node backgrounds step from 60 to 70 to 80 when hovered or selected, while mini-map colours
    // stay the same in those states. The box selector's fill has alpha 60, so it blends: over the
    // grid background it shows as about (37, 51, 70), not (60, 120, 200).
    return style;
}

}
