#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/common/Id.h"
#include "engine/computegraph/ComputeGraph.h"
#include "engine/computegraph/ComputeOutputOperation.h"
#include "engine/computegraph/SharedComputeGraph.h"
#include "engine/effect/EffectInput.h"

namespace emberlume {

// A property that holds one value for its object's whole life. The effect's inputs can
// drive it through its graph: the graph's output, converted to T, replaces, adds to or
// multiplies the base value. The result is derived state and never stored.
template <typename T>
class StaticProperty {
public:
    StaticProperty();
    explicit StaticProperty(const T& baseValue);
    // A graph without any node gets the output node; one with nodes is taken as it is.
    StaticProperty(const T& baseValue, const ComputeGraph& computeGraph, ComputeOutputOperation operation);

    const T& baseValue() const { return base; }
    void baseValue(const T& value);
    const ComputeGraph& computeGraph() const { return graph.get(); }
    // Changes nothing else: the caller follows it with `input` or `refreshProperty`.
    void computeGraph(const ComputeGraph& computeGraph) { graph.set(computeGraph); }
    ComputeOutputOperation computeOutputOperation() const { return operation; }
    void computeOutputOperation(ComputeOutputOperation operation);

    const T& result() const { return value; }
    const std::optional<T>& computedValue() const { return computed; }

    // Follows the graph for these input values. Links to inputs that the map lacks are
    // cleared for good; a failed evaluation leaves the base value as the result.
    void input(const ComputeGraph::InputValues& inputValues);
    void recalculateResult();

private:
    T base;
    SharedComputeGraph graph;
    ComputeOutputOperation operation = ComputeOutputOperation::set;
    T value;
    std::optional<T> computed;
};

template <typename T>
void refreshProperty(const std::unordered_map<id_t, EffectInput>& inputs, StaticProperty<T>& property);

// {"value", "compute_graph", "compute_operation"}; an empty graph is written as {}.
// Reading builds a new property from fixed defaults for missing keys.
template <typename T>
void to_json(nlohmann::ordered_json& j, const StaticProperty<T>& property);
template <typename T>
void from_json(const nlohmann::ordered_json& j, StaticProperty<T>& property);

extern template class StaticProperty<bool>;
extern template class StaticProperty<std::int64_t>;
extern template class StaticProperty<double>;
extern template class StaticProperty<glm::dvec2>;
extern template class StaticProperty<glm::dvec3>;
extern template class StaticProperty<glm::dvec4>;

}
