/*
 * Draws a canvas of nodes, pins and links in an ImGui child window and turns pointer input on it
 * into selection, dragging, panning and link events. Between begin and end the caller submits
 * nodes with their pins, links and the mini-map, kept in lists that last until the next begin. end
 * then finds what is hovered, advances the one interaction in progress, draws links and node
 * backgrounds, orders the nodes by depth and merges the draw channels. Node states, depth order,
 * selection, panning and the interaction carry over between frames, but a node or link left out of
 * a frame drops out of the selection.
 */
#include "editor/nodeeditor/NodeEditor.h"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

namespace lumeditor::nodeeditor {

// Maps between grid and screen for the mini-map. min and max are its outer box on screen; the grid
// point boundsMin lands on contentMin. With boundsMin.x -100, contentMin.x 500 and scale 0.1, grid
// x 100 shows at 520, and toGrid takes 520 back to 100.
struct NodeEditor::MiniMapLayout {
    ImVec2 min;
    ImVec2 max;
    ImVec2 boundsMin;
    ImVec2 contentMin;
    float scale = 1.0f;

    ImVec2 toScreen(ImVec2 grid) const { return contentMin + (grid - boundsMin) * scale; }
    ImVec2 toGrid(ImVec2 screen) const { return boundsMin + (screen - contentMin) / scale; }
    bool contains(ImVec2 point) const { return ImRect(min, max).Contains(point); }
};

namespace {

// Hashes all eight bytes of the id. The int overload of PushID would cut it down, and ids that
// differ only in their upper half would then share widget state.
void pushIdOf(std::int64_t id) {
    const char* bytes = reinterpret_cast<const char*>(&id);
    ImGui::PushID(bytes, bytes + sizeof id);
}

float distanceSquared(ImVec2 a, ImVec2 b) {
    const ImVec2 d = a - b;
    return d.x * d.x + d.y * d.y;
}

bool overlaps(ImVec2 aMin, ImVec2 aMax, ImVec2 bMin, ImVec2 bMax) {
    return ImRect(aMin, aMax).Overlaps(ImRect(bMin, bMax));
}

template <typename T>
bool contains(const std::vector<T>& values, T value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

template <typename T>
void eraseValue(std::vector<T>& values, T value) {
    values.erase(std::remove(values.begin(), values.end(), value), values.end());
}

}

// Drops what the last frame submitted and reported, so results such as created or hoveredNodeId
// can be read from end until the next begin. The child window opened here is closed by end.
void NodeEditor::begin(const char* id, ImVec2 size, const NodeEditorStyle& editorStyle) {
    style = editorStyle;
    nodes.clear();
    nodeIndex.clear();
    pins.clear();
    pinIndex.clear();
    links.clear();
    nextOutline.reset();
    currentNode.reset();
    currentPin.reset();
    miniMapFraction = 0.0f;
    created.reset();
    dropped.reset();
    destroyed.reset();
    hoveredNodeId.reset();
    hoveredLinkId.reset();
    hoveredPinId.reset();
    miniMapHoveredFlag = false;
    canvasHoveredFlag = false;

    // BeginChild reads both values, and they are popped right after it, so widgets inside the
    // nodes get the caller's own style.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, style.color(NodeEditorColor::gridBackground));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::BeginChild(id, size, false,
        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoMove);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();

