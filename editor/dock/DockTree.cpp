/*
 * Keeps the dock layout as binary trees of nodes that name each other by id: a split holds two
 * children, an axis and the share of the first child, a leaf holds windows and the selected tab.
 * Id 0 means no node, so a root has parent 0. Builder calls may leave empty leaves, which finish
 * removes, while moving a window collapses its emptied leaf at once. layout turns shares into
 * rectangles, and serialize and parse turn the nodes into text lines and back, with parents before
 * children.
 */
#include "editor/dock/DockTree.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

namespace lumeditor::dock {

namespace {

// Settings files come from outside: sizes beyond any screen are damage.
constexpr float maxStoredSize = 65536.0f;

bool isValidShare(float share) { return std::isfinite(share) && share > 0.0f && share < 1.0f; }

bool isValidWindowName(std::string_view name) {
    // The prefix alone is no name. Commas and control characters are refused because they would
    // break the comma-separated list and the line-based text that serialize writes.
    if (name.size() <= 3 || name.size() > DockTree::maxWindowIdLength || name.substr(0, 3) != "###") {
        return false;
    }
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == ',' || static_cast<unsigned char>(c) < 0x20; });
}

void eraseWindow(DockNode& leaf, std::string_view window) {
    auto found = std::find(leaf.windows.begin(), leaf.windows.end(), window);
    if (found == leaf.windows.end()) {
        return;
    }
    auto index = static_cast<std::size_t>(found - leaf.windows.begin());
    leaf.windows.erase(found);
    // Keeps the same tab selected where it can: with A, B, C and C selected (2), erasing A gives
    // 1, still C. Erasing C itself leaves 2 past the end, so the last tab, B at 1, is selected.
    if (index < leaf.selected) {
        --leaf.selected;
    }
    if (leaf.selected >= leaf.windows.size()) {
        leaf.selected = leaf.windows.empty() ? 0 : leaf.windows.size() - 1;
    }
}

// from_chars does not take a "0x" prefix, so it is checked and skipped by hand. The text must be
// used up to its end, so "0x1G" fails, as does a value too large for the id type.
bool parseHex(std::string_view text, DockNodeId& value) {
    if (text.size() < 3 || text.substr(0, 2) != "0x") {
        return false;
    }
    auto [end, error] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size();
}

bool parseFloat(std::string_view text, float& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

bool parseInt(std::string_view text, int& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool parseSize(std::string_view text, ImVec2& size) {
    std::size_t comma = text.find(',');
    if (comma == std::string_view::npos || !parseFloat(text.substr(0, comma), size.x) ||
        !parseFloat(text.substr(comma + 1), size.y)) {
        return false;
    }
    return size.x >= 0.0f && size.y >= 0.0f && size.x <= maxStoredSize && size.y <= maxStoredSize;
}

// One "Node ..." line into a node with its split marker; false on anything unexpected.
bool parseNodeLine(std::string_view line, DockNode& node, bool& isSplit) {
    constexpr std::string_view prefix = "Node ";
    if (line.substr(0, prefix.size()) != prefix) {
        return false;
    }
    line.remove_prefix(prefix.size());
    bool haveId = false;
    bool haveShare = false;
    isSplit = false;
    while (!line.empty()) {
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return false;
        }
        std::string_view key = line.substr(0, equals);
        std::string_view rest = line.substr(equals + 1);
        if (key == "Windows") {
            // The list takes the rest of the line.
            std::size_t start = 0;
            // The <= lets the loop see an empty name at the end: for "###a," start becomes 5, the
            // size of the text, and the empty name is refused. Without a trailing comma, start
            // ends one past the size and the loop stops.
            while (start <= rest.size()) {
                std::size_t comma = std::min(rest.find(',', start), rest.size());
                std::string_view name = rest.substr(start, comma - start);
                if (!isValidWindowName(name)) {
                    return false;
                }
                node.windows.emplace_back(name);
                start = comma + 1;
            }
            break;
        }
        // A value runs to the next space, and just one space is skipped: a second one would become
        // part of the next key and make the line fail.
        std::size_t space = std::min(rest.find(' '), rest.size());
        std::string_view value = rest.substr(0, space);
        line = rest.substr(std::min(space + 1, rest.size()));
        int number = 0;
        if (key == "ID") {
            haveId = parseHex(value, node.id) && node.id != 0;
            if (!haveId) {
                return false;
            }
        } else if (key == "Parent") {
            if (!parseHex(value, node.parent)) {
                return false;
            }
        } else if (key == "Flags") {
            if (!parseInt(value, number)) {
                return false;
            }
            node.flags = number;
        } else if (key == "Size") {
            if (!parseSize(value, node.size)) {
                return false;
            }
        } else if (key == "Split") {
            if (value != "X" && value != "Y") {
                return false;
            }
            isSplit = true;
            node.axis = value == "X" ? ImGuiAxis_X : ImGuiAxis_Y;
        } else if (key == "Share") {
            haveShare = parseFloat(value, node.firstShare) && isValidShare(node.firstShare);
            if (!haveShare) {
                return false;
            }
        } else if (key == "Selected") {
            if (!parseInt(value, number) || number < 0) {
                return false;
            }
            node.selected = static_cast<std::size_t>(number);
        } else {
            return false;
        }
    }
    // A split needs its axis and share together, a leaf may have neither, and a split holds no
    // windows itself.
    if (!haveId || isSplit != haveShare || (isSplit && !node.windows.empty())) {
        return false;
    }
    return node.windows.empty() ? node.selected == 0 : node.selected < node.windows.size();
}

}

