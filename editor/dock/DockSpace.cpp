/*
 * Draws a dock tree inside an ImGui window and turns pointer input on splitters and tabs into
 * changes of that tree. A display call first applies the tab press of the previous frame and a
 * change of focus, then moves splitters, lays the tree out, draws the tab strips, previews or
 * finishes a drag, and draws the hosted windows last. The layout stored in lastGeometry serves the
 * strips, the drop test and the windows, so it is worked out again after a drop. Loading gathers
 * the settings lines first and replaces the tree in applyAll.
 */
#include "editor/dock/DockSpace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editor/dock/DockStyle.h"

namespace lumeditor::dock {

namespace {

// These two names form the section header in the saved settings. If either changes, layouts saved
// before are no longer found.
constexpr char settingsTypeName[] = "Docking";
constexpr char settingsEntryName[] = "Data";
constexpr float tabSpacing = 1.0f;

// Docked windows stay where their leaf is; floating windows keep their place above them. A tab
// appearing must not take the focus, or the last window begun would select its tab.
constexpr ImGuiWindowFlags dockedWindowFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                               ImGuiWindowFlags_NoBringToFrontOnFocus |
                                               ImGuiWindowFlags_NoFocusOnAppearing;

// ImHashStr starts afresh at "###", so "###log" also finds a window begun as "Log###log". The
// result is null until ImGui has seen the window.
ImGuiWindow* findWindow(const std::string& window) { return ImGui::FindWindowByID(ImHashStr(window.c_str())); }

// A leaf lower than a frame gives its whole height to the strip: with a frame height of 20 and a
// leaf 12 high, the strip is 12 and bodyOf leaves a body of height 0.
float stripHeightOf(const ImRect& leafArea) { return std::min(ImGui::GetFrameHeight(), leafArea.GetHeight()); }

ImRect bodyOf(const ImRect& leafArea) {
    ImRect body = leafArea;
    body.Min.y = std::min(leafArea.Min.y + stripHeightOf(leafArea), leafArea.Max.y);
    return body;
}

// Moves just the edge opposite the wanted side. For an area from x 100 to 500 and a share of 0.5,
// left gives 100 to 300 and right gives 300 to 500.
ImRect sideOf(const ImRect& area, DockDirection side, float share) {
    ImRect part = area;
    switch (side) {
    case DockDirection::left:
        part.Max.x = area.Min.x + area.GetWidth() * share;
        break;
    case DockDirection::right:
        part.Min.x = area.Max.x - area.GetWidth() * share;
        break;
    case DockDirection::up:
        part.Max.y = area.Min.y + area.GetHeight() * share;
        break;
    case DockDirection::down:
        part.Min.y = area.Max.y - area.GetHeight() * share;
        break;
    }
    return part;
}

}

bool beginDockedWindow(const char* name, const DockPlacement& placement, int flags) {
    ImGuiWindow* existing = ImGui::FindWindowByName(name);
    if (!placement.selected && existing != nullptr) {
        // Counted down once by Begin: hidden this frame, and shown again from the first frame
        // the tab is selected.
        existing->HiddenFramesCanSkipItems = 2;
    }
    ImGui::SetNextWindowPos(placement.position);
    // ImGui takes a size of 0 on an axis as a wish to auto-fit, so a leaf without room still asks
    // for one pixel.
    ImGui::SetNextWindowSize(ImVec2(std::max(placement.size.x, 1.0f), std::max(placement.size.y, 1.0f)));
    // A collapsed window is expanded again here; followFocusAndCollapse has already used the
    // collapse to select the tab.
    ImGui::SetNextWindowCollapsed(false);
    // The leaf decides the size: the style's minimum window size would let a small leaf's
    // window reach over its neighbour.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
    bool visible = ImGui::Begin(name, nullptr, flags | dockedWindowFlags);
    ImGui::PopStyleVar();
    if (!placement.selected) {
        // A window begun for the first time is shown at once; a hidden tab must not be.
        ImGui::GetCurrentWindow()->Hidden = true;
        return false;
    }
    return visible;
}

// The handler carries a raw pointer to this object, through which the static callbacks get back to
// it. Without a current ImGui context nothing is registered, so this layout is neither loaded nor
// saved.
DockSpace::DockSpace() {
    settingsContext = ImGui::GetCurrentContext();
    if (settingsContext == nullptr) {
        return;
    }
    ImGuiSettingsHandler handler;
    handler.TypeName = settingsTypeName;
    handler.TypeHash = ImHashStr(settingsTypeName);
    handler.ClearAllFn = clearAll;
    handler.ReadOpenFn = readOpen;
    handler.ReadLineFn = readLine;
    handler.ApplyAllFn = applyAll;
    handler.WriteAllFn = writeAll;
    handler.UserData = this;
    settingsContext->SettingsHandlers.push_back(handler);
}

DockSpace::~DockSpace() {
    if (settingsContext == nullptr || ImGui::GetCurrentContext() != settingsContext) {
        return;
    }
    ImVector<ImGuiSettingsHandler>& handlers = settingsContext->SettingsHandlers;
    // UserData tells this dock space's handler from the others. It has to go before the object
    // does, or ImGui would call back into freed memory.
    for (int index = 0; index < handlers.Size; ++index) {
        if (handlers[index].UserData == this) {
            handlers.erase(handlers.Data + index);
            break;
        }
    }
}

// Only the pointer is kept, so the panel must outlive its use here. A second call with the same
// name replaces the first panel.
void DockSpace::addPanel(const std::string& window, DockPanel& panel) { panels[window] = &panel; }

void DockSpace::display(DockNodeId root, const ImRect& area) {
    tabStrips.clear();
    tabs.clear();
    if (dockTree.getNode(root) == nullptr) {
        lastGeometry = {};
        return;
    }
    // A pressed tab shows its window from the frame after the press on. In the frame of the
    // press the window that was showing is still drawn, so a field of it whose edit the press
    // ended (a number being typed) sees the end and keeps what was typed.
    if (!pressedTab.empty()) {
        dockTree.selectWindow(pressedTab);
        pressedTab.clear();
    }
    followFocusAndCollapse(root);
    displaySplitters(root, area);
    // The splitters may have moved a boundary: place everything where it is now.
    lastGeometry = dockTree.layout(root, area, splitterSize);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    for (const DockLeafArea& leaf : lastGeometry.leaves) {
        if (dockTree.getNode(leaf.leaf)->windows.empty()) {
            drawList->AddRectFilled(leaf.area.Min, leaf.area.Max,
                                    ImGui::ColorConvertFloat4ToU32(currentDockStyle().emptyBackgroundColor));
            continue;
        }
        displayTabStrip(leaf);
    }
    if (displayDrag()) {
        // A drop changed the tree: the windows go where they are now.
        lastGeometry = dockTree.layout(root, area, splitterSize);
    }
    displayPanels();
}

void DockSpace::followFocusAndCollapse(DockNodeId root) {
    ImGuiWindow* focused = GImGui->NavWindow;
    for (DockNodeId leaf : dockTree.leaves(root)) {
        const std::vector<std::string> windows = dockTree.getNode(leaf)->windows;
        for (const std::string& window : windows) {
            ImGuiWindow* imguiWindow = findWindow(window);
            if (imguiWindow == nullptr) {
                continue;
            }
            // A request to focus or collapse a docked window brings its tab to the front.
            if ((imguiWindow == focused && focused != lastFocused) || imguiWindow->Collapsed) {
                dockTree.selectWindow(window);
            }
        }
    }
    // Only a change of focus counts above. If tab B is pressed while window A still has the focus,
    // A equals lastFocused and does not take the selection back from B.
    lastFocused = focused;
}

void DockSpace::displaySplitters(DockNodeId root, const ImRect& area) {
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    // The areas come from a layout made before the loop, so a splitter dragged here is drawn at
    // its old place in this frame; display then lays everything out at the new one.
    for (const DockSplitterArea& splitter : dockTree.layout(root, area, splitterSize).splitters) {
        ImVec2 size = splitter.area.GetSize();
        if (size.x < 1.0f || size.y < 1.0f) {
            continue;
        }
        ImGui::PushID(static_cast<int>(splitter.split));
        ImGui::SetCursorScreenPos(splitter.area.Min);
        ImGui::InvisibleButton("##splitter", size);
        bool hovered = ImGui::IsItemHovered();
        bool active = ImGui::IsItemActive();
        ImGui::PopID();
        if (hovered || active) {
            ImGui::SetMouseCursor(splitter.axis == ImGuiAxis_X ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
        }
        if (active) {
            int axis = splitter.axis;
            float length = splitter.parentArea.Max[axis] - splitter.parentArea.Min[axis];
            if (length > 0.0f) {
                // The limit keeps the boundary minLeafSize away from either end. Where the split
                // is shorter than two such lengths, 0.5 takes over and the boundary stays in the
                // middle, which also keeps the lower clamp bound from passing the upper one.
                float limit = std::min(DockTree::minLeafSize / length, 0.5f);
                // Measured over the whole area of the split, as layout does: a pointer 100 pixels
                // into a length of 400 gives 0.25.
                float share = (ImGui::GetIO().MousePos[axis] - splitter.parentArea.Min[axis]) / length;
                dockTree.setFirstShare(splitter.split, std::clamp(share, limit, 1.0f - limit));
            }
        }
        ImGuiCol color = active ? ImGuiCol_SeparatorActive : hovered ? ImGuiCol_SeparatorHovered : ImGuiCol_Separator;
        drawList->AddRectFilled(splitter.area.Min, splitter.area.Max, ImGui::GetColorU32(color));
    }
}

void DockSpace::displayTabStrip(const DockLeafArea& leaf) {
    const DockNode& node = *dockTree.getNode(leaf.leaf);
    const ImGuiStyle& style = ImGui::GetStyle();
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    float height = stripHeightOf(leaf.area);
    ImRect strip(leaf.area.Min, ImVec2(leaf.area.Max.x, leaf.area.Min.y + height));
    tabStrips[leaf.leaf] = strip;
    drawList->AddRectFilled(strip.Min, strip.Max, ImGui::GetColorU32(ImGuiCol_TitleBg));
    if (height < 1.0f) {
        return;
    }
    bool leafFocused = false;
    for (const std::string& window : node.windows) {
        // Without the null test, no focused window and a window ImGui does not know yet would
        // match as two null pointers.
        leafFocused = leafFocused || (GImGui->NavWindow != nullptr && GImGui->NavWindow == findWindow(window));
    }
    // Copied: a click selects a tab and a finished drag may move windows between leaves.
    const std::vector<std::string> windows = node.windows;
    const std::size_t selected = node.selected;
    std::vector<std::string> titles;
    std::vector<float> widths;
    float total = 0.0f;
    for (const std::string& window : windows) {
        titles.push_back(titleOf(window));
        widths.push_back(ImGui::CalcTextSize(titles.back().c_str()).x + style.FramePadding.x * 2.0f);
        total += widths.back() + tabSpacing;
    }
    // Tabs that do not fit all shrink alike, so every window keeps a tab to click and drag.
    float fit = total > strip.GetWidth() ? strip.GetWidth() / total : 1.0f;
    float x = strip.Min.x;
    for (std::size_t index = 0; index < windows.size(); ++index) {
        const std::string& window = windows[index];
        const std::string& title = titles[index];
        // With three tabs of 99 pixels the total is 300; in a strip of 150 each becomes
        // floor(49.5) = 49 wide, and they start 0, 50 and 100 pixels into the strip.
        float width = std::floor(widths[index] * fit);
        if (width < 1.0f) {
            break;
        }
        ImRect tab(ImVec2(x, strip.Min.y), ImVec2(x + width, strip.Max.y));
        tabs[window] = tab;
        x += width + tabSpacing;
        ImGui::PushID(window.c_str());
        ImGui::SetCursorScreenPos(tab.Min);
        ImGui::InvisibleButton("##tab", tab.GetSize());
        bool hovered = ImGui::IsItemHovered();
        if (ImGui::IsItemActivated()) {
            pressedTab = window;
        }
        // IsMouseDragging waits for ImGui's drag threshold, so a plain click does not start a
        // drag. The name stays in dragged until displayDrag clears it, because this test fails
        // once the button is up.
        if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
            dragged = window;
        }
        ImGui::PopID();
        bool isSelected = index == selected;
        ImGuiCol color = isSelected ? (leafFocused ? ImGuiCol_TabActive : ImGuiCol_TabUnfocusedActive)
                         : hovered  ? ImGuiCol_TabHovered
                                    : (leafFocused ? ImGuiCol_Tab : ImGuiCol_TabUnfocused);
        drawList->AddRectFilled(tab.Min, tab.Max, ImGui::GetColorU32(color), style.TabRounding,
                                ImDrawFlags_RoundCornersTop);
        ImGui::RenderTextClipped(ImVec2(tab.Min.x + style.FramePadding.x, tab.Min.y), tab.Max, title.c_str(),
                                 nullptr, nullptr, ImVec2(0.0f, 0.5f), &tab);
    }
}

bool DockSpace::displayDrag() {
    if (dragged.empty()) {
        return false;
    }
    // The window may have left the tree since the drag began, for instance when other settings
    // were loaded; the drag is then given up.
    if (dockTree.leafOf(dragged) == 0) {
        dragged.clear();
        return false;
    }
    std::optional<DockDropTarget> target = dropTarget(dragged, ImGui::GetIO().MousePos);
    if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        if (target) {
            const DockStyle& dockStyle = currentDockStyle();
            ImVec4 fill = dockStyle.previewColor;
            fill.w *= 0.4f;
            ImDrawList* foreground = ImGui::GetForegroundDrawList();
            foreground->AddRectFilled(target->preview.Min, target->preview.Max, ImGui::ColorConvertFloat4ToU32(fill));
            foreground->AddRect(target->preview.Min, target->preview.Max,
                                ImGui::ColorConvertFloat4ToU32(dockStyle.previewColor), 0.0f, 0, 2.0f);
        }
        return false;
    }
    bool moved = false;
    // On release a side means a new leaf and no side means joining the tabs. Without a target the
    // drag just ends and the tree is untouched.
    if (target) {
        moved = target->side ? dockTree.splitWithWindow(dragged, target->leaf, *target->side, dropSplitRatio)
                             : dockTree.moveWindow(dragged, target->leaf);
    }
    dragged.clear();
    return moved;
}