    canvasWindow = ImGui::GetCurrentWindow();
    drawList = ImGui::GetWindowDrawList();
    // One channel until the first node: a frame without nodes still switches to channel 0.
    splitter.Clear();
    origin = ImGui::GetWindowPos();
    canvasSize = ImGui::GetWindowSize();
    // Hashed inside the child window, so canvases opened under different ids get different values
    // here.
    canvasId = ImGui::GetID("##node_editor_canvas");
    // The interaction in progress owns ImGui's active id; keeping it alive every frame tells
    // ImGui the owner is still there.
    ImGui::KeepAliveID(canvasId);
    moveDraggedNodes();
    drawGrid();
}

void NodeEditor::moveDraggedNodes() {
    // Before the nodes are drawn, so that they show, and their owners read, where the pointer
    // is in this frame, the frame of the release included.
    if (interaction != Interaction::nodeDrag || GImGui->ActiveId != canvasId) {
        return;
    }
    // The whole travel since the press is added to the start position, so no rounding builds up
    // over the frames: a press at (100, 100) with the pointer now at (130, 90) takes a node from
    // (40, 40) to (70, 30). A position set by the caller during the drag is replaced here.
    const ImVec2 travel = ImGui::GetIO().MousePos - pressPosition;
    for (const auto& [id, start] : dragStartPositions) {
        auto it = nodeStates.find(id);
        if (it != nodeStates.end()) {
            it->second.gridPosition = start + travel;
        }
    }
}

void NodeEditor::drawGrid() {
    const ImVec2 max = origin + canvasSize;
    drawList->AddRectFilled(origin, max, style.color(NodeEditorColor::gridBackground));
    const float spacing = style.gridSpacing;
    // Spacings below a pixel would draw thousands of lines that all merge into one colour.
    if ((style.flags & nodeEditorStyleGridLines) == 0 || !(spacing >= 1.0f) || !std::isfinite(spacing)) {
        return;
    }
    const ImU32 color = style.color(NodeEditorColor::gridLine);
    // fmod keeps the sign of the panning. With a spacing of 32, a panning of 250 puts the first
    // line at 26; a panning of -10 puts it at -10, just outside the canvas, and the next at 22.
    for (float x = std::fmod(panningOffset.x, spacing); x < canvasSize.x; x += spacing) {
        drawList->AddLine(ImVec2(origin.x + x, origin.y), ImVec2(origin.x + x, max.y), color);
    }
    for (float y = std::fmod(panningOffset.y, spacing); y < canvasSize.y; y += spacing) {
        drawList->AddLine(ImVec2(origin.x, origin.y + y), ImVec2(max.x, origin.y + y), color);
    }
}

// Applies to the next beginNode alone, which takes the value and clears it; one still waiting at
// the next begin is dropped.
void NodeEditor::setNextNodeOutline(ImU32 color, float thickness) {
    nextOutline = NodeOutline{color, thickness};
}

// Makes room for another node's channels above those in use. The first node splits the draw list,
// later ones extend the list, and either way channel 0 is current afterwards.
void NodeEditor::growChannels(int added) {
    ImDrawListSplitter& s = splitter;
    if (s._Count <= 1) {
        s.Split(drawList, 1 + added);
        return;
    }
    // The splitter can only split once per merge; nodes arrive one by one, so its channel
    // list is extended in place. The current channel lives in the draw list meanwhile.
    s.SetCurrentChannel(drawList, 0);
    const int oldSize = s._Channels.Size;
    const int newCount = s._Count + added;
    // The list can be longer than _Count, because the splitter keeps its channels from earlier
    // frames. With 5 held, 3 in use and 2 wanted, nothing is allocated.
    if (oldSize < newCount) {
        s._Channels.reserve(std::max(newCount, oldSize * 2));
        s._Channels.resize(newCount);
        // ImVector does not run constructors when it grows, so the new entries are raw memory
        // until they are built here.
        for (int i = oldSize; i < newCount; ++i) {
            IM_PLACEMENT_NEW(&s._Channels[i]) ImDrawChannel();
        }
    }
    // Reused channels still hold an earlier frame's commands; setting the size to 0 drops these
    // and keeps the memory.
    for (int i = s._Count; i < std::min(oldSize, newCount); ++i) {
        s._Channels[i]._CmdBuffer.resize(0);
        s._Channels[i]._IdxBuffer.resize(0);
    }
    s._Count = newCount;
}

// Opens a node, closing one that is still open. Its state is created on first sight; a position
// set beforehand is found there and used, and from here on the node has to be submitted each frame
// to keep its state.
void NodeEditor::beginNode(NodeId id) {
    if (currentNode) {
        endNode();
    }
    NodeState& state = nodeStates[id];
    state.pendingDraw = false;
    // A node new to the canvas goes to the back of the list, which is the top of the drawing
    // order.
    if (!contains(depth, id)) {
        depth.push_back(id);
    }
    growChannels(2);
    NodeFrame frame;
    frame.id = id;
    frame.outline = nextOutline;
    nextOutline.reset();
    // The node owns the two newest channels, the lower for its background and the upper for its
    // content. The second node raises the count from 3 to 5 and gets 3 and 4. Content comes first
    // in time, since the background's size is known only after it.
    frame.channel = splitter._Count - 2;
    frame.firstPin = pins.size();
    frame.min = gridToScreen(state.gridPosition);
    splitter.SetCurrentChannel(drawList, frame.channel + 1);
    // When an id is submitted twice in a frame, the index points to the later entry. Indexes are
    // used instead of pointers because the vector moves its elements as it grows.
    nodeIndex[id] = nodes.size();
    currentNode = nodes.size();
    nodes.push_back(frame);

    pushIdOf(id);
    // The group measures the content: after its EndGroup, endNode reads the group's rectangle as
    // that of the last item.
    ImGui::SetCursorScreenPos(frame.min + style.nodePadding);
    ImGui::BeginGroup();
}

void NodeEditor::beginNodeTitleBar() {
    ImGui::BeginGroup();
}

void NodeEditor::endNodeTitleBar() {
    ImGui::EndGroup();
    if (!currentNode) {
        return;
    }
    NodeFrame& frame = nodes[*currentNode];
    frame.hasTitleBar = true;
    frame.titleBarMax = ImGui::GetItemRectMax();
    // Leaves one padding below the title and one above the content. With the title ending at y 30
    // and a padding of 8, the content starts at 46, and endNode puts the bottom of the bar at 38.
    ImGui::SetCursorScreenPos(ImVec2(frame.min.x + style.nodePadding.x, frame.titleBarMax.y + 2.0f * style.nodePadding.y));
}

// Closes the node and derives what depends on its full size: the width of the title bar, the
// places of its pins and the size kept for nodeSize. A pin still open is closed first, so that the
// groups end in the reverse order of their start.
void NodeEditor::endNode() {
    if (currentPin) {
        endPin();
    }
    ImGui::EndGroup();
    ImGui::PopID();
    if (!currentNode) {
        return;
    }
    NodeFrame& frame = nodes[*currentNode];
    frame.contentMin = ImGui::GetItemRectMin();
    frame.contentMax = ImGui::GetItemRectMax();
    // The lower limit of twice the padding gives a node without content a size as well.
    frame.max = ImMax(frame.contentMax + style.nodePadding, frame.min + style.nodePadding * 2.0f);
    if (frame.hasTitleBar) {
        frame.titleBarMax.x = frame.max.x;
        frame.titleBarMax.y += style.nodePadding.y;
    }
    frame.pinCount = pins.size() - frame.firstPin;
    // Output pins sit on the right edge, which is known only now. For a node from x 100 to 220 and
    // an offset of 4, inputs go to 96 and outputs to 224.
    for (std::size_t i = frame.firstPin; i < pins.size(); ++i) {
        PinFrame& pin = pins[i];
        pin.position = pin.kind == PinKind::input ? ImVec2(frame.min.x - style.pinOffset, pin.centerY)
                                                  : ImVec2(frame.max.x + style.pinOffset, pin.centerY);
    }
    nodeStates[frame.id].size = frame.max - frame.min;
    // Whatever is drawn between two nodes goes to the bottom channel, beneath them all.
    splitter.SetCurrentChannel(drawList, 0);
    currentNode.reset();
}

// Starts a pin of the open node and groups its widgets so that endPin can measure them. The entry
// gets its height in endPin and its final position in endNode.
void NodeEditor::beginPin(PinId id, PinKind kind, PinShape shape, ImU32 color) {
    if (currentPin) {
        endPin();
    }
    PinFrame pin;
    pin.id = id;
    pin.node = currentNode ? nodes[*currentNode].id : 0;
    pin.kind = kind;
    pin.shape = shape;
    pin.color = color;
    currentPin = pins.size();
    pins.push_back(pin);
    pushIdOf(id);
    ImGui::BeginGroup();
}

void NodeEditor::endPin() {
    ImGui::EndGroup();
    ImGui::PopID();
    if (!currentPin) {
        return;
    }
    PinFrame& pin = pins[*currentPin];
    // The pin is level with the middle of its widgets: a group from y 40 to 56 gives 48.
    pin.centerY = 0.5f * (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y);
    // Pins outside a node have nowhere to sit and are not kept.
    if (currentNode) {
        // The pin can be found by id only from here on; when an id comes twice, the later pin is
        // the one found.
        pinIndex[pin.id] = *currentPin;
    } else {
        pins.pop_back();
    }
    currentPin.reset();
}

void NodeEditor::beginInputPin(PinId id, PinShape shape, ImU32 color) {
    beginPin(id, PinKind::input, shape, color);
}

void NodeEditor::endInputPin() {
    endPin();
}

void NodeEditor::beginOutputPin(PinId id, PinShape shape, ImU32 color) {
    beginPin(id, PinKind::output, shape, color);
}

void NodeEditor::endOutputPin() {
    endPin();
}

// Only noted here. The pins are looked up in end, so a link may be submitted before its nodes; if
// a pin is absent then, the link is neither drawn nor hovered.
void NodeEditor::link(LinkId id, PinId startPin, PinId endPin) {
    links.push_back(LinkFrame{id, startPin, endPin});
}

void NodeEditor::miniMap(float fraction) {
    // Any other value, NaN included, changes nothing, and since begin sets 0, the mini-map stays
    // off.
    if (fraction > 0.0f && fraction <= 1.0f) {
        miniMapFraction = fraction;
    }
}

void NodeEditor::end() {
    if (currentNode) {
        endNode();
    }
    splitter.SetCurrentChannel(drawList, 0);

    ImGuiContext& g = *GImGui;
    const ImGuiIO& io = ImGui::GetIO();
    if (interaction != Interaction::none && g.ActiveId != canvasId) {
        // Something else took the pointer (a popup opened, say): the interaction is abandoned.
        interaction = Interaction::none;
        detachedLink.reset();
    }
    // An active widget elsewhere, such as a slider being dragged, keeps the canvas from counting
    // as hovered. The canvas's own active id must not, or a link drag would find no pin to land
    // on.
    const bool pointerFree = g.ActiveId == 0 || g.ActiveId == canvasId;
    canvasHoveredFlag = pointerFree && ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                        ImRect(origin, origin + canvasSize).Contains(io.MousePos);

    // The order matters: a press acts on what is hovered in this frame, and the drawing below
    // shows the selection and hover that result from it.
    resolveHover();
    updateInteraction();

    drawLinks();
    drawNodes();
    sortChannelsByDepth();
    // The merge leaves a single channel, so the link in progress, the selection box and the
    // mini-map drawn after it come out above all nodes.
    splitter.Merge(drawList);
    drawLinkInProgress();
    if (interaction == Interaction::boxSelection) {
        const ImVec2 a = ImMin(pressPosition, io.MousePos);
        const ImVec2 b = ImMax(pressPosition, io.MousePos);
        drawList->AddRectFilled(a, b, style.color(NodeEditorColor::boxSelector));
        drawList->AddRect(a, b, style.color(NodeEditorColor::boxSelectorOutline));
    }
    drawMiniMap();
    forgetUnusedNodes();
    ImGui::EndChild();
}

// The caller may name a link's pins in either order; the curve is built from the output pin to the
// input pin, so it leaves and enters on the proper sides. Empty when a pin was not submitted this
// frame.
std::optional<LinkCurve> NodeEditor::curveOf(const LinkFrame& link) const {
    const PinFrame* start = findPin(link.startPin);
    const PinFrame* end = findPin(link.endPin);
    if (start == nullptr || end == nullptr) {
        return std::nullopt;
    }
    if (start->kind == PinKind::output) {
        return LinkCurve::between(start->position, end->position);
    }
    return LinkCurve::between(end->position, start->position);
}

// Places the mini-map in the lower right corner of the canvas, with the canvas's own proportions:
// on 800 by 600 a fraction of 0.2 gives 160 by 120. Empty when it is off or leaves less than a
// pixel of room inside its padding.
std::optional<NodeEditor::MiniMapLayout> NodeEditor::miniMapLayout() const {
    if (miniMapFraction <= 0.0f) {
        return std::nullopt;
    }
    MiniMapLayout layout;
    layout.max = origin + canvasSize - style.miniMapOffset;
    layout.min = layout.max - canvasSize * miniMapFraction;
    const ImVec2 available = layout.max - layout.min - style.miniMapPadding * 2.0f;
    if (!(available.x >= 1.0f) || !(available.y >= 1.0f)) {
        return std::nullopt;
    }
    ImVec2 boundsMin = screenToGrid(origin);
    ImVec2 boundsMax = screenToGrid(origin + canvasSize);
    // Without nodes the visible part of the grid serves as the bounds, so the mini-map still has
    // something to scale to.
    if (!nodes.empty()) {
        boundsMin = ImVec2(FLT_MAX, FLT_MAX);
        boundsMax = ImVec2(-FLT_MAX, -FLT_MAX);
        for (const NodeFrame& node : nodes) {
            boundsMin = ImMin(boundsMin, screenToGrid(node.min));
            boundsMax = ImMax(boundsMax, screenToGrid(node.max));
        }
    }
    // At least one unit each way, so the divisions below cannot be by zero.
    const ImVec2 extent = ImMax(boundsMax - boundsMin, ImVec2(1.0f, 1.0f));
    // The smaller ratio makes both directions fit. With 150 by 100 pixels for an extent of 1500 by
    // 500 the ratios are 0.1 and 0.2, so 0.1 is taken; the content is then 50 high, and half of
    // the spare 50 goes above it.
    layout.scale = std::min(available.x / extent.x, available.y / extent.y);
    if (!(layout.scale > 0.0f) || !std::isfinite(layout.scale)) {
        return std::nullopt;
    }
    layout.boundsMin = boundsMin;
    layout.contentMin = layout.min + style.miniMapPadding + (available - extent * layout.scale) * 0.5f;
    return layout;
}

// Finds at most one thing under the pointer, trying the mini-map, pins, nodes and links in turn. A
// link drag needs this to know its target; during the other interactions nothing is reported as
// hovered.
void NodeEditor::resolveHover() {
    if (!canvasHoveredFlag || (interaction != Interaction::none && interaction != Interaction::linkDrag)) {
        return;
    }
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const std::optional<MiniMapLayout> layout = miniMapLayout();
    if (layout && layout->contains(mouse)) {
        miniMapHoveredFlag = true;
        return;
    }
    // Squared distances are compared, and each hit lowers the limit, so the nearest pin wins: with
    // a radius of 10 the limit starts at 100, and pins at 64 and then 36 leave the second.
    float bestPin = style.pinHoverRadius * style.pinHoverRadius;
    for (const PinFrame& pin : pins) {
        const float d = distanceSquared(pin.position, mouse);
        if (d < bestPin) {
            bestPin = d;
            hoveredPinId = pin.id;
        }
    }
    // Pins go before nodes because the hover radius of a pin can reach over its node, which would
    // otherwise take the press.
    if (hoveredPinId) {
        return;
    }
    // From the back of the list, so the topmost of overlapping nodes is found first.
    for (auto it = depth.rbegin(); it != depth.rend(); ++it) {
        const NodeFrame* node = findNode(*it);
        if (node != nullptr && ImRect(node->min, node->max).Contains(mouse)) {
            hoveredNodeId = node->id;
            return;
        }
    }
    float bestLink = style.linkHoverDistance;
    for (const LinkFrame& link : links) {
        if (const std::optional<LinkCurve> curve = curveOf(link)) {
            const float d = curve->distanceTo(mouse, curve->segmentCount(style.linkLineSegmentsPerLength));
            if (d < bestLink) {
                bestLink = d;
                hoveredLinkId = link.id;
            }
        }
    }
}

void NodeEditor::finishInteraction() {
    interaction = Interaction::none;
    dragStartPositions.clear();
    // Cleared only when it is the canvas's own, since another widget may have become active in the
    // meantime.
    if (GImGui->ActiveId == canvasId) {
        ImGui::ClearActiveID();
    }
}

// Advances the interaction by one frame and ends it when its button is up. One that starts in this
// call is first advanced in the next frame.
void NodeEditor::updateInteraction() {
    const ImGuiIO& io = ImGui::GetIO();
    switch (interaction) {
    case Interaction::none:
        startInteraction();
        break;
    // A press with nothing to drag, as on a link, holds the canvas until the release, so nothing
    // else starts under the same press.
    case Interaction::click:
        if (!io.MouseDown[ImGuiMouseButton_Left]) {
            finishInteraction();
        }
        break;
    case Interaction::boxSelection:
        // Updated before the button is checked, so the box of the release frame still counts.
        updateBoxSelection();
        if (!io.MouseDown[ImGuiMouseButton_Left]) {
            finishInteraction();
        }
        break;
    case Interaction::nodeDrag:
        // Nothing to move here: begin has already put the nodes where the pointer is in this
        // frame.
        if (!io.MouseDown[ImGuiMouseButton_Left]) {
            finishInteraction();
        }
        break;
    case Interaction::linkDrag:
        if (!io.MouseDown[ImGuiMouseButton_Left]) {
            finishLinkDrag();
        }
        break;
    case Interaction::panning:
        if (io.MouseDown[ImGuiMouseButton_Middle]) {
            // The grid is already drawn, so the shift shows on it from the next frame.
            panningOffset += io.MouseDelta;
        } else {
            finishInteraction();
        }
        break;
    case Interaction::miniMapDrag:
        if (io.MouseDown[ImGuiMouseButton_Left]) {
            centerOnMiniMapPoint(io.MousePos);
        } else {
            finishInteraction();
        }
        break;
    }
}

void NodeEditor::startInteraction() {
    // A widget inside a node takes its own clicks.
    if (!canvasHoveredFlag || ImGui::IsAnyItemHovered() || ImGui::IsAnyItemActive()) {
        return;
    }
    const ImGuiIO& io = ImGui::GetIO();
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        pressPosition = io.MousePos;
        // The fallback for a press that starts nothing longer; the branches below replace it when
        // they begin a drag or a box.
        interaction = Interaction::click;
        if (miniMapHoveredFlag) {
            interaction = Interaction::miniMapDrag;
            centerOnMiniMapPoint(io.MousePos);
        } else if (hoveredPinId) {
            const PinFrame* pin = findPin(*hoveredPinId);
            std::optional<std::size_t> attached;
            // With this setting, a press on a linked input pin picks up its first link in order of
            // submission instead of starting a second one.
            if (detachWithDragClick && pin->kind == PinKind::input) {
                for (std::size_t i = 0; i < links.size() && !attached; ++i) {
                    if (links[i].endPin == pin->id || links[i].startPin == pin->id) {
                        attached = i;
                    }
                }
            }
            if (attached) {
                detachLink(*attached, pin->position);
            } else {
                startLinkDrag(pin->id, std::nullopt);
            }
        } else if (hoveredNodeId) {
            clickNode(*hoveredNodeId);
        } else if (hoveredLinkId) {
            // With Ctrl held, a press on a link picks it up; a plain press makes it the whole
            // selection.
            if (io.KeyCtrl) {
                detachLink(*findLinkIndex(*hoveredLinkId), io.MousePos);
            } else {
                selectedNodeIds.clear();
                selectedLinkIds.assign(1, *hoveredLinkId);
            }
        } else {
            interaction = Interaction::boxSelection;
            if (!io.KeyCtrl) {
                clearSelection();
            }
            // Taken after the clearing, so a box without Ctrl starts from an empty selection and
            // one with Ctrl adds to what was selected.
            selectionBeforeBox = selectedNodeIds;
            linkSelectionBeforeBox = selectedLinkIds;
        }
    } else if (ImGui::IsMouseClicked(ImGuiMouseButton_Middle)) {
        interaction = Interaction::panning;
    } else {
        // Leaves before the active id is taken, since a canvas without a press must not hold the
        // pointer.
        return;
    }
    // Owning the active id keeps ImGui from moving or refocusing windows under the drag.
    ImGui::SetActiveID(canvasId, canvasWindow);
    ImGui::FocusWindow(canvasWindow);
}

