/*
 * Looks up how compute graph nodes and their pins are drawn. One table from type key to display
 * metadata is built on the first lookup and shared by all later ones. Pin looks are worked out at
 * each call from the slot types in the node's signatures.
 */
#include "editor/ui/graph/ComputeNodeAppearance.h"

#include "editor/ui/Icons.h"
#include "editor/ui/graph/NodeDisplayRows.h"
#include "engine/computegraph/ComputeNode.h"

namespace lumeditor::ui {

namespace {

NodeDisplayTable buildComputeNodeTable() {
    using Method = NodeDisplayMetadata::DisplayMethod;
    NodeDisplayTable table;
    addCommonNodeDisplayRows(table, "compute_node_");
    // These rows come after the common ones because insert_or_assign replaces a row already stored
    // under the same key.
    table.insert_or_assign("compute_node_boolean", NodeDisplayMetadata(Method::titled, icons::check));
    table.insert_or_assign("compute_node_vectorlength", NodeDisplayMetadata(Method::compactWithName, icons::tallyMark1));
    return table;
}

}

const std::unordered_map<std::string, NodeDisplayMetadata>& ComputeNodeAppearance::nodeDisplayMetadata() {
    static const NodeDisplayTable table = buildComputeNodeTable();
    return table;
}

NodeDisplayMetadata ComputeNodeAppearance::displayMetadata(const std::string& type) {
    return findNodeDisplay(nodeDisplayMetadata(), type);
}

PinAppearance ComputeNodeAppearance::inputPinAppearance(const emberlume::ComputeNode& node, std::uint32_t slot) {
    return pinAppearance(slotTypes(node.signatures(), slot, true));
}

PinAppearance ComputeNodeAppearance::outputPinAppearance(const emberlume::ComputeNode& node, std::uint32_t slot) {
    return pinAppearance(slotTypes(node.signatures(), slot, false));
}

}
