/*
 * Turns a layout preset into a dock tree: the old tree is cleared, a new root gets its size, and
 * successive splits carve it into panes. Each split returns the pane on the named side and writes
 * the rest to its last argument, which the next split divides further. Both presets fill the same
 * three ids for scene, timeline and browser, so one list of docking calls serves both.
 */
#include "editor/ui/DockFactory.h"

#include <string>

#include "editor/util/Constants.h"

namespace lumeditor::ui {

namespace {

// ImGui hashes a name from "###" onward, so the window keeps this id whatever title is shown
// before it.
std::string windowName(const char* id) { return std::string("###") + id; }

}

void buildDockLayout(dock::DockTree& tree, unsigned int dockSpaceId, settings::LayoutPreset preset, ImVec2 size) {
    using dock::DockDirection;
    using dock::DockNodeId;
    // Leaving before removeNode is what keeps the existing layout for any other preset.
    if (preset != settings::LayoutPreset::twoColumns && preset != settings::LayoutPreset::threeColumns) {
        return;
    }
    tree.removeNode(dockSpaceId);
    tree.addNode(dockSpaceId, dock::dockNodeFlagDockSpace);
    tree.setNodeSize(dockSpaceId, size);

    DockNodeId left = 0;
    DockNodeId right = tree.splitNode(dockSpaceId, DockDirection::right, 0.4f, nullptr, &left);
    DockNodeId browser = 0;
    DockNodeId scene = 0;
    DockNodeId timeline = 0;
    if (preset == settings::LayoutPreset::threeColumns) {
        DockNodeId middle = 0;
        // The left part is 0.6 of the width, so the browser gets 0.25 * 0.6 = 0.15 and the middle
        // 0.45.
        browser = tree.splitNode(left, DockDirection::left, 0.25f, nullptr, &middle);
        scene = tree.splitNode(middle, DockDirection::up, 0.8f, nullptr, &timeline);
    } else {
        DockNodeId upper = 0;
        browser = tree.splitNode(left, DockDirection::down, 0.25f, nullptr, &upper);
        // The browser has taken a quarter of the height, so the timeline gets 0.25 * 0.75 = 0.1875
        // and the scene 0.5625.
        timeline = tree.splitNode(upper, DockDirection::down, 0.25f, nullptr, &scene);
    }
    DockNodeId rightTop = 0;
    DockNodeId rightBottom = tree.splitNode(right, DockDirection::down, 0.4f, nullptr, &rightTop);

    tree.dockWindow(windowName(constants::windowIdSceneWindow), scene);
    tree.dockWindow(windowName(constants::windowIdTimelineWindow), timeline);
    tree.dockWindow(windowName(constants::windowIdObjectBrowserWindow), browser);
    tree.dockWindow(windowName(constants::windowIdPropertyWindow), rightTop);
    tree.dockWindow(windowName(constants::windowIdImageEffectWindow), rightTop);
    tree.dockWindow(windowName(constants::windowIdKeyframeEditorWindow), rightBottom);
    tree.dockWindow(windowName(constants::windowIdEffectInputsWindow), rightBottom);
    tree.dockWindow(windowName(constants::windowIdTriggerWindow), rightBottom);
    tree.dockWindow(windowName(constants::windowIdComputeGraphWindowWindow), rightBottom);
    tree.finish(dockSpaceId);
}

}
