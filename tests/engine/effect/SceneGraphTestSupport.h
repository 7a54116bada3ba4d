#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/common/VariantValue.h"
#include "engine/computegraph/ComputeGraph.h"
#include "engine/computegraph/OutputComputeNode.h"
#include "engine/effect/SceneGraph.h"

namespace emberlume::test {

using Json = nlohmann::ordered_json;

inline constexpr unsigned int sceneInput = 7;

// Reading property graphs needs the output node's type in the factory.
inline void registerSceneNodeTypes() { ComputeGraph::nodeFactory.registerBuiltInNodes(); }

inline std::vector<std::string> keysOf(const Json& j) {
    std::vector<std::string> keys;
    for (const auto& item : j.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

// The ids of the graph's nodes in its order.
inline std::vector<id_t> idsOf(const SceneGraph& graph) {
    std::vector<id_t> ids;
    for (const auto& node : graph) {
        ids.push_back(node->id());
    }
    return ids;
}

// A property graph whose output reads effect input `sceneInput`; evaluated without that
// input, the link is dropped and evaluation fails, so the property falls back to its base.
inline ComputeGraph graphReadingSceneInput() {
    ComputeGraph graph;
    graph.addNode<OutputComputeNode>();
    graph.linkNodeToInput(0, 0, sceneInput);
    return graph;
}

inline ComputeGraph::InputValues sceneInputValue(const VariantValue& value) { return {{sceneInput, value}}; }

inline std::vector<double> sampledValues(const Curve<double>& curve) {
    std::vector<double> values;
    for (const auto& point : curve.points()) {
        values.push_back(point.value);
    }
    return values;
}

}
