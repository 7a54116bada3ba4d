#include "engine/computegraph/SharedComputeGraph.h"

#include "engine/computegraph/OutputComputeNode.h"

namespace emberlume {

namespace {

// Made once and never changed; copying the pointer from several threads is safe.
const std::shared_ptr<const ComputeGraph>& outputNodeGraph() {
    static const std::shared_ptr<const ComputeGraph> graph = [] {
        auto built = std::make_shared<ComputeGraph>();
        built->addNode<OutputComputeNode>();
        return std::shared_ptr<const ComputeGraph>(std::move(built));
    }();
    return graph;
}

// A graph that is what a new graph is: no node, and both counters at the start. Adding the
// output node to it gives exactly the shared output node graph.
bool isFresh(const ComputeGraph& graph) {
    return graph.nodes().empty() && graph.nextNodeId() == id_t(0) && graph.nextLinkId() == id_t(0);
}

}

SharedComputeGraph::SharedComputeGraph() : graph(outputNodeGraph()) {}

SharedComputeGraph SharedComputeGraph::withOutputNode(const ComputeGraph& graph) {
    if (isFresh(graph)) {
        return SharedComputeGraph();
    }
    auto own = std::make_shared<ComputeGraph>(graph);
    if (own->nodes().empty()) {
        own->addNode<OutputComputeNode>();
    }
    return SharedComputeGraph(std::move(own));
}

void SharedComputeGraph::set(const ComputeGraph& graph) { this->graph = std::make_shared<const ComputeGraph>(graph); }

void SharedComputeGraph::unlinkRemovedInputs(const ComputeGraph::InputValues& inputValues) {
    if (!graph->readsRemovedInputs(inputValues)) {
        return;
    }
    auto own = std::make_shared<ComputeGraph>(*graph);
    own->unlinkRemovedInputs(inputValues);
    graph = std::move(own);
}

}