// Brings the node to the top, updates the selection and starts a drag if the node ends up selected
// and is draggable. A plain press on a node already selected keeps the selection: with A and B
// selected, pressing B drags both, while pressing C selects and drags C alone.
void NodeEditor::clickNode(NodeId id) {
    eraseValue(depth, id);
    depth.push_back(id);
    if (ImGui::GetIO().KeyCtrl) {
        if (isNodeSelected(id)) {
            eraseValue(selectedNodeIds, id);
        } else {
            selectedNodeIds.push_back(id);
        }
    } else if (!isNodeSelected(id)) {
        selectedNodeIds.assign(1, id);
        selectedLinkIds.clear();
    }
    const auto state = nodeStates.find(id);
    // A Ctrl press that has just taken the node out of the selection must not drag the others.
    if (!isNodeSelected(id) || state == nodeStates.end() || !state->second.draggable) {
        return;
    }
    interaction = Interaction::nodeDrag;
    dragStartPositions.clear();
    // The start positions are noted once, and moveDraggedNodes adds the pointer's travel to them.
    // Selected nodes that are not draggable stay where they are.
    for (NodeId selected : selectedNodeIds) {
        const auto it = nodeStates.find(selected);
        if (it != nodeStates.end() && it->second.draggable) {
            dragStartPositions.emplace_back(selected, it->second.gridPosition);
        }
    }
}

