#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

namespace lumeditor::dock {

using DockNodeId = ImGuiID;

// ImGui's direction numbers, so that layouts read like ImGui's dock builder calls.
enum class DockDirection : int { left = 0, right = 1, up = 2, down = 3 };

// The root node of a dock space, as ImGui's dock builder flags it.
inline constexpr int dockNodeFlagDockSpace = 0x400;

// A node of the split tree: either a split with two children side by side (x) or stacked (y),
// or a leaf holding an ordered list of windows shown as tabs. Windows are named as ImGui
// identifies them regardless of their translated titles: "###" and the window's id.
struct DockNode {
    DockNodeId id = 0;
    DockNodeId parent = 0;
    std::array<DockNodeId, 2> children{};
    ImGuiAxis axis = ImGuiAxis_X;
    // Share of the node that the first child (left or top) takes.
    float firstShare = 0.5f;
    int flags = 0;
    ImVec2 size{0.0f, 0.0f};
    std::vector<std::string> windows;
    std::size_t selected = 0;

    bool isLeaf() const { return children[0] == 0; }
    bool operator==(const DockNode& other) const {
        return id == other.id && parent == other.parent && children == other.children && axis == other.axis &&
               firstShare == other.firstShare && flags == other.flags && size.x == other.size.x &&
               size.y == other.size.y && windows == other.windows && selected == other.selected;
    }
};

struct DockLeafArea {
    DockNodeId leaf = 0;
    ImRect area;
};

// The gap between two children of a split, which the user drags to move the boundary.
struct DockSplitterArea {
    DockNodeId split = 0;
    ImGuiAxis axis = ImGuiAxis_X;
    ImRect area;
    // The whole split node: the boundary moves within it.
    ImRect parentArea;
};

struct DockGeometry {
    std::vector<DockLeafArea> leaves;
    std::vector<DockSplitterArea> splitters;
};

// The split trees of every dock space, keyed by node id. The builder operations follow ImGui's
// dock builder one for one, so a layout is written as a sequence of those calls; the edits a
// user makes (moving a tab, splitting a leaf with a tab) keep the tree free of empty leaves.
class DockTree {
public:
    // Bounds for trees read from a settings file: far beyond any layout a user makes.
    static constexpr std::size_t maxNodeCount = 256;
    static constexpr std::size_t maxWindowIdLength = 256;
    // A leaf never shrinks below this many pixels when a boundary moves.
    static constexpr float minLeafSize = 32.0f;

    // Removes the node with its whole subtree (and its place in its parent's split).
    void removeNode(DockNodeId id);
    // Adds an empty root node; an existing node of that id is replaced.
    void addNode(DockNodeId id, int flags);
    void setNodeSize(DockNodeId id, ImVec2 size);
    // The node becomes a split: the new child on `direction`'s side takes `ratio` of it, the
    // child on the opposite side the rest and the node's windows. Returns the new child's id;
    // 0 when the node is not a leaf or the ratio is not inside (0, 1).
    DockNodeId splitNode(DockNodeId id, DockDirection direction, float ratio, DockNodeId* atDirection,
                         DockNodeId* atOpposite);
    // Appends the window to the leaf's tabs, taking it out of any other leaf first.
    void dockWindow(std::string_view window, DockNodeId node);
    // Ends a build: empty leaves below the root go and every leaf selects a valid tab.
    void finish(DockNodeId root);
    const DockNode* getNode(DockNodeId id) const;

    // The leaf that holds the window, or 0.
    DockNodeId leafOf(std::string_view window) const;
    // Leaves below the node, first child first.
    std::vector<DockNodeId> leaves(DockNodeId root) const;
    // Places every leaf and splitter of the tree inside `area`; boundaries fall on whole pixels.
    DockGeometry layout(DockNodeId root, const ImRect& area, float splitterSize) const;

    // Makes the window the selected tab of its leaf; false when it is docked nowhere.
    bool selectWindow(std::string_view window);
    // Moves the window to the end of the leaf's tabs and selects it there.
    bool moveWindow(std::string_view window, DockNodeId leaf);
    // Splits the leaf and puts the window alone on the `side` half.
    bool splitWithWindow(std::string_view window, DockNodeId leaf, DockDirection side, float ratio);
    // Moves the boundary of a split; the share is kept inside (0, 1).
    void setFirstShare(DockNodeId split, float share);

    // One line per node, parents before children, the first child before the second.
    std::string serialize() const;
    // Rebuilds a tree from `serialize`'s lines; nothing on any damage (unknown keys, a
    // broken tree, a window twice, a share outside (0, 1), too many nodes).
    static std::optional<DockTree> parse(const std::vector<std::string>& lines);

    bool empty() const { return nodes.empty(); }
    std::size_t nodeCount() const { return nodes.size(); }
    std::vector<std::string> windows() const;
    void clear() { nodes.clear(); }
    bool operator==(const DockTree&) const = default;

private:
    DockNode* find(DockNodeId id);
    DockNodeId newChildId(DockNodeId parent, int side) const;
    // Takes the window out of the leaf; an emptied leaf below a root goes and its sibling
    // takes its place.
    void removeFromLeaf(DockNodeId leaf, std::string_view window);
    void collapseEmptyLeaf(DockNodeId leaf);

    std::map<DockNodeId, DockNode> nodes;
};

}
