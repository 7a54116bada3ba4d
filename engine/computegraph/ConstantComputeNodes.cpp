/*
 * Implements the nodes that take no inputs and output the value of their single parameter. Each
 * constructor hands the base class a description with one output slot, one signature and one
 * parameter; each evaluate reads parameter value 0 and wraps it in a one-element result. The
 * signature's output type, the parameter kind, the accessor and the VariantValue wrapper have to
 * agree within a type, so they must be changed together.
 */
#include "engine/computegraph/ConstantComputeNodes.h"

#include "engine/computegraph/ComputeNodeSlots.h"

namespace emberlume {

// These names are the factory's lookup keys and are written as "type" in stored nodes, so a
// renamed type is no longer found for graphs stored under the old name. Like the other strings
// here they are initialized at run time, so constructing one of these nodes from another source
// file's static initializer could use them too early.
const std::string BooleanConstantComputeNode::typeName = "compute_node_boolean";
const std::string IntegerConstantComputeNode::typeName = "compute_node_integer";
const std::string NumberConstantComputeNode::typeName = "compute_node_number";
const std::string Vector2ConstantComputeNode::typeName = "compute_node_vector2";
const std::string Vector3ConstantComputeNode::typeName = "compute_node_vector3";
const std::string Vector4ConstantComputeNode::typeName = "compute_node_vector4";
const std::string ColorConstantComputeNode::typeName = "compute_node_color";

namespace {

using computenode::floatLimit;

// Shared by all seven types, as are the parameter name and the output slot below.
const std::string constantCategory = "compute_category_constant";
const std::string parameterName = "compute_param_value";

// The braces nest as list, signature, then its two type lists: type_float gives one signature with
// no input types and one output type. That matches zero input slots and one output slot, which the
// base constructor checks.
std::vector<ComputeNode::Signature> outputOnly(VariantValue::Type type) { return {{{}, {type}}}; }

// Being the only output, it is slot 0 for a link that reads from one of these nodes.
const std::vector<std::string> valueOutputSlot = {"compute_slot_value"};

}

// The empty lists are written with their full types because the arguments pass through a
// forwarding template, which cannot deduce a type from bare braces. The default inputs must be
// empty too, since their count has to equal that of the input slots.
BooleanConstantComputeNode::BooleanConstantComputeNode()
    : ComputeNodeBase(typeName, constantCategory, std::vector<std::string>{}, valueOutputSlot, outputOnly(VariantValue::type_bool),
                      std::vector<VariantValue>{},
                      std::vector<VariantParameter>{VariantParameter::BoolParameter(parameterName, false)}) {}

// Uses currentParameterValue rather than parameterValue, which would throw if the value list had
// been emptied. The inputs are ignored, so their number does not matter.
std::vector<VariantValue> BooleanConstantComputeNode::evaluate(const std::vector<VariantValue>&) const {
    return {VariantValue::Bool(currentParameterValue(0).valueBool())};
}

// The limits span the signed 32-bit range. The LL suffix makes the literals 64-bit, so 2147483648
// is representable before it is negated.
IntegerConstantComputeNode::IntegerConstantComputeNode()
    : ComputeNodeBase(typeName, constantCategory, std::vector<std::string>{}, valueOutputSlot, outputOnly(VariantValue::type_int),
                      std::vector<VariantValue>{},
                      std::vector<VariantParameter>{
                          VariantParameter::IntParameter(parameterName, 0, -2147483648LL, 2147483647LL)}) {}

std::vector<VariantValue> IntegerConstantComputeNode::evaluate(const std::vector<VariantValue>&) const {
    return {VariantValue::Int(currentParameterValue(0).valueInt())};
}

NumberConstantComputeNode::NumberConstantComputeNode()
    : ComputeNodeBase(typeName, constantCategory, std::vector<std::string>{}, valueOutputSlot, outputOnly(VariantValue::type_float),
                      std::vector<VariantValue>{},
                      std::vector<VariantParameter>{
                          VariantParameter::FloatParameter(parameterName, 0.0, -floatLimit, floatLimit)}) {}

// No clamping happens here; the limits belong to the parameter's definition.
std::vector<VariantValue> NumberConstantComputeNode::evaluate(const std::vector<VariantValue>&) const {
    return {VariantValue::Float(currentParameterValue(0).valueFloat())};
}

// A glm vector built from one scalar repeats it in every component, so x and y each default to 0
// and each get the full range from -floatLimit to floatLimit. The three- and four-component types
// below work the same way.
Vector2ConstantComputeNode::Vector2ConstantComputeNode()
    : ComputeNodeBase(typeName, constantCategory, std::vector<std::string>{}, valueOutputSlot,
                      outputOnly(VariantValue::type_float2), std::vector<VariantValue>{},
                      std::vector<VariantParameter>{VariantParameter::Float2Parameter(
                          parameterName, glm::dvec2(0.0), glm::dvec2(-floatLimit), glm::dvec2(floatLimit))}) {}

std::vector<VariantValue> Vector2ConstantComputeNode::evaluate(const std::vector<VariantValue>&) const {
    return {VariantValue::Float2(currentParameterValue(0).valueFloat2())};
}

Vector3ConstantComputeNode::Vector3ConstantComputeNode()
    : ComputeNodeBase(typeName, constantCategory, std::vector<std::string>{}, valueOutputSlot,
                      outputOnly(VariantValue::type_float3), std::vector<VariantValue>{},
                      std::vector<VariantParameter>{VariantParameter::Float3Parameter(
                          parameterName, glm::dvec3(0.0), glm::dvec3(-floatLimit), glm::dvec3(floatLimit))}) {}

std::vector<VariantValue> Vector3ConstantComputeNode::evaluate(const std::vector<VariantValue>&) const {
    return {VariantValue::Float3(currentParameterValue(0).valueFloat3())};
}

// Has the same output type as the color constant; the two differ in parameter kind and in default,
// which is all zeros here and all ones there.
Vector4ConstantComputeNode::Vector4ConstantComputeNode()
    : ComputeNodeBase(typeName, constantCategory, std::vector<std::string>{}, valueOutputSlot,
                      outputOnly(VariantValue::type_float4), std::vector<VariantValue>{},
                      std::vector<VariantParameter>{VariantParameter::Float4Parameter(
                          parameterName, glm::dvec4(0.0), glm::dvec4(-floatLimit), glm::dvec4(floatLimit))}) {}

std::vector<VariantValue> Vector4ConstantComputeNode::evaluate(const std::vector<VariantValue>&) const {
    return {VariantValue::Float4(currentParameterValue(0).valueFloat4())};
}

// The single scalar sets all four components to 1. No limits are passed for this parameter kind.
ColorConstantComputeNode::ColorConstantComputeNode()
    : ComputeNodeBase(typeName, constantCategory, std::vector<std::string>{}, valueOutputSlot,
                      outputOnly(VariantValue::type_float4), std::vector<VariantValue>{},
                      std::vector<VariantParameter>{VariantParameter::ColorParameter(parameterName, glm::dvec4(1.0))}) {}

// The color leaves as a plain float4, so a node reading it cannot tell it from a four-component
// vector.
std::vector<VariantValue> ColorConstantComputeNode::evaluate(const std::vector<VariantValue>&) const {
    return {VariantValue::Float4(currentParameterValue(0).valueFloat4())};
}

}