std::optional<DockDropTarget> DockSpace::dropTarget(const std::string& window, ImVec2 position) const {
    DockNodeId source = dockTree.leafOf(window);
    if (source == 0) {
        return std::nullopt;
    }
    for (const DockLeafArea& leaf : lastGeometry.leaves) {
        if (!leaf.area.Contains(position)) {
            continue;
        }
        const DockNode& node = *dockTree.getNode(leaf.leaf);
        ImRect body = bodyOf(leaf.area);
        // The strip has no edges to split at: over the tabs of another leaf a drop joins them,
        // however near the border.
        bool onStrip = position.y < body.Min.y;
        if (!onStrip && body.GetWidth() > 0.0f && body.GetHeight() > 0.0f) {
            // Distances are shares of the body, not pixels. In a body of 400 by 200 with the
            // pointer at 60, 90 inside it, left is 0.15 and up is 0.45; left is nearest and below
            // edgeShare, so the leaf splits to the left. In a tie the earlier entry wins, so left
            // beats up.
            float left = (position.x - body.Min.x) / body.GetWidth();
            float up = (position.y - body.Min.y) / body.GetHeight();
            std::pair<float, DockDirection> edges[] = {{left, DockDirection::left},
                                                       {1.0f - left, DockDirection::right},
                                                       {up, DockDirection::up},
                                                       {1.0f - up, DockDirection::down}};
            auto nearest = std::min_element(std::begin(edges), std::end(edges),
                                            [](const auto& a, const auto& b) { return a.first < b.first; });
            if (nearest->first < edgeShare) {
                // splitWithWindow would refuse this drop too, so no preview is offered for it.
                if (leaf.leaf == source && node.windows.size() < 2) {
                    return std::nullopt;
                }
                return DockDropTarget{leaf.leaf, nearest->second, sideOf(leaf.area, nearest->second, dropSplitRatio)};
            }
        }
        if (leaf.leaf == source) {
            return std::nullopt;
        }
        return DockDropTarget{leaf.leaf, std::nullopt, leaf.area};
    }
    return std::nullopt;
}

