#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>

#include "tests/editor/nodeeditor/NodeEditorScene.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/ImGuiGlFrame.h"

namespace lumeditor::nodeeditor::test {
namespace {

using lumeditor::test::colorNear;

// The scene drawn by the OpenGL 3 back end on a real context: a failing node outlined in red,
// the others in the style's outline colour, a link, and the minimap.
TEST(NodeEditorPixelsTest, AFailingNodeIsOutlinedInRedAndTheMiniMapShowsTheNodes) {
    constexpr int width = 640;
    constexpr int height = 480;
    emberlume::test::GlTestContext gl(width, height);
    lumeditor::test::HeadlessImGui gui;
    lumeditor::test::ImGuiGlFrame screen(gl, width, height);
    NodeEditorScene scene;
    // Without grid lines every pixel of the canvas has the background colour.
    scene.style.flags = nodeEditorStyleNodeOutline;
    scene.nodes.resize(3);
    scene.nodes[0].position = ImVec2(40, 40);
    scene.nodes[1].position = ImVec2(300, 40);
    scene.nodes[2].position = ImVec2(300, 200);
    scene.nodes[2].failing = true;
    for (const SceneNode& node : scene.nodes) {
        scene.editor.setNodeGridPosition(node.id, node.position);
    }
    screen.frame(scene.body());
    screen.frame(scene.body());
    std::filesystem::create_directories("nodeeditor-frames");
    screen.writePng("nodeeditor-frames/failing-node-and-minimap.png");

    const NodeId failing = scene.id("C");
    const ImVec2 corner = scene.editor.nodeScreenPosition(failing);
    const ImVec2 size = scene.editor.nodeSize(failing);
    const int left = static_cast<int>(corner.x);
    const int right = static_cast<int>(corner.x + size.x) - 1;
    const int belowPins = static_cast<int>(corner.y + size.y) - 6;
    EXPECT_TRUE(colorNear(screen.at(left, belowPins), {255, 0, 0, 255})) << "left edge of the failing node";
    EXPECT_TRUE(colorNear(screen.at(right, belowPins), {255, 0, 0, 255})) << "right edge of the failing node";
    EXPECT_TRUE(colorNear(screen.at(left + 4, belowPins), {60, 60, 60, 255})) << "inside the failing node";

    const ImVec2 healthy = scene.editor.nodeScreenPosition(scene.id("B"));
    const ImVec2 healthySize = scene.editor.nodeSize(scene.id("B"));
    const int healthyLow = static_cast<int>(healthy.y + healthySize.y) - 6;
    EXPECT_TRUE(colorNear(screen.at(static_cast<int>(healthy.x), healthyLow), {128, 128, 128, 255})) << "edge of a working node";
    EXPECT_TRUE(colorNear(screen.at(static_cast<int>(healthy.x) - 3, healthyLow), {30, 30, 30, 255})) << "canvas beside it";

    // The link from A to B runs straight between their pins.
    const ImVec2 from = scene.pin("A.out0");
    const ImVec2 to = scene.pin("B.in0");
    EXPECT_TRUE(colorNear(screen.at(static_cast<int>(0.5f * (from.x + to.x)), static_cast<int>(from.y)), {0, 180, 255, 255}))
        << "middle of the link";

    // The minimap: a fifth of the canvas, 4 pixels from the bottom-right corner. The nodes span
    // a wide, flat area, so the map's top and bottom margins show its background; the nodes are
    // drawn inside it at the same proportions.
    const int mapMaxX = width - 4;
    const int mapMaxY = height - 4;
    const int mapMinX = mapMaxX - width / 5;
    const int mapMinY = mapMaxY - height / 5;
    EXPECT_TRUE(colorNear(screen.at((mapMinX + mapMaxX) / 2, mapMinY + 4), {40, 40, 90, 255})) << "minimap background";
    EXPECT_TRUE(colorNear(screen.at(mapMinX - 3, mapMinY + 20), {30, 30, 30, 255})) << "canvas left of the minimap";
    const auto [low, high] = scene.gridBounds();
    const float scale = std::min((mapMaxX - mapMinX - 16) / (high.x - low.x), (mapMaxY - mapMinY - 16) / (high.y - low.y));
    const float centreX = 0.5f * (mapMinX + mapMaxX);
    const float centreY = 0.5f * (mapMinY + mapMaxY);
    for (const SceneNode& node : scene.nodes) {
        SCOPED_TRACE(node.name);
        const ImVec2 p = scene.editor.nodeGridPosition(node.id);
        const ImVec2 s = scene.editor.nodeSize(node.id);
        const float x = centreX + (p.x + 0.5f * s.x - 0.5f * (low.x + high.x)) * scale;
        const float y = centreY + (p.y + 0.5f * s.y - 0.5f * (low.y + high.y)) * scale;
        EXPECT_TRUE(colorNear(screen.at(static_cast<int>(x), static_cast<int>(y)), {220, 220, 220, 255})) << "node on the minimap";
    }
    EXPECT_TRUE(colorNear(screen.at(static_cast<int>(centreX), static_cast<int>(centreY) + 12), {40, 40, 90, 255}))
        << "minimap between the nodes";
}

}
}
