// GLEW before any other OpenGL header.
#include "tests/support/PreviewCacheOnGl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>

#include "tests/editor/ui/graph/ComputeGraphWindowScene.h"
#include "editor/dock/DockStyle.h"
#include "editor/nodeeditor/NodeEditorStyle.h"
#include "editor/ui/ImGuiStyleUtil.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/ImGuiGlFrame.h"
#include "tests/support/NodeEditorTestStyle.h"

namespace lumeditor::ui::test {
namespace {

using lumeditor::test::colorNear;

// Restores the program's node editor style after a test drew with its own colours.
class ScopedNodeEditorStyle {
public:
    explicit ScopedNodeEditorStyle(const nodeeditor::NodeEditorStyle& style) : saved(nodeeditor::currentNodeEditorStyle()) {
        nodeeditor::currentNodeEditorStyle() = style;
    }
    ~ScopedNodeEditorStyle() { nodeeditor::currentNodeEditorStyle() = saved; }
    ScopedNodeEditorStyle(const ScopedNodeEditorStyle&) = delete;
    ScopedNodeEditorStyle& operator=(const ScopedNodeEditorStyle&) = delete;

private:
    nodeeditor::NodeEditorStyle saved;
};

// A graph from an older file whose nodes 1 and 2 feed each other: the first change evaluates
// it, the node named by the failure is outlined in red, and nothing goes to the project.
TEST(ComputeGraphWindowPixelsTest, ANodeOfACycleIsOutlinedInRedBesideTheMiniMap) {
    constexpr int width = 1000;
    constexpr int height = 560;
    emberlume::test::GlTestContext gl(width, height);
    lumeditor::test::HeadlessImGui gui;
    lumeditor::test::ImGuiGlFrame screen(gl, width, height);
    ScopedNodeEditorStyle style(lumeditor::test::nodeEditorTestStyle());
    ComputeGraphWindowScene scene;
    // The scene's preview cache made a context of its own current: draw on this one.
    glfwMakeContextCurrent(gl.window->glfwWindow());
    emberlume::ComputeGraph graph = ComputeGraphWindowScene::chainGraph();
    graph.linkNodes(emberlume::id_t(1), emberlume::id_t(2), 0, 0);
    scene.select(graph);
    screen.frame(scene.body());
    screen.frame(scene.body());

    // Moving the output node is a change.
    const nodeeditor::NodeEditor& editor = scene.window->nodeEditor();
    const ImVec2 title(editor.nodeScreenPosition(0).x + 12, editor.nodeScreenPosition(0).y + 12);
    auto& io = ImGui::GetIO();
    io.MousePos = title;
    screen.frame(scene.body());
    io.MouseDown[0] = true;
    screen.frame(scene.body());
    io.MousePos = ImVec2(title.x, title.y + 20);
    screen.frame(scene.body());
    io.MouseDown[0] = false;
    screen.frame(scene.body());
    io.MousePos = ImVec2(5, 5);
    screen.frame(scene.body());
    std::filesystem::create_directories("graphs-frames");
    screen.writePng("graphs-frames/compute-graph-cycle.png");

    ASSERT_TRUE(scene.window->errorNode().valid());
    const std::int64_t failing = scene.window->errorNode().value();
    EXPECT_TRUE(failing == 1 || failing == 2) << failing;
    EXPECT_NE(scene.window->errorText().find("cycle"), std::string::npos) << scene.window->errorText();
    EXPECT_TRUE(scene.updates.empty()) << "a graph with a cycle reached the project";

    const ImVec2 corner = editor.nodeScreenPosition(failing);
    const ImVec2 size = editor.nodeSize(failing);
    const int low = static_cast<int>(corner.y + size.y) - 5;
    EXPECT_TRUE(colorNear(screen.at(static_cast<int>(corner.x), low), {255, 0, 0, 255})) << "left edge of the failing node";
    EXPECT_TRUE(colorNear(screen.at(static_cast<int>(corner.x + size.x) - 1, low), {255, 0, 0, 255})) << "its right edge";
    const std::int64_t other = failing == 1 ? 2 : 1;
    const ImVec2 otherCorner = editor.nodeScreenPosition(other);
    const int otherLow = static_cast<int>(otherCorner.y + editor.nodeSize(other).y) - 5;
    EXPECT_TRUE(colorNear(screen.at(static_cast<int>(otherCorner.x), otherLow), {128, 128, 128, 255})) << "edge of the other node";

    // The minimap in the canvas's bottom-right corner, its top margin showing its background.
    const ImVec2 origin = editor.canvasOrigin();
    const ImVec2 extent = editor.canvasExtent();
    const float mapMaxX = origin.x + extent.x - 4;
    const float mapMaxY = origin.y + extent.y - 4;
    const float mapMinX = mapMaxX - 0.2f * extent.x;
    const float mapMinY = mapMaxY - 0.2f * extent.y;
    EXPECT_TRUE(colorNear(screen.at(static_cast<int>(0.5f * (mapMinX + mapMaxX)), static_cast<int>(mapMinY) + 3), {40, 40, 90, 255}))
        << "minimap background";
    EXPECT_TRUE(colorNear(screen.at(static_cast<int>(mapMinX) - 3, static_cast<int>(mapMinY) + 3), {30, 30, 30, 255}))
        << "canvas beside the minimap";
}

// The light theme's canvas is light: the node editor's style follows the theme.
TEST(ComputeGraphWindowPixelsTest, TheLightThemesCanvasIsLight) {
    struct Row {
        const char* name;
        int width;
        int height;
    };
    const Row rows[] = {{"1280 x 720", 1280, 720}, {"960 x 540", 960, 540}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::test::GlTestContext gl(row.width, row.height);
        lumeditor::test::HeadlessImGui gui;
        lumeditor::test::ImGuiGlFrame screen(gl, row.width, row.height);
        nodeeditor::NodeEditorStyle light;
        dock::DockStyle docks;
        ImGui::ThemeLight(&ImGui::GetStyle(), &light, &docks);
        ScopedNodeEditorStyle style(light);
        ComputeGraphWindowScene scene;
        glfwMakeContextCurrent(gl.window->glfwWindow());
        scene.select(ComputeGraphWindowScene::chainGraph());
        screen.frame(scene.body());
        screen.frame(scene.body());
        std::filesystem::create_directories("graphs-frames");
        screen.writePng(std::string("graphs-frames/compute-graph-light-") + std::to_string(row.width) + ".png");

        // A strip along the canvas's bottom, under the nodes and left of the mini-map: grid
        // background and grid lines only, both light.
        const nodeeditor::NodeEditor& editor = scene.window->nodeEditor();
        const ImVec2 origin = editor.canvasOrigin();
        const ImVec2 extent = editor.canvasExtent();
        ASSERT_GT(extent.y, 100.0f);
        const int y = static_cast<int>(origin.y + extent.y) - 8;
        for (float fraction = 0.05f; fraction < 0.7f; fraction += 0.05f) {
            const int x = static_cast<int>(origin.x + fraction * extent.x);
            const auto pixel = screen.at(x, y);
            EXPECT_GE(std::min({pixel[0], pixel[1], pixel[2]}), 170)
                << "at (" << x << ", " << y << "): " << pixel[0] << ", " << pixel[1] << ", " << pixel[2];
        }
    }
}

}
}
