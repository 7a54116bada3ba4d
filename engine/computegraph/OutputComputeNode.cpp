/*
 * Implements the node at which a graph's result comes out: it declares one input slot and no
 * output slot, and hands its input value on unchanged.
 */
#include "engine/computegraph/OutputComputeNode.h"

namespace emberlume {

const std::string OutputComputeNode::typeName = "compute_node_output";

namespace {

std::vector<ComputeNode::Signature> outputSignatures() {
    std::vector<ComputeNode::Signature> signatures;
    for (auto type : {VariantValue::type_bool, VariantValue::type_int, VariantValue::type_float,
                      VariantValue::type_float2, VariantValue::type_float3, VariantValue::type_float4}) {
        // The second list, the output types, stays empty because the node has no output slot.
        signatures.push_back({{type}, {}});
    }
    return signatures;
}

}

OutputComputeNode::OutputComputeNode()
    : ComputeNodeBase(typeName, std::string("compute_category_output"), std::vector<std::string>{"compute_slot_value"},
                      std::vector<std::string>{}, outputSignatures(), std::vector<VariantValue>{VariantValue()},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> OutputComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // Returns exactly one value even for empty `inputs`, in that case a default-constructed one.
    return {inputs.empty() ? VariantValue() : inputs.front()};
}

}
