#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/effect/SceneGraph.h"

namespace emberlume {

// The scene array of the effect file: one object per node in storage order, written by the
// node's concrete kind. A node of no storable kind (a plain Node) raises a
// SerializationException rather than silently leaving the node out.
void to_json(nlohmann::ordered_json& j, const SceneGraph& graph);

// Chooses each element's kind from "node_type" and its sub-type key (both required) and reads
// it with that kind's reader. The graph is replaced only when every element has been read and
// the scene is sound; otherwise it keeps its nodes and the error passes on. Besides the JSON
// library's errors, a DeserializationException refuses node ids above
// SceneGraph::maxNodeId, an id held by two nodes, a node that is its own parent and parent
// links that form a cycle, and acceleration grids that together hold more cells than
// AccelerationGridBudget::maxEffectCells (refused before they are allocated). A parent id that names no node is dropped: the node becomes a root.
void from_json(const nlohmann::ordered_json& j, SceneGraph& graph);

}
