#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/common/Id.h"
#include "engine/common/VariantValue.h"
#include "engine/computegraph/ComputeGraph.h"
#include "engine/computegraph/ComputeOutputOperation.h"
#include "engine/computegraph/SharedComputeGraph.h"
#include "engine/effect/EffectInput.h"

namespace emberlume {

// The steps that static and animated properties share when they follow their graph.

// Clears links to effect inputs that `inputValues` no longer holds, then evaluates. Any
// failure, an EvaluationException or an error of a node's own, and a graph without node 0
// give no value: a property then falls back to its base value or keyframes.
std::optional<VariantValue> evaluatePropertyGraph(SharedComputeGraph& graph,
                                                  const ComputeGraph::InputValues& inputValues);

// The effect's inputs as the value map that graphs are evaluated with.
ComputeGraph::InputValues effectInputValues(const std::unordered_map<id_t, EffectInput>& inputs);

// The graph's output read as a property value of type T.
template <typename T>
T convertComputedValue(const VariantValue& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value.toBool();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return value.toInt();
    } else if constexpr (std::is_same_v<T, double>) {
        return value.toFloat();
    } else if constexpr (std::is_same_v<T, glm::dvec2>) {
        return value.toFloat2();
    } else if constexpr (std::is_same_v<T, glm::dvec3>) {
        return value.toFloat3();
    } else {
        static_assert(std::is_same_v<T, glm::dvec4>);
        return value.toFloat4();
    }
}

// What a property's graph computes from the inputs, as a value of type T: nothing for an
// empty graph or one that fails (see `evaluatePropertyGraph`).
template <typename T>
std::optional<T> computedPropertyValue(SharedComputeGraph& graph, const ComputeGraph::InputValues& inputValues) {
    if (graph.get().empty()) {
        return std::nullopt;
    }
    if (auto output = evaluatePropertyGraph(graph, inputValues)) {
        return convertComputedValue<T>(*output);
    }
    return std::nullopt;
}

// base + computed or base x computed (vectors per component, integers wrapping around
// rather than overflowing); set and any other operation give the computed value.
template <typename T>
T combineComputedValue(const T& base, const T& computed, ComputeOutputOperation operation) {
    if constexpr (std::is_same_v<T, bool>) {
        return applyComputeOutputOperation(base, computed, operation);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        auto a = static_cast<std::uint64_t>(base);
        auto b = static_cast<std::uint64_t>(computed);
        switch (operation) {
        case ComputeOutputOperation::add:
            return static_cast<std::int64_t>(a + b);
        case ComputeOutputOperation::multiply:
            return static_cast<std::int64_t>(a * b);
        default:
            return computed;
        }
    } else {
        switch (operation) {
        case ComputeOutputOperation::add:
            return base + computed;
        case ComputeOutputOperation::multiply:
            return base * computed;
        default:
            return computed;
        }
    }
}

}