DockNode* DockTree::find(DockNodeId id) {
    auto found = nodes.find(id);
    return found == nodes.end() ? nullptr : &found->second;
}

const DockNode* DockTree::getNode(DockNodeId id) const {
    auto found = nodes.find(id);
    return found == nodes.end() ? nullptr : &found->second;
}

// side is 0 for the first child and 1 for the second. When the hash is 0 or already taken, the
// seed is raised by one and hashed again until an unused id comes out.
DockNodeId DockTree::newChildId(DockNodeId parent, int side) const {
    // Derived from the parent, so the same sequence of builder calls gives the same ids.
    DockNodeId seed = parent;
    for (;;) {
        DockNodeId id = ImHashData(&side, sizeof(side), seed);
        if (id != 0 && nodes.find(id) == nodes.end()) {
            return id;
        }
        ++seed;
    }
}

// Removes the node with all below it. A root goes entirely; any other node becomes an empty leaf
// first, so that collapseEmptyLeaf hands its parent what the sibling holds. The sibling's own id
// is then gone as well.
void DockTree::removeNode(DockNodeId id) {
    DockNode* node = find(id);
    if (node == nullptr) {
        return;
    }
    std::vector<DockNodeId> pending(node->children.begin(), node->children.end());
    while (!pending.empty()) {
        DockNodeId next = pending.back();
        pending.pop_back();
        auto found = nodes.find(next);
        if (next == 0 || found == nodes.end()) {
            continue;
        }
        pending.insert(pending.end(), found->second.children.begin(), found->second.children.end());
        nodes.erase(found);
    }
    if (node->parent == 0) {
        nodes.erase(id);
        return;
    }
    node->children = {};
    node->windows.clear();
    collapseEmptyLeaf(id);
}

void DockTree::addNode(DockNodeId id, int flags) {
    if (id == 0) {
        return;
    }
    // Anything already under this id goes first; the new node is a root, even if the old one was a
    // child.
    removeNode(id);
    DockNode node;
    node.id = id;
    node.flags = flags;
    nodes[id] = std::move(node);
}

void DockTree::setNodeSize(DockNodeId id, ImVec2 size) {
    if (DockNode* node = find(id)) {
        node->size = size;
    }
}