void DockSpace::displayPanels() {
    for (const DockLeafArea& leaf : lastGeometry.leaves) {
        const DockNode* node = dockTree.getNode(leaf.leaf);
        if (node == nullptr) {
            continue;
        }
        ImRect body = bodyOf(leaf.area);
        // Copied with the selected index, so the loop stays valid if a panel changes the tree
        // while it draws. The null test above covers a leaf removed that way.
        const std::vector<std::string> windows = node->windows;
        const std::size_t selected = node->selected;
        for (std::size_t index = 0; index < windows.size(); ++index) {
            auto panel = panels.find(windows[index]);
            if (panel != panels.end()) {
                panel->second->displayDocked({body.Min, body.GetSize(), index == selected});
            }
        }
    }
}

ImRect DockSpace::tabStripArea(DockNodeId leaf) const {
    auto found = tabStrips.find(leaf);
    return found == tabStrips.end() ? ImRect() : found->second;
}

ImRect DockSpace::tabArea(const std::string& window) const {
    auto found = tabs.find(window);
    return found == tabs.end() ? ImRect() : found->second;
}

// An unregistered window is captioned by its name without the first three characters: "###log"
// shows as "log".
std::string DockSpace::titleOf(const std::string& window) const {
    auto panel = panels.find(window);
    if (panel != panels.end()) {
        return panel->second->dockTitle();
    }
    return window.substr(3);
}