void NodeEditor::detachLink(std::size_t linkIndex, ImVec2 near) {
    const LinkFrame& link = links[linkIndex];
    const PinFrame* start = findPin(link.startPin);
    const PinFrame* end = findPin(link.endPin);
    if (start == nullptr || end == nullptr) {
        return;
    }
    // The end nearer the pointer is picked up; the drag goes on from the other one.
    const bool startIsNearer = distanceSquared(start->position, near) < distanceSquared(end->position, near);
    // The link is reported as destroyed at once, at the start of the drag, whatever becomes of the
    // drag later.
    destroyed = link.id;
    eraseValue(selectedLinkIds, link.id);
    startLinkDrag(startIsNearer ? end->id : start->id, link.id);
}

void NodeEditor::startLinkDrag(PinId fromPin, std::optional<LinkId> detached) {
    interaction = Interaction::linkDrag;
    dragPin = fromPin;
    detachedLink = detached;
}

// Two pins can be joined when they belong to different nodes, are of different kinds and no link
// joins them yet in either direction. The link being dragged is left out of that check, so it can
// be put back where it was; with none detached, each link counts.
bool NodeEditor::acceptsLink(PinId from, PinId to) const {
    const PinFrame* a = findPin(from);
    const PinFrame* b = findPin(to);
    if (a == nullptr || b == nullptr || a->node == b->node || a->kind == b->kind) {
        return false;
    }
    return std::none_of(links.begin(), links.end(), [&](const LinkFrame& link) {
        const bool samePins = (link.startPin == from && link.endPin == to) || (link.startPin == to && link.endPin == from);
        return samePins && link.id != detachedLink;
    });
}

