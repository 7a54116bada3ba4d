/*
 * Implements the boolean operators and the branch as compute nodes. A constructor gives the base
 * the slots, the allowed signatures and one default none value per input; evaluate then reads its
 * inputs by slot position and returns a single value. The operators turn their inputs into bools
 * first, while the branch does so only for its predicate.
 */
#include "engine/computegraph/LogicComputeNodes.h"

#include "engine/computegraph/ComputeNodeSlots.h"

namespace emberlume {

// The constructors read these names and logicCategory, so nodes must be built after this file's
// statics are set up.
const std::string NegateComputeNode::typeName = "compute_node_negate";
const std::string AndComputeNode::typeName = "compute_node_and";
const std::string OrComputeNode::typeName = "compute_node_or";
const std::string XorComputeNode::typeName = "compute_node_xor";
const std::string BranchComputeNode::typeName = "compute_node_branch";

namespace {

using computenode::abSlots;
using computenode::resultSlot;

using Type = VariantValue::Type;
using Slots = std::vector<std::string>;

const std::string logicCategory = "compute_category_logic";

std::vector<ComputeNode::Signature> boolSignature(std::size_t inputs) {
    // The list holds one signature: boolSignature(2) gives (bool, bool) to bool.
    return {{std::vector<Type>(inputs, Type::type_bool), {Type::type_bool}}};
}

std::vector<ComputeNode::Signature> branchSignatures() {
    std::vector<ComputeNode::Signature> signatures;
    for (auto type : {Type::type_bool, Type::type_int, Type::type_float, Type::type_float2, Type::type_float3,
                      Type::type_float4}) {
        // The predicate stays bool while both choices and the output share one type, for example
        // (bool, float3, float3) to float3.
        signatures.push_back({{Type::type_bool, type, type}, {type}});
    }
    return signatures;
}

}

NegateComputeNode::NegateComputeNode()
    : ComputeNodeBase(typeName, logicCategory, Slots{"compute_slot_value"}, resultSlot, boolSignature(1),
                      std::vector<VariantValue>(1), std::vector<VariantParameter>{}) {}

std::vector<VariantValue> NegateComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {VariantValue::Bool(!inputs[0].toBool())};
}

AndComputeNode::AndComputeNode()
    : ComputeNodeBase(typeName, logicCategory, abSlots, resultSlot, boolSignature(2), std::vector<VariantValue>(2),
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> AndComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // The second input is not converted when the first is already false.
    return {VariantValue::Bool(inputs[0].toBool() && inputs[1].toBool())};
}

OrComputeNode::OrComputeNode()
    : ComputeNodeBase(typeName, logicCategory, abSlots, resultSlot, boolSignature(2), std::vector<VariantValue>(2),
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> OrComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {VariantValue::Bool(inputs[0].toBool() || inputs[1].toBool())};
}

XorComputeNode::XorComputeNode()
    : ComputeNodeBase(typeName, logicCategory, abSlots, resultSlot, boolSignature(2), std::vector<VariantValue>(2),
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> XorComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // Comparing after the conversion matters: 2.0 and 5.0 differ as numbers but are both true, so
    // the result is false.
    return {VariantValue::Bool(inputs[0].toBool() != inputs[1].toBool())};
}

BranchComputeNode::BranchComputeNode()
    : ComputeNodeBase(typeName, logicCategory, Slots{"compute_slot_predicate", "compute_slot_true", "compute_slot_false"},
                      resultSlot, branchSignatures(), std::vector<VariantValue>(3), std::vector<VariantParameter>{}) {}

std::vector<VariantValue> BranchComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // The chosen input goes on with its own type; the graph casts it where it feeds a node.
    return {inputs[0].toBool() ? inputs[1] : inputs[2]};
}

}
