#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "editor/nodeeditor/NodeEditor.h"
#include "editor/ui/graph/NodeDisplayMetadata.h"
#include "editor/ui/graph/PinAppearance.h"
#include "engine/common/Id.h"

// Pieces the compute graph window and the material editor draw alike.
namespace lumeditor::ui::graphwindow {

// Pin ids of graph nodes: node n has the inputs n × 20 + s and the outputs n × 20 + 10 + s, in
// 64 bits, so every 32-bit node id has pins of its own.
inline constexpr std::uint32_t maxSlotsPerSide = 10;
inline nodeeditor::PinId inputPinId(std::int64_t node, std::uint32_t slot) {
    return node * 20 + slot;
}
inline nodeeditor::PinId outputPinId(std::int64_t node, std::uint32_t slot) {
    return node * 20 + 10 + slot;
}

// A non-negative pin id taken apart.
struct GraphPin {
    std::int64_t node = 0;
    std::uint32_t slot = 0;
    bool output = false;
};
GraphPin decodePin(nodeeditor::PinId pin);
// The graph node of a decoded node number. Graph ids are 32 bits: a number outside that range
// names no node.
std::optional<emberlume::id_t> graphId(std::int64_t value);

// "icon key" with the key translated.
std::string toolLabel(const char* icon, const char* key);

// The constant node types offered by the keys 1, 2, 3, 4, B, I and C, in this order.
using ShortcutTypes = std::array<const char*, 7>;
// The type of the first of those keys that is held, or the given type.
std::string typeForHeldKey(const std::string& type, const ShortcutTypes& types);

// How one node's pins are drawn: count, label key and appearance per slot.
struct PinSide {
    std::uint32_t count = 0;
    std::function<std::string(std::uint32_t)> labelKey;
    std::function<PinAppearance(std::uint32_t)> appearance;
};

// The input pins, then (for compact and icon-only nodes on the same line) the icon and name,
// then the output pins. Full nodes label their pins; the others leave one blank text line.
void drawNodePins(nodeeditor::NodeEditor& editor, std::int64_t node, const NodeDisplayMetadata& display,
                  const std::string& name, const PinSide& inputs, const PinSide& outputs);

// Whether node `from` already reads from node `target` through its inputs, which `sources`
// appends for a node (the ids of the nodes its linked inputs come from; nothing for a node
// that does not exist): a link from `from` into `target` would then close a cycle. Walks with
// an explicit stack, so a deep graph cannot exhaust the call stack.
bool readsFrom(unsigned int from, unsigned int target,
               const std::function<void(unsigned int node, std::vector<unsigned int>& sources)>& sources);

// Whether an item drawn so far in this frame lies under the pointer. Some widgets (the curve
// plot) end in another item, so asking the last item misses them; a right-click over any of
// them is the widget's (a keyframe added), not the canvas's menus'.
bool widgetUnderPointer();

// The menus a frame's clicks asked for, opened together after the canvas (popups open in the
// id scope where they are drawn, which is the window's, not the canvas's).
struct MenuRequests {
    bool addNode = false;
    bool node = false;
    bool link = false;

    void open() const;
};

// The add-node menu "graph_menu": a filter and, per category with a passing type, a tree of
// the passing types with their icons. Returns the chosen type.
std::optional<std::string> drawAddNodeMenu(ImGuiTextFilter& filter, const std::map<std::string, std::vector<std::string>>& types,
                                           const std::function<NodeDisplayMetadata(const std::string&)>& display);

}