// Reports a link when released over a pin that accepts it, and a drop when released over no pin. A
// pin that refuses gives neither, and so does a drag whose first pin is gone.
void NodeEditor::finishLinkDrag() {
    const bool fromDetached = detachedLink.has_value();
    if (findPin(dragPin) != nullptr) {
        if (hoveredPinId) {
            if (acceptsLink(dragPin, *hoveredPinId)) {
                created = CreatedLink{dragPin, *hoveredPinId, fromDetached};
            }
        } else {
            dropped = DroppedLink{dragPin, fromDetached};
        }
    }
    // Only now, because acceptsLink above still has to know which link was picked up.
    detachedLink.reset();
    finishInteraction();
}

void NodeEditor::updateBoxSelection() {
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const ImVec2 boxMin = ImMin(pressPosition, mouse);
    const ImVec2 boxMax = ImMax(pressPosition, mouse);
    // Rebuilt from the selection before the box each time, so nodes and links leave the selection
    // again when the box shrinks away from them.
    selectedNodeIds = selectionBeforeBox;
    selectedLinkIds = linkSelectionBeforeBox;
    for (const NodeFrame& node : nodes) {
        if (overlaps(node.min, node.max, boxMin, boxMax) && !contains(selectedNodeIds, node.id)) {
            selectedNodeIds.push_back(node.id);
        }
    }
    for (const LinkFrame& link : links) {
        const std::optional<LinkCurve> curve = curveOf(link);
        if (curve && curve->overlaps(boxMin, boxMax, curve->segmentCount(style.linkLineSegmentsPerLength)) &&
            !contains(selectedLinkIds, link.id)) {
            selectedLinkIds.push_back(link.id);
        }
    }
}