DockNodeId DockTree::splitNode(DockNodeId id, DockDirection direction, float ratio, DockNodeId* atDirection,
                               DockNodeId* atOpposite) {
    DockNode* node = find(id);
    if (node == nullptr || !node->isLeaf() || !isValidShare(ratio)) {
        return 0;
    }
    bool newIsFirst = direction == DockDirection::left || direction == DockDirection::up;
    DockNode first;
    first.id = newChildId(id, 0);
    first.parent = id;
    // Stored before the second id is made, so newChildId sees the first id as taken.
    nodes[first.id] = first;
    DockNode second;
    second.id = newChildId(id, 1);
    second.parent = id;
    nodes[second.id] = second;
    node = find(id);
    DockNode& inheritor = nodes[newIsFirst ? second.id : first.id];
    inheritor.windows = std::move(node->windows);
    inheritor.selected = node->selected;
    node->windows.clear();
    node->selected = 0;
    node->children = {first.id, second.id};
    node->axis = direction == DockDirection::left || direction == DockDirection::right ? ImGuiAxis_X : ImGuiAxis_Y;
    node->firstShare = newIsFirst ? ratio : 1.0f - ratio;
    DockNodeId created = newIsFirst ? first.id : second.id;
    if (atDirection != nullptr) {
        *atDirection = created;
    }
    if (atOpposite != nullptr) {
        *atOpposite = newIsFirst ? second.id : first.id;
    }
    return created;
}

// Takes the window out of whatever leaf holds it, so it stays in one leaf at most. An emptied leaf
// is left in place for finish, which lets ids remain valid while a layout is being built.
void DockTree::dockWindow(std::string_view window, DockNodeId node) {
    DockNode* target = find(node);
    if (target == nullptr || !target->isLeaf() ||
        std::find(target->windows.begin(), target->windows.end(), window) != target->windows.end()) {
        return;
    }
    for (auto& [id, other] : nodes) {
        eraseWindow(other, window);
    }
    target->windows.emplace_back(window);
}

void DockTree::finish(DockNodeId root) {
    bool collapsed = true;
    while (collapsed) {
        collapsed = false;
        for (DockNodeId leaf : leaves(root)) {
            const DockNode* node = getNode(leaf);
            if (node->windows.empty() && node->parent != 0) {
                // A collapse also removes the sibling's id, so the list of leaves is out of date;
                // the search starts over until no empty leaf below a split is left. The root may
                // stay empty.
                collapseEmptyLeaf(leaf);
                collapsed = true;
                break;
            }
        }
    }
    for (DockNodeId leaf : leaves(root)) {
        DockNode& node = nodes[leaf];
        if (node.selected >= node.windows.size()) {
            node.selected = 0;
        }
    }
}

DockNodeId DockTree::leafOf(std::string_view window) const {
    for (const auto& [id, node] : nodes) {
        if (std::find(node.windows.begin(), node.windows.end(), window) != node.windows.end()) {
            return id;
        }
    }
    return 0;
}

std::vector<DockNodeId> DockTree::leaves(DockNodeId root) const {
    std::vector<DockNodeId> result;
    std::vector<DockNodeId> pending{root};
    while (!pending.empty()) {
        const DockNode* node = getNode(pending.back());
        pending.pop_back();
        if (node == nullptr) {
            continue;
        }
        if (node->isLeaf()) {
            result.push_back(node->id);
        } else {
            // The second child is pushed first, so the first comes off the stack first and leaves
            // are listed left to right and top to bottom.
            pending.push_back(node->children[1]);
            pending.push_back(node->children[0]);
        }
    }
    return result;
}

