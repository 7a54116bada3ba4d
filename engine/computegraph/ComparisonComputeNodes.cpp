/*
 * Implements the nodes that compare two inputs and return a single bool. Each constructor hands
 * its name, category, slots, signatures, default inputs and parameters to ComputeNodeBase, and
 * evaluate then works on the gathered values alone, apart from the approximate comparison, which
 * also reads a parameter. ComputeGraph uses the signatures to accept or refuse the arriving types
 * but does not convert the values to them, so evaluate may see two different types. Each evaluate
 * reads inputs[0] and inputs[1] unchecked and therefore needs two entries.
 */
#include "engine/computegraph/ComparisonComputeNodes.h"

#include <cmath>

#include "engine/computegraph/ComputeNodeSlots.h"

namespace emberlume {

// The constructors read these strings and comparisonCategory, so no node of these types may be
// built before this file's static data is initialised.
const std::string EqualComputeNode::typeName = "compute_node_equal";
const std::string NotEqualComputeNode::typeName = "compute_node_notequal";
const std::string ApproxEqualComputeNode::typeName = "compute_node_approxequal";
const std::string LessComputeNode::typeName = "compute_node_less";
const std::string LessOrEqualComputeNode::typeName = "compute_node_lessorequal";
const std::string GreaterComputeNode::typeName = "compute_node_greater";
const std::string GreaterOrEqualComputeNode::typeName = "compute_node_greaterorequal";

namespace {

using computenode::abSlots;
using computenode::floatLimit;
using computenode::resultSlot;

using Type = VariantValue::Type;
using Signatures = std::vector<ComputeNode::Signature>;
using Slots = std::vector<std::string>;

const std::string comparisonCategory = "compute_category_comparison";

// Turns each type T into the signature (T, T) -> bool and keeps the order of the list. That order
// matters: findNodeSignature replaces its choice only for a strictly better fit, so of two pairs
// that grade alike the earlier one stays.
Signatures pairSignatures(std::initializer_list<Type> types) {
    Signatures signatures;
    for (auto type : types) {
        signatures.push_back({{type, type}, {Type::type_bool}});
    }
    return signatures;
}

Signatures equalitySignatures() {
    return pairSignatures({Type::type_bool, Type::type_int, Type::type_float, Type::type_float2, Type::type_float3,
                           Type::type_float4});
}

// Only the wanted types are listed. matchType also lets other types through as widening or
// narrowing.
Signatures orderingSignatures() { return pairSignatures({Type::type_int, Type::type_float}); }

}

// The two default inputs belong to slots 0 and 1. The graph falls back on them for an input
// without a usable link and refuses one whose type is type_none.
EqualComputeNode::EqualComputeNode()
    : ComputeNodeBase(typeName, comparisonCategory, abSlots, resultSlot, equalitySignatures(),
                      std::vector<VariantValue>(2), std::vector<VariantParameter>{}) {}

std::vector<VariantValue> EqualComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {VariantValue::Bool(inputs[0] == inputs[1])};
}

NotEqualComputeNode::NotEqualComputeNode()
    : ComputeNodeBase(typeName, comparisonCategory, abSlots, resultSlot, equalitySignatures(),
                      std::vector<VariantValue>(2), std::vector<VariantParameter>{}) {}

std::vector<VariantValue> NotEqualComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {VariantValue::Bool(inputs[0] != inputs[1])};
}

// Epsilon is the sole parameter, so it has index 0, which evaluate relies on.
ApproxEqualComputeNode::ApproxEqualComputeNode()
    : ComputeNodeBase(typeName, comparisonCategory, abSlots, resultSlot, orderingSignatures(),
                      std::vector<VariantValue>(2),
                      std::vector<VariantParameter>{
                          VariantParameter::FloatParameter("compute_param_epsilon", 0.001, 0.0, floatLimit)}) {}

std::vector<VariantValue> ApproxEqualComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // Both sides become floats first, so an int 1 and a float 1.0005 differ by about 0.0005 and
    // count as equal at an epsilon of 0.001.
    double difference = std::abs(inputs[0].toFloat() - inputs[1].toFloat());
    double epsilon = currentParameterValue(0).valueFloat();
    // The bound is inclusive, so an epsilon of 0 still accepts identical values. A NaN difference,
    // as from infinity minus infinity, gives false.
    return {VariantValue::Bool(epsilon >= difference)};
}

// The orderings are all built from < alone, so NaN and mixed types come out as < says.

LessComputeNode::LessComputeNode()
    : ComputeNodeBase(typeName, comparisonCategory, abSlots, resultSlot, orderingSignatures(),
                      std::vector<VariantValue>(2), std::vector<VariantParameter>{}) {}

std::vector<VariantValue> LessComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {VariantValue::Bool(inputs[0] < inputs[1])};
}

LessOrEqualComputeNode::LessOrEqualComputeNode()
    : ComputeNodeBase(typeName, comparisonCategory, abSlots, resultSlot, orderingSignatures(),
                      std::vector<VariantValue>(2), std::vector<VariantParameter>{}) {}

std::vector<VariantValue> LessOrEqualComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // True unless b < a. For 2 and 2 neither side is less, so this gives true where
    // LessComputeNode gives false.
    return {VariantValue::Bool(!(inputs[1] < inputs[0]))};
}

GreaterComputeNode::GreaterComputeNode()
    : ComputeNodeBase(typeName, comparisonCategory, abSlots, resultSlot, orderingSignatures(),
                      std::vector<VariantValue>(2), std::vector<VariantParameter>{}) {}

std::vector<VariantValue> GreaterComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // Swapping the operands turns < into >: for 3 and 2 it tests 2 < 3.
    return {VariantValue::Bool(inputs[1] < inputs[0])};
}

GreaterOrEqualComputeNode::GreaterOrEqualComputeNode()
    : ComputeNodeBase(typeName, comparisonCategory, abSlots, resultSlot, orderingSignatures(),
                      std::vector<VariantValue>(2), std::vector<VariantParameter>{}) {}

std::vector<VariantValue> GreaterOrEqualComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // The exact negation of LessComputeNode, so for the same inputs one of the two is true and the
    // other false.
    return {VariantValue::Bool(!(inputs[0] < inputs[1]))};
}

}
