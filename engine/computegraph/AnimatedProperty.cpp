/*
 * Combines a keyframe curve with the output of a compute graph into the curve that is sampled.
 * `input` evaluates the graph and stores the outcome in `computed`; `recalculateResult` then
 * derives `resultCurve` from the keyframes, `computed`, the operation and the target. The
 * constructors and the setters defined here end in the same rebuild, so the result matches the
 * members when they return. A new property, including one read from JSON, shows its plain
 * keyframes until `input` runs.
 */
#include "engine/computegraph/AnimatedProperty.h"

#include <nlohmann/json.hpp>

#include "engine/common/CurveJson.h"
#include "engine/computegraph/PropertyEvaluation.h"

namespace emberlume {

namespace {

template <typename T>
Curve<T> singleKeyframe(double position, const T& value) {
    Curve<T> curve;
    curve.addPoint(position, value);
    return curve;
}

}

template <typename T>
AnimatedProperty<T>::AnimatedProperty() {
    recalculateResult();
}

template <typename T>
AnimatedProperty<T>::AnimatedProperty(const T& value) : AnimatedProperty(0.5, value) {}

template <typename T>
AnimatedProperty<T>::AnimatedProperty(double position, const T& value)
    : keyframeCurve(singleKeyframe(position, value)) {
    recalculateResult();
}

template <typename T>
AnimatedProperty<T>::AnimatedProperty(const Curve<T>& keyframes, const ComputeGraph& computeGraph,
                                      ComputeOutputOperation operation, const ComputeOutputTarget& target)
    : keyframeCurve(keyframes), graph(SharedComputeGraph::withOutputNode(computeGraph)), operation(operation), target(target) {
    recalculateResult();
}

template <typename T>
void AnimatedProperty<T>::keyframes(const Curve<T>& keyframes) {
    keyframeCurve = keyframes;
    recalculateResult();
}

template <typename T>
void AnimatedProperty<T>::computeOutputOperation(ComputeOutputOperation operation) {
    // The parameter hides the member, hence `this->`. The graph is not evaluated again: the
    // rebuild applies the new operation to the last computed value.
    this->operation = operation;
    recalculateResult();
}

template <typename T>
void AnimatedProperty<T>::computeOutputTarget(const ComputeOutputTarget& target) {
    this->target = target;
    recalculateResult();
}

template <typename T>
void AnimatedProperty<T>::input(const ComputeGraph::InputValues& inputValues) {
    // An empty outcome also overwrites an earlier value, so a failed evaluation leaves nothing
    // stale in the result.
    computed = computedPropertyValue<T>(graph, inputValues);
    recalculateResult();
}

template <typename T>
void AnimatedProperty<T>::recalculateResult() {
    // Each rebuild starts again from the keyframes, so repeated calls do not apply the computed
    // value twice.
    resultCurve = keyframeCurve;
    if (!computed) {
        return;
    }
    if (target.type == ComputeOutputTarget::keyframe) {
        // An index past the last point leaves the plain keyframes: with three points, index 3
        // fails this test. An index that passes is valid in `resultCurve` too, because that is a
        // copy.
        if (target.index < keyframeCurve.points().size()) {
            const T& keyframeValue = keyframeCurve.points()[target.index].value;
            resultCurve.setPointValue(target.index, combineComputedValue(keyframeValue, *computed, operation));
        }
        return;
    }
    switch (operation) {
    case ComputeOutputOperation::add:
        resultCurve = moveCurve(keyframeCurve, *computed);
        break;
    case ComputeOutputOperation::multiply:
        resultCurve = scaleCurve(keyframeCurve, *computed);
        break;
    // A value outside the enumerators is treated as `set`.
    case ComputeOutputOperation::set:
    default:
        resultCurve = flattenCurve(keyframeCurve, *computed);
        break;
    }
}

template <typename T>
void refreshProperty(const std::unordered_map<id_t, EffectInput>& inputs, AnimatedProperty<T>& property) {
    property.input(effectInputValues(inputs));
}

template <typename T>
void to_json(nlohmann::ordered_json& j, const AnimatedProperty<T>& property) {
    j = nlohmann::ordered_json::object();
    j["curve"] = property.keyframes();
    j["compute_graph"] = property.computeGraph().empty() ? nlohmann::ordered_json::object()
                                                          : nlohmann::ordered_json(property.computeGraph());
    j["compute_operation"] = property.computeOutputOperation();
    j["compute_target"] = property.computeOutputTarget();
}

template <typename T>
void from_json(const nlohmann::ordered_json& j, AnimatedProperty<T>& property) {
    // `value` falls back to the default for an absent key but throws if `j` is not an object. All
    // four reads come before the assignment, so a throw leaves `property` unchanged.
    auto target = j.value("compute_target", ComputeOutputTarget());
    auto operation = j.value("compute_operation", ComputeOutputOperation::set);
    auto graph = j.value("compute_graph", ComputeGraph());
    auto keyframes = j.value("curve", Curve<T>());
    property = AnimatedProperty<T>(keyframes, graph, operation, target);
}

// The member bodies are visible only in this file, so a new value type needs its own instantiation
// here before other files can link against it.
template class AnimatedProperty<double>;
template class AnimatedProperty<glm::dvec2>;
template class AnimatedProperty<glm::dvec3>;
template class AnimatedProperty<glm::dvec4>;

template void refreshProperty(const std::unordered_map<id_t, EffectInput>&, AnimatedProperty<double>&);
template void refreshProperty(const std::unordered_map<id_t, EffectInput>&, AnimatedProperty<glm::dvec2>&);
template void refreshProperty(const std::unordered_map<id_t, EffectInput>&, AnimatedProperty<glm::dvec3>&);
template void refreshProperty(const std::unordered_map<id_t, EffectInput>&, AnimatedProperty<glm::dvec4>&);

template void to_json(nlohmann::ordered_json&, const AnimatedProperty<double>&);
template void to_json(nlohmann::ordered_json&, const AnimatedProperty<glm::dvec3>&);
template void to_json(nlohmann::ordered_json&, const AnimatedProperty<glm::dvec4>&);
template void from_json(const nlohmann::ordered_json&, AnimatedProperty<double>&);
template void from_json(const nlohmann::ordered_json&, AnimatedProperty<glm::dvec3>&);
template void from_json(const nlohmann::ordered_json&, AnimatedProperty<glm::dvec4>&);

}
