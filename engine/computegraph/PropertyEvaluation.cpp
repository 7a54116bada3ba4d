#include "engine/computegraph/PropertyEvaluation.h"

#include <exception>


namespace emberlume {

std::optional<VariantValue> evaluatePropertyGraph(SharedComputeGraph& graph,
                                                  const ComputeGraph::InputValues& inputValues) {
    graph.unlinkRemovedInputs(inputValues);
    try {
        auto outputs = graph.get().evaluate(inputValues);
        if (outputs.empty()) {
            return std::nullopt;
        }
        return outputs.front();
    } catch (const std::exception&) {
        // The editor shows graph errors where the graph is edited; a property keeps working
        // with its own value.
        return std::nullopt;
    }
}

ComputeGraph::InputValues effectInputValues(const std::unordered_map<id_t, EffectInput>& inputs) {
    ComputeGraph::InputValues values;
    values.reserve(inputs.size());
    for (const auto& [inputId, input] : inputs) {
        values.emplace(inputId, input.value());
    }
    return values;
}

}
