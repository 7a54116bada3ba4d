#pragma once

#include <string>
#include <unordered_map>

#include "editor/ui/graph/NodeDisplayMetadata.h"

namespace lumeditor::ui {

using NodeDisplayTable = std::unordered_map<std::string, NodeDisplayMetadata>;

// The rows that compute and shader node types share, under the key prefix of their kind
// ("compute_node_" or "shader_node_"): constants (but the boolean one, named differently),
// arithmetic, functions, comparisons, logic, colour operations, curve, split and merge (but the
// vector length, named differently).
void addCommonNodeDisplayRows(NodeDisplayTable& table, const std::string& prefix);

// The lookup of both tables: a type without a row is drawn `full` without icon.
NodeDisplayMetadata findNodeDisplay(const NodeDisplayTable& table, const std::string& type);

}