void NodeEditor::centerOnMiniMapPoint(ImVec2 screenPoint) {
    if (const std::optional<MiniMapLayout> layout = miniMapLayout()) {
        // Puts the grid point under the pointer in the middle of the canvas: for (300, 200) on 800
        // by 600 the panning becomes (100, 100).
        panningOffset = canvasSize * 0.5f - layout->toGrid(screenPoint);
    }
}

void NodeEditor::drawLinks() {
    for (const LinkFrame& link : links) {
        // The curve drawn to the pointer stands in for this link, which the caller may still be
        // submitting.
        if (interaction == Interaction::linkDrag && detachedLink == link.id) {
            continue;
        }
        const std::optional<LinkCurve> curve = curveOf(link);
        if (!curve) {
            continue;
        }
        NodeEditorColor color = NodeEditorColor::link;
        if (isLinkSelected(link.id)) {
            color = NodeEditorColor::linkSelected;
        } else if (hoveredLinkId == link.id) {
            color = NodeEditorColor::linkHovered;
        }
        drawList->AddBezierCubic(curve->start, curve->startHandle, curve->endHandle, curve->end, style.color(color),
            style.linkThickness, curve->segmentCount(style.linkLineSegmentsPerLength));
    }
}

// Fills in what had to wait for the nodes' sizes and the hover result. Each background goes to the
// lower channel of its node and so lies under the content drawn earlier; pins go to the upper one.
void NodeEditor::drawNodes() {
    for (const NodeFrame& node : nodes) {
        const bool selected = isNodeSelected(node.id);
        const bool hovered = hoveredNodeId == node.id;
        splitter.SetCurrentChannel(drawList, node.channel);
        const NodeEditorColor background = selected  ? NodeEditorColor::nodeBackgroundSelected
                                           : hovered ? NodeEditorColor::nodeBackgroundHovered
                                                     : NodeEditorColor::nodeBackground;
        drawList->AddRectFilled(node.min, node.max, style.color(background), style.nodeCornerRounding);
        if (node.hasTitleBar) {
            const NodeEditorColor title = selected  ? NodeEditorColor::titleBarSelected
                                          : hovered ? NodeEditorColor::titleBarHovered
                                                    : NodeEditorColor::titleBar;
            drawList->AddRectFilled(node.min, node.titleBarMax, style.color(title), style.nodeCornerRounding,
                ImDrawFlags_RoundCornersTop);
        }
        // An outline set for this node replaces the general one and is drawn even when the style
        // turns outlines off.
        if (node.outline) {
            drawList->AddRect(node.min, node.max, node.outline->color, style.nodeCornerRounding, 0, node.outline->thickness);
        } else if ((style.flags & nodeEditorStyleNodeOutline) != 0) {
            drawList->AddRect(node.min, node.max, style.color(NodeEditorColor::nodeOutline), style.nodeCornerRounding, 0,
                style.nodeBorderThickness);
        }
        splitter.SetCurrentChannel(drawList, node.channel + 1);
        for (std::size_t i = node.firstPin; i < node.firstPin + node.pinCount; ++i) {
            drawPin(pins[i]);
        }
    }
    // Switching back stores the last node's buffers in the splitter. sortChannelsByDepth swaps
    // buffers there and would miss those of a channel that is still current.
    splitter.SetCurrentChannel(drawList, 0);
}