// ImGui reads the lines of an entry only when this returns non-null. The returned pointer serves
// as that sign alone, since readLine goes through UserData.
void* DockSpace::readOpen(ImGuiContext*, ImGuiSettingsHandler* handler, const char* name) {
    auto* self = static_cast<DockSpace*>(handler->UserData);
    if (std::strcmp(name, settingsEntryName) != 0) {
        return nullptr;
    }
    self->readLines.clear();
    self->reading = true;
    return self;
}

void DockSpace::readLine(ImGuiContext*, ImGuiSettingsHandler* handler, void*, const char* line) {
    auto* self = static_cast<DockSpace*>(handler->UserData);
    // One line past the limit is enough for the parser to refuse the section.
    if (line[0] != '\0' && self->readLines.size() <= DockTree::maxNodeCount) {
        self->readLines.emplace_back(line);
    }
}

// ImGui calls this after a settings text is read. If the text had no section for this handler,
// reading is still false and the tree stays as it was.
void DockSpace::applyAll(ImGuiContext*, ImGuiSettingsHandler* handler) {
    auto* self = static_cast<DockSpace*>(handler->UserData);
    if (!self->reading) {
        return;
    }
    self->reading = false;
    std::optional<DockTree> tree = DockTree::parse(self->readLines);
    self->readLines.clear();
    bool known = tree.has_value();
    if (known && !self->panels.empty()) {
        // Every window the tree names must be hosted here, and every hosted window must have
        // a tab: one left out would never be seen again.
        std::vector<std::string> windows = tree->windows();
        // Equal counts and every name registered together mean equal sets, because parse refuses a
        // window named twice. With no panels registered the tree is taken without this test.
        known = windows.size() == self->panels.size();
        for (const std::string& window : windows) {
            known = known && self->panels.count(window) != 0;
        }
    }
    // A damaged section leaves no tree, so the owner builds its default layout.
    if (known) {
        self->dockTree = std::move(*tree);
    } else {
        self->dockTree.clear();
    }
}

void DockSpace::clearAll(ImGuiContext*, ImGuiSettingsHandler* handler) {
    static_cast<DockSpace*>(handler->UserData)->dockTree.clear();
}

void DockSpace::writeAll(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* buffer) {
    auto* self = static_cast<DockSpace*>(handler->UserData);
    buffer->appendf("[%s][%s]\n", settingsTypeName, settingsEntryName);
    std::string lines = self->dockTree.serialize();
    buffer->append(lines.c_str(), lines.c_str() + lines.size());
    buffer->append("\n");
}

}