DockGeometry DockTree::layout(DockNodeId root, const ImRect& area, float splitterSize) const {
    DockGeometry geometry;
    std::vector<std::pair<DockNodeId, ImRect>> pending{{root, area}};
    while (!pending.empty()) {
        auto [id, rect] = pending.back();
        pending.pop_back();
        const DockNode* node = getNode(id);
        if (node == nullptr) {
            continue;
        }
        if (node->isLeaf()) {
            geometry.leaves.push_back({id, rect});
            continue;
        }
        int axis = node->axis;
        float start = rect.Min[axis];
        float end = rect.Max[axis];
        float half = splitterSize * 0.5f;
        // With an area from 0 to 800, a share of 0.3 and a splitter of 4, the boundary is 240: the
        // first part ends at 238, the gap covers 238 to 242 and the second part starts at 242.
        // Rounding puts the boundary on a whole number.
        float boundary = std::round(start + (end - start) * node->firstShare);
        boundary = std::clamp(boundary, std::min(start + half, end), std::max(end - half, start));
        ImRect first = rect;
        ImRect second = rect;
        first.Max[axis] = boundary - half;
        second.Min[axis] = boundary + half;
        ImRect gap = rect;
        gap.Min[axis] = boundary - half;
        gap.Max[axis] = boundary + half;
        geometry.splitters.push_back({id, node->axis, gap, rect});
        pending.emplace_back(node->children[1], second);
        pending.emplace_back(node->children[0], first);
    }
    return geometry;
}

bool DockTree::selectWindow(std::string_view window) {
    DockNode* leaf = find(leafOf(window));
    if (leaf == nullptr) {
        return false;
    }
    leaf->selected = static_cast<std::size_t>(
        std::find(leaf->windows.begin(), leaf->windows.end(), window) - leaf->windows.begin());
    return true;
}

bool DockTree::moveWindow(std::string_view windowName, DockNodeId leaf) {
    // The name may point into a leaf's own list, which the move changes.
    const std::string window(windowName);
    DockNodeId source = leafOf(window);
    DockNode* target = find(leaf);
    if (source == 0 || target == nullptr || !target->isLeaf()) {
        return false;
    }
    if (source != leaf) {
        // Added to the target before it leaves the source, because removing it may collapse the
        // source. If the target is the source's sibling, its id vanishes then, which is why the
        // selection below goes by window name.
        target->windows.emplace_back(window);
        target->selected = target->windows.size() - 1;
        removeFromLeaf(source, window);
    }
    return selectWindow(window);
}

bool DockTree::splitWithWindow(std::string_view windowName, DockNodeId leaf, DockDirection side, float ratio) {
    const std::string window(windowName);
    DockNodeId source = leafOf(window);
    const DockNode* target = getNode(leaf);
    if (source == 0 || target == nullptr || !target->isLeaf() || !isValidShare(ratio)) {
        return false;
    }
    if (source == leaf) {
        // Splitting a leaf off itself needs another tab to stay behind.
        if (target->windows.size() < 2) {
            return false;
        }
        eraseWindow(*find(leaf), window);
    }
    // The ratio and the leaf were checked above, before anything was changed, so this split cannot
    // fail and created is a stored node.
    DockNodeId created = splitNode(leaf, side, ratio, nullptr, nullptr);
    find(created)->windows.emplace_back(window);
    if (source != leaf) {
        // The window leaves its source last. Should the source be the sibling of the split leaf,
        // the collapse moves the new split up into their parent, and both new children live on
        // under their ids.
        removeFromLeaf(source, window);
    }
    return true;
}

void DockTree::setFirstShare(DockNodeId split, float share) {
    DockNode* node = find(split);
    if (node != nullptr && !node->isLeaf() && std::isfinite(share)) {
        node->firstShare = std::clamp(share, 0.001f, 0.999f);
    }
}

void DockTree::removeFromLeaf(DockNodeId leaf, std::string_view window) {
    DockNode* node = find(leaf);
    if (node == nullptr) {
        return;
    }
    const std::string name(window);
    eraseWindow(*node, name);
    if (node->windows.empty() && node->parent != 0) {
        collapseEmptyLeaf(leaf);
    }
}

