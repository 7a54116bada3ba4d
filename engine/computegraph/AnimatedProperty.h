#pragma once

#include <optional>
#include <unordered_map>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/common/Curve.h"
#include "engine/common/Id.h"
#include "engine/computegraph/ComputeGraph.h"
#include "engine/computegraph/ComputeOutputOperation.h"
#include "engine/computegraph/SharedComputeGraph.h"
#include "engine/computegraph/ComputeOutputTarget.h"
#include "engine/effect/EffectInput.h"

namespace emberlume {

// A property whose value follows a keyframe curve over its object's life. The effect's
// inputs can drive it through its graph, acting on the whole curve or on one keyframe.
// The result curve is rebuilt whenever something it derives from changes, never while it
// is sampled, so worker threads may sample it concurrently.
template <typename T>
class AnimatedProperty {
public:
    AnimatedProperty();
    explicit AnimatedProperty(const T& value);
    // The single keyframe sits at `position`, clamped to [0, 1].
    AnimatedProperty(double position, const T& value);
    // A graph without any node gets the output node; one with nodes is taken as it is.
    AnimatedProperty(const Curve<T>& keyframes, const ComputeGraph& computeGraph, ComputeOutputOperation operation,
                     const ComputeOutputTarget& target);

    const Curve<T>& keyframes() const { return keyframeCurve; }
    void keyframes(const Curve<T>& keyframes);
    const ComputeGraph& computeGraph() const { return graph.get(); }
    // Changes nothing else: the caller follows it with `input` or `refreshProperty`.
    void computeGraph(const ComputeGraph& computeGraph) { graph.set(computeGraph); }
    ComputeOutputOperation computeOutputOperation() const { return operation; }
    void computeOutputOperation(ComputeOutputOperation operation);
    const ComputeOutputTarget& computeOutputTarget() const { return target; }
    void computeOutputTarget(const ComputeOutputTarget& target);

    const Curve<T>& result() const { return resultCurve; }
    const std::optional<T>& computedValue() const { return computed; }

    // Follows the graph for these input values. Links to inputs that the map lacks are
    // cleared for good; a failed evaluation leaves the result equal to the keyframes.
    void input(const ComputeGraph::InputValues& inputValues);
    void recalculateResult();

    // One clamp, one multiplication, one truncation and one table read; no allocation.
    T at(double position) const { return resultCurve.at(position); }

private:
    Curve<T> keyframeCurve;
    SharedComputeGraph graph;
    ComputeOutputOperation operation = ComputeOutputOperation::set;
    ComputeOutputTarget target;
    Curve<T> resultCurve;
    std::optional<T> computed;
};

template <typename T>
void refreshProperty(const std::unordered_map<id_t, EffectInput>& inputs, AnimatedProperty<T>& property);

// {"curve", "compute_graph", "compute_operation", "compute_target"}; an empty graph is
// written as {}. Reading builds a new property from fixed defaults for missing keys.
template <typename T>
void to_json(nlohmann::ordered_json& j, const AnimatedProperty<T>& property);
template <typename T>
void from_json(const nlohmann::ordered_json& j, AnimatedProperty<T>& property);

extern template class AnimatedProperty<double>;
extern template class AnimatedProperty<glm::dvec2>;
extern template class AnimatedProperty<glm::dvec3>;
extern template class AnimatedProperty<glm::dvec4>;

}
