#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include <imgui.h>

#include "editor/nodeeditor/LinkCurve.h"
#include "editor/nodeeditor/NodeEditorStyle.h"

struct ImGuiWindow;

namespace lumeditor::nodeeditor {

// Ids are 64 bits wide, so that callers can derive pin ids from node ids of any size without
// overflow.
using NodeId = std::int64_t;
using PinId = std::int64_t;
using LinkId = std::int64_t;

enum class PinShape { circle, circleFilled, triangle, triangleFilled, quad, quadFilled };
enum class PinKind { input, output };

// A link the user finished dragging onto an acceptable pin: from the pin where the drag started
// to the pin where it ended, so the start may be an input as well as an output.
struct CreatedLink {
    PinId startPin = 0;
    PinId endPin = 0;
    bool fromDetachedLink = false;
};

// A link the user let go of over empty canvas.
struct DroppedLink {
    PinId startPin = 0;
    bool fromDetachedLink = false;
};

// One node editor canvas, in immediate mode: every frame the owner submits its nodes (with title
// bars, widgets and pins) and links between begin() and end(); the editor keeps what outlives a
// frame (node positions, depth order, selection, panning, the interaction in progress) and
// reports what the user did after end(). Each window owns one editor, so canvases never share
// state.
//
// Coordinates: grid space is where node positions are stored; the panning offset takes it to the
// canvas, whose top-left corner on the screen is the canvas origin. There is no zoom.
//
// Nodes are drawn over links, in depth order: a node the user clicks comes to the top. Each
// node's widgets go to draw channels of its own, which end() sorts by depth before merging.
class NodeEditor {
public:
    NodeEditor() = default;
    NodeEditor(const NodeEditor&) = delete;
    NodeEditor& operator=(const NodeEditor&) = delete;

    // Begins a child region of the given size (0 fills the available space) and the canvas in it.
    void begin(const char* id, ImVec2 size = ImVec2(0.0f, 0.0f), const NodeEditorStyle& style = currentNodeEditorStyle());
    // Resolves hovering and the user's interaction, draws links, nodes and the minimap, and ends
    // the child region.
    void end();

    // The next node's outline replaces the style's (a failing node is outlined in red, say).
    void setNextNodeOutline(ImU32 color, float thickness);
    void beginNode(NodeId id);
    void endNode();
    // Optional, first inside a node: the content drawn on the title bar.
    void beginNodeTitleBar();
    void endNodeTitleBar();

    // A pin's content (its label) lies between begin and end; the pin itself sits on the node's
    // left edge (inputs) or right edge (outputs), level with the content. The colour is used
    // whether the pin is hovered or not.
    void beginInputPin(PinId id, PinShape shape, ImU32 color);
    void endInputPin();
    void beginOutputPin(PinId id, PinShape shape, ImU32 color);
    void endOutputPin();

    // A link from the start pin to the end pin, drawn beneath the nodes.
    void link(LinkId id, PinId startPin, PinId endPin);

    // A minimap in the bottom-right corner, taking that fraction of the canvas in each direction.
    void miniMap(float fraction = 0.2f);

    // Dragging from an input pin that has a link picks up the link's end instead of starting a
    // new link. Clicking a link with Ctrl held always picks up its nearer end.
    void enableLinkDetachWithDragClick(bool enabled) { detachWithDragClick = enabled; }

    void setNodeDraggable(NodeId id, bool draggable);
    void setNodeGridPosition(NodeId id, ImVec2 position);
    ImVec2 nodeGridPosition(NodeId id) const;
    // Screen positions use the canvas origin of the last begin().
    void setNodeScreenPosition(NodeId id, ImVec2 position);
    ImVec2 nodeScreenPosition(NodeId id) const;
    // Size of the node as last drawn; zero for a node not drawn yet.
    ImVec2 nodeSize(NodeId id) const;
    // Where a pin submitted in the last frame sits on the screen.
    std::optional<ImVec2> pinScreenPosition(PinId id) const;

    void resetPanning(ImVec2 offset) { panningOffset = offset; }
    ImVec2 panning() const { return panningOffset; }
    ImVec2 canvasOrigin() const { return origin; }
    ImVec2 canvasExtent() const { return canvasSize; }

    // What the user did in the frame, valid from end() to the next begin().
    std::optional<CreatedLink> createdLink() const { return created; }
    // A dropped link that started by detaching an existing one is reported only when asked for.
    std::optional<DroppedLink> droppedLink(bool includingDetached = true) const;
    std::optional<LinkId> destroyedLink() const { return destroyed; }

    std::optional<NodeId> hoveredNode() const { return hoveredNodeId; }
    std::optional<LinkId> hoveredLink() const { return hoveredLinkId; }
    std::optional<PinId> hoveredPin() const { return hoveredPinId; }
    bool miniMapHovered() const { return miniMapHoveredFlag; }
    // Whether the pointer is over the canvas and nothing else claims it.
    bool canvasHovered() const { return canvasHoveredFlag; }

