#pragma once

#include <memory>

#include "engine/computegraph/ComputeGraph.h"

namespace emberlume {

// The graph a property holds. Copies of a property share one graph until one of them changes
// it: the project's undo history keeps hundreds of copies of every property, and almost none
// of their graphs ever differ. Properties that were never given a graph of their own all share
// one graph that holds only the output node.
//
// A shared graph is never written: every change builds a graph of its own first, so worker
// threads may read the graph of one copy while the main thread changes another.
class SharedComputeGraph {
public:
    // The graph of only the output node.
    SharedComputeGraph();
    // `graph` as it is, or the graph of only the output node when it holds no node at all.
    static SharedComputeGraph withOutputNode(const ComputeGraph& graph);

    const ComputeGraph& get() const { return *graph; }
    // Takes a copy of `graph` exactly as it is.
    void set(const ComputeGraph& graph);

    // Clears the links to effect inputs that `inputValues` no longer holds. A graph that
    // reads none of them stays shared.
    void unlinkRemovedInputs(const ComputeGraph::InputValues& inputValues);

    // Whether both hold the very same graph (not only equal ones).
    bool sharesGraphWith(const SharedComputeGraph& other) const { return graph == other.graph; }

private:
    explicit SharedComputeGraph(std::shared_ptr<const ComputeGraph> graph) : graph(std::move(graph)) {}

    std::shared_ptr<const ComputeGraph> graph;
};

}