void NodeEditor::drawPin(const PinFrame& pin) {
    const ImVec2 p = pin.position;
    switch (pin.shape) {
    case PinShape::circle:
        // A segment count of 0 lets ImGui choose one to suit the radius.
        drawList->AddCircle(p, style.pinCircleRadius, pin.color, 0, style.pinLineThickness);
        break;
    case PinShape::circleFilled:
        drawList->AddCircleFilled(p, style.pinCircleRadius, pin.color);
        break;
    case PinShape::triangle:
    case PinShape::triangleFilled: {
        const float side = style.pinTriangleSideLength;
        // A side of 10 gives a width of 8.66, which makes all three edges 10 long; the tip points
        // right.
        const float width = side * 0.866025f;
        const ImVec2 a(p.x - 0.5f * width, p.y - 0.5f * side);
        const ImVec2 b(p.x - 0.5f * width, p.y + 0.5f * side);
        const ImVec2 c(p.x + 0.5f * width, p.y);
        if (pin.shape == PinShape::triangle) {
            drawList->AddTriangle(a, b, c, pin.color, style.pinLineThickness);
        } else {
            drawList->AddTriangleFilled(a, b, c, pin.color);
        }
        break;
    }
    case PinShape::quad:
    case PinShape::quadFilled: {
        const ImVec2 half(0.5f * style.pinQuadSideLength, 0.5f * style.pinQuadSideLength);
        if (pin.shape == PinShape::quad) {
            drawList->AddRect(p - half, p + half, pin.color, 0.0f, 0, style.pinLineThickness);
        } else {
            drawList->AddRectFilled(p - half, p + half, pin.color);
        }
        break;
    }
    }
}

void NodeEditor::drawLinkInProgress() {
    if (interaction != Interaction::linkDrag) {
        return;
    }
    const PinFrame* from = findPin(dragPin);
    if (from == nullptr) {
        return;
    }
    ImVec2 target = ImGui::GetIO().MousePos;
    // The loose end snaps to a pin only if a release there would make a link, so the user sees
    // beforehand whether it will.
    if (hoveredPinId && acceptsLink(dragPin, *hoveredPinId)) {
        target = findPin(*hoveredPinId)->position;
    }
    const LinkCurve curve = from->kind == PinKind::output ? LinkCurve::between(from->position, target)
                                                          : LinkCurve::between(target, from->position);
    drawList->AddBezierCubic(curve.start, curve.startHandle, curve.endHandle, curve.end,
        style.color(NodeEditorColor::link), style.linkThickness, curve.segmentCount(style.linkLineSegmentsPerLength));
}

void NodeEditor::drawMiniMap() {
    const std::optional<MiniMapLayout> layout = miniMapLayout();
    if (!layout) {
        return;
    }
    // The bounds cover only the nodes, so the rectangle of the visible part can reach beyond the
    // box and has to be clipped.
    drawList->PushClipRect(layout->min, layout->max, true);
    drawList->AddRectFilled(layout->min, layout->max,
        style.color(miniMapHoveredFlag ? NodeEditorColor::miniMapBackgroundHovered : NodeEditorColor::miniMapBackground));
    for (const LinkFrame& link : links) {
        const PinFrame* start = findPin(link.startPin);
        const PinFrame* end = findPin(link.endPin);
        if (start != nullptr && end != nullptr) {
            drawList->AddLine(layout->toScreen(screenToGrid(start->position)), layout->toScreen(screenToGrid(end->position)),
                style.color(isLinkSelected(link.id) ? NodeEditorColor::miniMapLinkSelected : NodeEditorColor::miniMapLink));
        }
    }
    const float rounding = style.nodeCornerRounding * layout->scale;
    for (const NodeFrame& node : nodes) {
        const ImVec2 a = layout->toScreen(screenToGrid(node.min));
        const ImVec2 b = layout->toScreen(screenToGrid(node.max));
        const NodeEditorColor fill = isNodeSelected(node.id)     ? NodeEditorColor::miniMapNodeBackgroundSelected
                                     : hoveredNodeId == node.id ? NodeEditorColor::miniMapNodeBackgroundHovered
                                                                : NodeEditorColor::miniMapNodeBackground;
        drawList->AddRectFilled(a, b, style.color(fill), rounding);
        drawList->AddRect(a, b, style.color(NodeEditorColor::miniMapNodeOutline), rounding);
    }
    // Shows which part of the grid the canvas displays, drawn last of the contents so that it lies
    // over nodes and links.
    const ImVec2 viewMin = layout->toScreen(screenToGrid(origin));
    const ImVec2 viewMax = layout->toScreen(screenToGrid(origin + canvasSize));
    drawList->AddRectFilled(viewMin, viewMax, style.color(NodeEditorColor::miniMapCanvas));
    drawList->AddRect(viewMin, viewMax, style.color(NodeEditorColor::miniMapCanvasOutline));
    drawList->AddRect(layout->min, layout->max,
        style.color(miniMapHoveredFlag ? NodeEditorColor::miniMapOutlineHovered : NodeEditorColor::miniMapOutline));
    drawList->PopClipRect();
}

