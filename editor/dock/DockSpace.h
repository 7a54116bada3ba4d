#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/dock/DockTree.h"

namespace lumeditor::dock {

// Where a docked window goes this frame: the body of its leaf, below the tab strip. Only the
// selected tab of a leaf is shown; the others are begun hidden so that ImGui keeps knowing them
// (focus requests, saved settings).
struct DockPlacement {
    ImVec2 position;
    ImVec2 size;
    bool selected = false;
};

// What the dock space needs of a window it hosts.
class DockPanel {
public:
    virtual ~DockPanel() = default;
    // The caption of the window's tab.
    virtual std::string dockTitle() const = 0;
    // Draws the window at its place: begin it with beginDockedWindow, draw the body when that
    // answers true, end it.
    virtual void displayDocked(const DockPlacement& placement) = 0;
};

// Begins the ImGui window `name` over its leaf without title bar, move or resize. Answers
// whether the body is to be drawn; ImGui::End is due either way.
bool beginDockedWindow(const char* name, const DockPlacement& placement, int flags = 0);

// Where a dragged tab lands: among the tabs of a leaf, or alone on one side of a split leaf.
struct DockDropTarget {
    DockNodeId leaf = 0;
    std::optional<DockDirection> side;
    ImRect preview;
};

// The host of dock spaces drawn inside an ImGui window: it places every leaf of the tree,
// draws the splitters and tab strips, shows the selected window of each leaf and lets the user
// rearrange the layout by dragging splitters and tabs. The tree is kept in ImGui's settings
// text (section "[Docking][Data]"), so it is saved and loaded with the window layout.
class DockSpace {
public:
    static constexpr float splitterSize = 4.0f;
    // A tab dropped this close to a leaf's edge (as a share of the leaf) splits the leaf.
    static constexpr float edgeShare = 0.25f;
    // The share of a leaf a tab dropped on its edge takes.
    static constexpr float dropSplitRatio = 0.5f;

    // Registers the settings handler with the current ImGui context.
    DockSpace();
    ~DockSpace();
    DockSpace(const DockSpace&) = delete;
    DockSpace& operator=(const DockSpace&) = delete;

    DockTree& tree() { return dockTree; }
    const DockTree& tree() const { return dockTree; }

    // A window the layouts may place, named "###" and its id. Once windows are registered, a
    // saved tree is refused unless it names exactly these windows.
    void addPanel(const std::string& window, DockPanel& panel);

    // Draws the dock space `root` over `area` of the current ImGui window.
    void display(DockNodeId root, const ImRect& area);

    // What the last display placed, for the pointer's hit tests.
    const DockGeometry& geometry() const { return lastGeometry; }
    ImRect tabStripArea(DockNodeId leaf) const;
    ImRect tabArea(const std::string& window) const;
    // Where a tab dragged from `window`'s leaf would land with the pointer at `position`.
    std::optional<DockDropTarget> dropTarget(const std::string& window, ImVec2 position) const;
    const std::string& draggedWindow() const { return dragged; }

private:
    void followFocusAndCollapse(DockNodeId root);
    void displaySplitters(DockNodeId root, const ImRect& area);
    void displayTabStrip(const DockLeafArea& leaf);
    // Shows where a dragged tab would land, and drops it there on release; true when the tree
    // changed.
    bool displayDrag();
    void displayPanels();
    std::string titleOf(const std::string& window) const;

    static void* readOpen(ImGuiContext* context, ImGuiSettingsHandler* handler, const char* name);
    static void readLine(ImGuiContext* context, ImGuiSettingsHandler* handler, void* entry, const char* line);
    static void applyAll(ImGuiContext* context, ImGuiSettingsHandler* handler);
    static void clearAll(ImGuiContext* context, ImGuiSettingsHandler* handler);
    static void writeAll(ImGuiContext* context, ImGuiSettingsHandler* handler, ImGuiTextBuffer* buffer);

    DockTree dockTree;
    std::map<std::string, DockPanel*> panels;
    ImGuiContext* settingsContext = nullptr;
    std::vector<std::string> readLines;
    bool reading = false;

    std::string dragged;
    // The tab pressed in the last frame, selected at the start of the next.
    std::string pressedTab;
    ImGuiWindow* lastFocused = nullptr;
    DockGeometry lastGeometry;
    std::map<DockNodeId, ImRect> tabStrips;
    std::map<std::string, ImRect> tabs;
};

}
