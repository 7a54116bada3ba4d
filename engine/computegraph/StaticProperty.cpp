/*
 * Keeps a property's base value and the last value its graph computed, and merges the two into the
 * result. `input` evaluates the graph and stores the outcome; `recalculateResult` then combines it
 * with the base. Changing the base value or the operation reuses the stored outcome without a new
 * evaluation, while a newly set graph shows in the result only after the next `input`. JSON
 * carries the base, graph and operation, so a property just read has its base value as the result
 * until `input` runs.
 */
#include "engine/computegraph/StaticProperty.h"

#include <nlohmann/json.hpp>

#include "engine/common/NumberConversion.h"
#include "engine/common/VectorJson.h"
#include "engine/computegraph/PropertyEvaluation.h"

namespace emberlume {

namespace {

template <typename T>
T readValue(const nlohmann::ordered_json& j) {
    if constexpr (std::is_same_v<T, std::int64_t>) {
        return readTruncatedInt(j);
    } else {
        return j.get<T>();
    }
}

}

template <typename T>
StaticProperty<T>::StaticProperty() : StaticProperty(T(0)) {}

template <typename T>
StaticProperty<T>::StaticProperty(const T& baseValue) : base(baseValue), value(baseValue) {}

template <typename T>
StaticProperty<T>::StaticProperty(const T& baseValue, const ComputeGraph& computeGraph, ComputeOutputOperation operation)
    : base(baseValue), graph(SharedComputeGraph::withOutputNode(computeGraph)), operation(operation), value(baseValue) {}

template <typename T>
void StaticProperty<T>::baseValue(const T& value) {
    // The last computed value stays in force: with computed 3 and the add operation, changing the
    // base from 2 to 4 moves the result from 5 to 7.
    base = value;
    recalculateResult();
}

template <typename T>
void StaticProperty<T>::computeOutputOperation(ComputeOutputOperation operation) {
    this->operation = operation;
    recalculateResult();
}

template <typename T>
void StaticProperty<T>::input(const ComputeGraph::InputValues& inputValues) {
    // Overwrites the previous outcome even when the graph gives nothing, so a graph that begins to
    // fail leaves no stale value behind. The call may also replace `graph` with a copy of its own
    // whose links were cleared.
    computed = computedPropertyValue<T>(graph, inputValues);
    recalculateResult();
}

template <typename T>
void StaticProperty<T>::recalculateResult() {
    // Without a computed value the operation plays no part. With base 2 and computed 3, set gives
    // 3, add 5 and multiply 6.
    value = computed ? combineComputedValue(base, *computed, operation) : base;
}

template <typename T>
void refreshProperty(const std::unordered_map<id_t, EffectInput>& inputs, StaticProperty<T>& property) {
    // Builds a new value map on every call; code that refreshes many properties from the same
    // inputs can build it once and call `input` itself.
    property.input(effectInputValues(inputs));
}

template <typename T>
void to_json(nlohmann::ordered_json& j, const StaticProperty<T>& property) {
    j = nlohmann::ordered_json::object();
    j["value"] = property.baseValue();
    j["compute_graph"] = property.computeGraph().empty() ? nlohmann::ordered_json::object()
                                                          : nlohmann::ordered_json(property.computeGraph());
    j["compute_operation"] = property.computeOutputOperation();
}

template <typename T>
void from_json(const nlohmann::ordered_json& j, StaticProperty<T>& property) {
    auto operation = j.value("compute_operation", ComputeOutputOperation::set);
    // A missing graph is read as an empty one, which the constructor replaces with the shared
    // graph of only the output node.
    auto graph = j.value("compute_graph", ComputeGraph());
    auto found = j.find("value");
    T value = found == j.end() ? T(0) : readValue<T>(*found);
    // Assigned last, after all parts were read into locals, so an exception while reading leaves
    // `property` as it was.
    property = StaticProperty<T>(value, graph, operation);
}

// The member templates are defined only in this file, so a further value type needs its
// instantiations here and its extern declaration in the header.
template class StaticProperty<bool>;
template class StaticProperty<std::int64_t>;
template class StaticProperty<double>;
template class StaticProperty<glm::dvec2>;
template class StaticProperty<glm::dvec3>;
template class StaticProperty<glm::dvec4>;

template void refreshProperty(const std::unordered_map<id_t, EffectInput>&, StaticProperty<bool>&);
template void refreshProperty(const std::unordered_map<id_t, EffectInput>&, StaticProperty<std::int64_t>&);
template void refreshProperty(const std::unordered_map<id_t, EffectInput>&, StaticProperty<double>&);
template void refreshProperty(const std::unordered_map<id_t, EffectInput>&, StaticProperty<glm::dvec2>&);
template void refreshProperty(const std::unordered_map<id_t, EffectInput>&, StaticProperty<glm::dvec3>&);
template void refreshProperty(const std::unordered_map<id_t, EffectInput>&, StaticProperty<glm::dvec4>&);

template void to_json(nlohmann::ordered_json&, const StaticProperty<bool>&);
template void to_json(nlohmann::ordered_json&, const StaticProperty<std::int64_t>&);
template void to_json(nlohmann::ordered_json&, const StaticProperty<double>&);
template void to_json(nlohmann::ordered_json&, const StaticProperty<glm::dvec3>&);
template void to_json(nlohmann::ordered_json&, const StaticProperty<glm::dvec4>&);
template void from_json(const nlohmann::ordered_json&, StaticProperty<bool>&);
template void from_json(const nlohmann::ordered_json&, StaticProperty<std::int64_t>&);
template void from_json(const nlohmann::ordered_json&, StaticProperty<double>&);
template void from_json(const nlohmann::ordered_json&, StaticProperty<glm::dvec3>&);
template void from_json(const nlohmann::ordered_json&, StaticProperty<glm::dvec4>&);

}