// Reorders the channels so that the merge draws nodes from the front of the depth list to its
// back. It has to run after drawNodes and before the merge, with channel 0 current.
void NodeEditor::sortChannelsByDepth() {
    if (nodes.empty() || splitter._Count <= 1) {
        return;
    }
    std::unordered_map<NodeId, std::size_t> rank;
    for (std::size_t i = 0; i < depth.size(); ++i) {
        rank[depth[i]] = i;
    }
    std::vector<const NodeFrame*> ordered;
    ordered.reserve(nodes.size());
    for (const NodeFrame& node : nodes) {
        // A node submitted twice keeps only its last channels in the index; the first pair
        // stays where it was drawn.
        if (nodeIndex.at(node.id) == static_cast<std::size_t>(&node - nodes.data())) {
            ordered.push_back(&node);
        }
    }
    std::stable_sort(ordered.begin(), ordered.end(),
        [&](const NodeFrame* a, const NodeFrame* b) { return rank[a->id] < rank[b->id]; });
    // Channels move by swapping their buffers through a scratch list, so nothing is copied or
    // freed twice. Channel 0 (grid and links) stays at the bottom.
    std::vector<ImDrawChannel> scratch(static_cast<std::size_t>(splitter._Count));
    auto swapChannels = [](ImDrawChannel& a, ImDrawChannel& b) {
        a._CmdBuffer.swap(b._CmdBuffer);
        a._IdxBuffer.swap(b._IdxBuffer);
    };
    std::vector<bool> placed(static_cast<std::size_t>(splitter._Count), false);
    int slot = 1;
    // With A in channels 1 and 2, B in 3 and 4 and A pressed last, B moves to slots 1 and 2 and A
    // to 3 and 4. Each pair stays together, background first.
    for (const NodeFrame* node : ordered) {
        for (int k = 0; k < 2; ++k) {
            swapChannels(scratch[static_cast<std::size_t>(slot)], splitter._Channels[node->channel + k]);
            placed[static_cast<std::size_t>(node->channel + k)] = true;
            ++slot;
        }
    }
    // Channels of nodes submitted twice follow in their own order.
    for (int channel = 1; channel < splitter._Count; ++channel) {
        if (!placed[static_cast<std::size_t>(channel)]) {
            swapChannels(scratch[static_cast<std::size_t>(slot)], splitter._Channels[channel]);
            ++slot;
        }
    }
    // Each slot from 1 up has been filled once by now, so this puts the ordered buffers back and
    // leaves empty ones in the scratch list.
    for (int channel = 1; channel < splitter._Count; ++channel) {
        swapChannels(scratch[static_cast<std::size_t>(channel)], splitter._Channels[channel]);
    }
}

// Keeps the lasting data in step with what was submitted. A node left out for one frame loses its
// position and its place in the depth order, unless a setter was called since it was last drawn.
void NodeEditor::forgetUnusedNodes() {
    for (auto it = nodeStates.begin(); it != nodeStates.end();) {
        if (!nodeIndex.contains(it->first) && !it->second.pendingDraw) {
            it = nodeStates.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(depth, [&](NodeId id) { return !nodeIndex.contains(id); });
    // An id selected before its node is submitted survives only if the node follows in the same
    // frame; links below are treated alike.
    std::erase_if(selectedNodeIds, [&](NodeId id) { return !nodeIndex.contains(id); });
    std::erase_if(selectedLinkIds, [&](LinkId id) { return !findLinkIndex(id); });
}

std::optional<DroppedLink> NodeEditor::droppedLink(bool includingDetached) const {
    // A drop that began by picking up an existing link is told only to callers that ask for it.
    if (dropped && dropped->fromDetachedLink && !includingDetached) {
        return std::nullopt;
    }
    return dropped;
}

void NodeEditor::setNodeDraggable(NodeId id, bool draggable) {
    NodeState& state = nodeStates[id];
    state.draggable = draggable;
    // Keeps a state made before the node's first appearance from being erased at the end of the
    // frame; beginNode clears the mark.
    state.pendingDraw = true;
}

void NodeEditor::setNodeGridPosition(NodeId id, ImVec2 position) {
    NodeState& state = nodeStates[id];
    state.gridPosition = position;
    state.pendingDraw = true;
}

// An unknown node reads as the grid's origin, and asking does not create a state for it.
ImVec2 NodeEditor::nodeGridPosition(NodeId id) const {
    const auto it = nodeStates.find(id);
    return it == nodeStates.end() ? ImVec2(0.0f, 0.0f) : it->second.gridPosition;
}

void NodeEditor::setNodeScreenPosition(NodeId id, ImVec2 position) {
    setNodeGridPosition(id, screenToGrid(position));
}

ImVec2 NodeEditor::nodeScreenPosition(NodeId id) const {
    return gridToScreen(nodeGridPosition(id));
}

// Measured by endNode, so while a node is being submitted this is still its size from the last
// time.
ImVec2 NodeEditor::nodeSize(NodeId id) const {
    const auto it = nodeStates.find(id);
    return it == nodeStates.end() ? ImVec2(0.0f, 0.0f) : it->second.size;
}

// Empty until the pin has been submitted in the current frame, and final only after the endNode of
// its node.
std::optional<ImVec2> NodeEditor::pinScreenPosition(PinId id) const {
    const PinFrame* pin = findPin(id);
    return pin == nullptr ? std::nullopt : std::optional<ImVec2>(pin->position);
}

bool NodeEditor::isNodeSelected(NodeId id) const {
    return contains(selectedNodeIds, id);
}

bool NodeEditor::isLinkSelected(LinkId id) const {
    return contains(selectedLinkIds, id);
}

// Keeps each id in the list once; the same holds for links.
void NodeEditor::selectNode(NodeId id) {
    if (!isNodeSelected(id)) {
        selectedNodeIds.push_back(id);
    }
}

void NodeEditor::selectLink(LinkId id) {
    if (!isLinkSelected(id)) {
        selectedLinkIds.push_back(id);
    }
}

void NodeEditor::clearSelection() {
    selectedNodeIds.clear();
    selectedLinkIds.clear();
}

// The pointer leads into the list of pins, so it holds only until another pin is added or begin
// clears the list.
const NodeEditor::PinFrame* NodeEditor::findPin(PinId id) const {
    const auto it = pinIndex.find(id);
    return it == pinIndex.end() ? nullptr : &pins[it->second];
}

const NodeEditor::NodeFrame* NodeEditor::findNode(NodeId id) const {
    const auto it = nodeIndex.find(id);
    return it == nodeIndex.end() ? nullptr : &nodes[it->second];
}

std::optional<std::size_t> NodeEditor::findLinkIndex(LinkId id) const {
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (links[i].id == id) {
            return i;
        }
    }
    return std::nullopt;
}

}
