/*
 * Implements the graph nodes that look a number up in a curve, split a vector into floats and
 * merge floats into a vector. Each constructor describes its node to the base class: slots,
 * signatures, default inputs and parameters. `evaluate` then reads its inputs by position, so the
 * order of the slot names, the signature types and the values must agree. The helpers below derive
 * slots and signatures from a component count, which keeps the split and merge variants consistent
 * with each other.
 */
#include "engine/computegraph/UtilComputeNodes.h"

#include "engine/computegraph/ComputeNodeSlots.h"

namespace emberlume {

const std::string CurveComputeNode::typeName = "compute_node_curve";
const std::string Split2ComputeNode::typeName = "compute_node_split2";
const std::string Split3ComputeNode::typeName = "compute_node_split3";
const std::string Split4ComputeNode::typeName = "compute_node_split4";
const std::string Merge2ComputeNode::typeName = "compute_node_merge2";
const std::string Merge3ComputeNode::typeName = "compute_node_merge3";
const std::string Merge4ComputeNode::typeName = "compute_node_merge4";

namespace {

using computenode::vectorSlot;

using Type = VariantValue::Type;
using Slots = std::vector<std::string>;

const std::string utilCategory = "compute_category_util";
const Slots componentSlots = {"compute_slot_x", "compute_slot_y", "compute_slot_z", "compute_slot_w"};

// `count` must not exceed 4, the number of slot names, or the range would run past the end of the
// list.
Slots firstComponents(std::size_t count) { return Slots(componentSlots.begin(), componentSlots.begin() + count); }

// Relies on the enumerators for two, three and four components following one another: 2 adds
// nothing to `type_float2`, and 4 adds 2. Reordering the enum would break the signatures without a
// compile error. `components` must be at least 2, since the subtraction is unsigned.
Type vectorType(std::size_t components) { return static_cast<Type>(Type::type_float2 + (components - 2)); }

// For 3 components this is a single signature with one three-component vector as input and three
// floats as outputs.
std::vector<ComputeNode::Signature> splitSignature(std::size_t components) {
    return {{{vectorType(components)}, std::vector<Type>(components, Type::type_float)}};
}

// The mirror image of `splitSignature`: for 3 components, three floats go in and one vector comes
// out.
std::vector<ComputeNode::Signature> mergeSignature(std::size_t components) {
    return {{std::vector<Type>(components, Type::type_float), {vectorType(components)}}};
}

Curve<double> defaultCurve() {
    Curve<double> curve;
    curve.addPoint(0.5, 0.5);
    return curve;
}

// Emits the components in index order, which has to match the order of `firstComponents`: (1, 2,
// 3) becomes 1 for the x slot, 2 for y and 3 for z.
template <typename Vector>
std::vector<VariantValue> components(const Vector& v) {
    std::vector<VariantValue> result;
    for (glm::length_t i = 0; i < Vector::length(); ++i) {
        result.push_back(VariantValue::Float(v[i]));
    }
    return result;
}

}

// The curve is the only parameter, and `evaluate` fetches it by index 0, so a parameter placed
// before it would change what that index means.
CurveComputeNode::CurveComputeNode()
    : ComputeNodeBase(typeName, utilCategory, Slots{"compute_slot_value"}, Slots{"compute_slot_result"},
                      std::vector<ComputeNode::Signature>{{{Type::type_float}, {Type::type_float}}},
                      std::vector<VariantValue>{VariantValue::Float(0.0)},
                      std::vector<VariantParameter>{VariantParameter::CurveParameter("compute_param_curve", defaultCurve())}) {}

std::vector<VariantValue> CurveComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // The curve's own sampling clamps to [0, 1], reads NaN as 0 and truncates the index,
    // so no invalid value reaches the index conversion.
    auto curve = currentParameterValue(0).valueCurve();
    // `inputs` must hold at least one value; the index is not checked here or in the other nodes.
    return {VariantValue::Float(curve.at(inputs[0].toFloat()))};
}

// The default input is a default-constructed value, unlike the merge nodes, which start every
// component at a float 0.0.
Split2ComputeNode::Split2ComputeNode()
    : ComputeNodeBase(typeName, utilCategory, vectorSlot, firstComponents(2), splitSignature(2),
                      std::vector<VariantValue>(1), std::vector<VariantParameter>{}) {}

std::vector<VariantValue> Split2ComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // The input is converted to a two-component vector first, so two outputs result whatever type
    // came in.
    return components(inputs[0].toFloat2());
}

Split3ComputeNode::Split3ComputeNode()
    : ComputeNodeBase(typeName, utilCategory, vectorSlot, firstComponents(3), splitSignature(3),
                      std::vector<VariantValue>(1), std::vector<VariantParameter>{}) {}

std::vector<VariantValue> Split3ComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return components(inputs[0].toFloat3());
}

Split4ComputeNode::Split4ComputeNode()
    : ComputeNodeBase(typeName, utilCategory, vectorSlot, firstComponents(4), splitSignature(4),
                      std::vector<VariantValue>(1), std::vector<VariantParameter>{}) {}

std::vector<VariantValue> Split4ComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return components(inputs[0].toFloat4());
}

Merge2ComputeNode::Merge2ComputeNode()
    : ComputeNodeBase(typeName, utilCategory, firstComponents(2), vectorSlot, mergeSignature(2),
                      std::vector<VariantValue>(2, VariantValue::Float(0.0)), std::vector<VariantParameter>{}) {}

std::vector<VariantValue> Merge2ComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // Position decides the component: inputs 1 and 2 give the vector (1, 2).
    return {VariantValue::Float2({inputs[0].toFloat(), inputs[1].toFloat()})};
}

Merge3ComputeNode::Merge3ComputeNode()
    : ComputeNodeBase(typeName, utilCategory, firstComponents(3), vectorSlot, mergeSignature(3),
                      std::vector<VariantValue>(3, VariantValue::Float(0.0)), std::vector<VariantParameter>{}) {}

std::vector<VariantValue> Merge3ComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {VariantValue::Float3({inputs[0].toFloat(), inputs[1].toFloat(), inputs[2].toFloat()})};
}

Merge4ComputeNode::Merge4ComputeNode()
    : ComputeNodeBase(typeName, utilCategory, firstComponents(4), vectorSlot, mergeSignature(4),
                      std::vector<VariantValue>(4, VariantValue::Float(0.0)), std::vector<VariantParameter>{}) {}

std::vector<VariantValue> Merge4ComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // Needs one value for each of the four slots, in x, y, z, w order, as `firstComponents(4)`
    // names them.
    return {VariantValue::Float4({inputs[0].toFloat(), inputs[1].toFloat(), inputs[2].toFloat(), inputs[3].toFloat()})};
}

}
