#pragma once

#include "tests/engine/computegraph/TestNodes.h"
#include "engine/computegraph/ComputeGraph.h"
#include "engine/computegraph/OutputComputeNode.h"

namespace emberlume::test {

inline constexpr unsigned int drivingInput = 7;

// A property graph whose output node reads effect input `drivingInput`.
inline ComputeGraph graphReadingInput() {
    ComputeGraph graph;
    graph.addNode<OutputComputeNode>();
    graph.linkNodeToInput(0, 0, drivingInput);
    return graph;
}

// A property graph whose output node reads a node that fails with std::out_of_range.
inline ComputeGraph graphWithFailingNode() {
    ComputeGraph graph;
    graph.addNode<OutputComputeNode>();
    graph.addNode(ThrowingTestNode::typeName);
    graph.linkNodes(1, 0, 0u, 0u);
    return graph;
}

inline ComputeGraph::InputValues drive(const VariantValue& value) { return {{drivingInput, value}}; }

}