void DockTree::collapseEmptyLeaf(DockNodeId leaf) {
    DockNode* node = find(leaf);
    if (node == nullptr || node->parent == 0) {
        return;
    }
    DockNodeId parentId = node->parent;
    DockNode& parent = nodes[parentId];
    DockNodeId siblingId = parent.children[0] == leaf ? parent.children[1] : parent.children[0];
    // Copied, as the parent takes over its contents and the node itself is erased below. If root 1
    // splits into 2 and 3 and 2 becomes empty, 1 turns into what 3 was, and both 2 and 3 vanish.
    DockNode sibling = nodes[siblingId];
    // The parent keeps its id and place and takes over what the sibling held.
    parent.children = sibling.children;
    parent.axis = sibling.axis;
    parent.firstShare = sibling.firstShare;
    parent.windows = std::move(sibling.windows);
    parent.selected = sibling.selected;
    // If the sibling was a split, its children still name it as parent and are pointed to the node
    // that took its place. For a leaf the ids are 0 and find gives null.
    for (DockNodeId child : parent.children) {
        if (DockNode* grandChild = find(child)) {
            grandChild->parent = parentId;
        }
    }
    nodes.erase(leaf);
    nodes.erase(siblingId);
}

// Every root starts a walk that writes a split before its children, the order parse depends on.
// Sizes lose their fraction, so 300.7 is stored as 300.
std::string DockTree::serialize() const {
    std::string text;
    char buffer[128];
    for (const auto& [rootId, root] : nodes) {
        if (root.parent != 0) {
            continue;
        }
        std::vector<DockNodeId> pending{rootId};
        while (!pending.empty()) {
            const DockNode& node = nodes.at(pending.back());
            pending.pop_back();
            std::snprintf(buffer, sizeof(buffer), "Node ID=0x%08X Parent=0x%08X Flags=%d Size=%d,%d", node.id,
                          node.parent, node.flags, static_cast<int>(node.size.x), static_cast<int>(node.size.y));
            text += buffer;
            if (node.isLeaf()) {
                std::snprintf(buffer, sizeof(buffer), " Selected=%zu", node.selected);
                text += buffer;
                if (!node.windows.empty()) {
                    // Written last because the parser gives the list the rest of the line, which
                    // also lets window names contain spaces.
                    text += " Windows=";
                    for (std::size_t index = 0; index < node.windows.size(); ++index) {
                        text += (index == 0 ? "" : ",") + node.windows[index];
                    }
                }
            } else {
                std::snprintf(buffer, sizeof(buffer), " Split=%s Share=%.6f", node.axis == ImGuiAxis_X ? "X" : "Y",
                              static_cast<double>(node.firstShare));
                text += buffer;
                pending.push_back(node.children[1]);
                pending.push_back(node.children[0]);
            }
            text += '\n';
        }
    }
    return text;
}

std::optional<DockTree> DockTree::parse(const std::vector<std::string>& lines) {
    DockTree tree;
    std::set<std::string> seenWindows;
    std::set<DockNodeId> splits;
    for (const std::string& line : lines) {
        if (tree.nodes.size() >= maxNodeCount) {
            return std::nullopt;
        }
        DockNode node;
        bool isSplit = false;
        if (!parseNodeLine(line, node, isSplit) || tree.nodes.count(node.id) != 0) {
            return std::nullopt;
        }
        for (const std::string& window : node.windows) {
            if (!seenWindows.insert(window).second) {
                return std::nullopt;
            }
        }
        if (node.parent != 0) {
            // Parents come before their children, so no line can close a cycle; a leaf below
            // a split always holds a window.
            DockNode* parent = tree.find(node.parent);
            if (parent == nullptr || splits.count(node.parent) == 0 || parent->children[1] != 0 ||
                (!isSplit && node.windows.empty())) {
                return std::nullopt;
            }
            // The first child named takes slot 0 and the next slot 1, so the order of lines
            // decides which comes left or on top. A third child fails the test above.
            parent->children[parent->children[0] == 0 ? 0 : 1] = node.id;
        }
        if (isSplit) {
            splits.insert(node.id);
        }
        tree.nodes[node.id] = node;
    }
    for (DockNodeId split : splits) {
        // Slots fill in order, so an empty slot 1 means the split has fewer than two children.
        if (tree.nodes[split].children[1] == 0) {
            return std::nullopt;
        }
    }
    return tree;
}

std::vector<std::string> DockTree::windows() const {
    std::vector<std::string> result;
    for (const auto& [id, node] : nodes) {
        result.insert(result.end(), node.windows.begin(), node.windows.end());
    }
    return result;
}

}