    const std::vector<NodeId>& selectedNodes() const { return selectedNodeIds; }
    const std::vector<LinkId>& selectedLinks() const { return selectedLinkIds; }
    bool isNodeSelected(NodeId id) const;
    bool isLinkSelected(LinkId id) const;
    void selectNode(NodeId id);
    void selectLink(LinkId id);
    void clearSelection();

    // Node ids from the bottom to the top.
    const std::vector<NodeId>& depthOrder() const { return depth; }

private:
    struct NodeState {
        ImVec2 gridPosition;
        ImVec2 size;
        bool draggable = true;
        // Set from outside and not drawn since: kept even while frames do not draw it.
        bool pendingDraw = false;
    };
    struct NodeOutline {
        ImU32 color = 0;
        float thickness = 0.0f;
    };
    struct NodeFrame {
        NodeId id = 0;
        ImVec2 contentMin;
        ImVec2 contentMax;
        ImVec2 titleBarMax;
        bool hasTitleBar = false;
        int channel = 0;
        std::optional<NodeOutline> outline;
        std::size_t firstPin = 0;
        std::size_t pinCount = 0;
        ImVec2 min;
        ImVec2 max;
    };
    struct PinFrame {
        PinId id = 0;
        NodeId node = 0;
        PinKind kind = PinKind::input;
        PinShape shape = PinShape::circleFilled;
        ImU32 color = 0;
        float centerY = 0.0f;
        ImVec2 position;
    };
    struct LinkFrame {
        LinkId id = 0;
        PinId startPin = 0;
        PinId endPin = 0;
    };
    enum class Interaction { none, click, boxSelection, nodeDrag, linkDrag, panning, miniMapDrag };

    void beginPin(PinId id, PinKind kind, PinShape shape, ImU32 color);
    void endPin();
    void moveDraggedNodes();
    void growChannels(int added);
    void sortChannelsByDepth();

    void resolveHover();
    void updateInteraction();
    void startInteraction();
    void finishLinkDrag();
    void updateBoxSelection();
    void centerOnMiniMapPoint(ImVec2 screenPoint);
    void startLinkDrag(PinId fromPin, std::optional<LinkId> detached);
    void detachLink(std::size_t linkIndex, ImVec2 near);
    void clickNode(NodeId id);
    bool acceptsLink(PinId from, PinId to) const;

    void drawGrid();
    void drawLinks();
    void drawNodes();
    void drawPin(const PinFrame& pin);
    void drawLinkInProgress();
    void drawMiniMap();
    void forgetUnusedNodes();

    ImVec2 gridToScreen(ImVec2 grid) const { return ImVec2(grid.x + panningOffset.x + origin.x, grid.y + panningOffset.y + origin.y); }
    ImVec2 screenToGrid(ImVec2 screen) const { return ImVec2(screen.x - panningOffset.x - origin.x, screen.y - panningOffset.y - origin.y); }
    const PinFrame* findPin(PinId id) const;
    const NodeFrame* findNode(NodeId id) const;
    std::optional<std::size_t> findLinkIndex(LinkId id) const;
    std::optional<LinkCurve> curveOf(const LinkFrame& link) const;
    void finishInteraction();
    struct MiniMapLayout;
    std::optional<MiniMapLayout> miniMapLayout() const;

    NodeEditorStyle style;
    ImDrawListSplitter splitter;
    ImDrawList* drawList = nullptr;
    ImGuiWindow* canvasWindow = nullptr;
    unsigned int canvasId = 0;
    ImVec2 origin;
    ImVec2 canvasSize;

    std::unordered_map<NodeId, NodeState> nodeStates;
    std::vector<NodeId> depth;
    std::vector<NodeId> selectedNodeIds;
    std::vector<LinkId> selectedLinkIds;
    ImVec2 panningOffset;
    bool detachWithDragClick = false;

    // This frame's submissions.
    std::vector<NodeFrame> nodes;
    std::unordered_map<NodeId, std::size_t> nodeIndex;
    std::vector<PinFrame> pins;
    std::unordered_map<PinId, std::size_t> pinIndex;
    std::vector<LinkFrame> links;
    std::optional<NodeOutline> nextOutline;
    std::optional<std::size_t> currentNode;
    std::optional<std::size_t> currentPin;
    float miniMapFraction = 0.0f;

    // This frame's results.
    std::optional<CreatedLink> created;
    std::optional<DroppedLink> dropped;
    std::optional<LinkId> destroyed;
    std::optional<NodeId> hoveredNodeId;
    std::optional<LinkId> hoveredLinkId;
    std::optional<PinId> hoveredPinId;
    bool miniMapHoveredFlag = false;
    bool canvasHoveredFlag = false;

    // The interaction in progress, across frames.
    Interaction interaction = Interaction::none;
    ImVec2 pressPosition;
    std::vector<std::pair<NodeId, ImVec2>> dragStartPositions;
    std::vector<NodeId> selectionBeforeBox;
    std::vector<LinkId> linkSelectionBeforeBox;
    PinId dragPin = 0;
    std::optional<LinkId> detachedLink;
};

}
