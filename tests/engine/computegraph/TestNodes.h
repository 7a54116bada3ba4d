/*
 * Provides small compute nodes with predictable behaviour for graph and property tests: one adds,
 * one passes its inputs through, one supplies a parameter and one fails. Each hands its slots,
 * signatures, defaults and parameters to ComputeNodeBase and does its work in evaluate, which
 * receives one value per input slot and returns one per output slot. Tests call registerTestNodes
 * first, after which graphs can create the nodes by type name.
 */
#pragma once

#include <atomic>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/computegraph/ComputeGraph.h"
#include "engine/computegraph/ComputeNodeBase.h"
#include "engine/computegraph/OutputComputeNode.h"

namespace emberlume {

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// VariantValue. It prints the integer and all four float components whatever the type is, which
// makes a mismatch of type visible too.
inline void PrintTo(const VariantValue& value, std::ostream* out) {
    *out << "{type " << static_cast<int>(value.type()) << ": " << value.valueInt() << " | " << value.valueFloat4().x
         << ", " << value.valueFloat4().y << ", " << value.valueFloat4().z << ", " << value.valueFloat4().w << "}";
}

}

namespace emberlume::test {

// Each signature takes two operands of one type and returns that type, for example two float3
// inputs and a float3 output. Mixed operands have no entry.
inline std::vector<ComputeNode::Signature> arithmeticSignatures() {
    std::vector<ComputeNode::Signature> signatures;
    for (auto type : {VariantValue::type_int, VariantValue::type_float, VariantValue::type_float2,
                      VariantValue::type_float3, VariantValue::type_float4}) {
        signatures.push_back({{type, type}, {type}});
    }
    return signatures;
}

// a + b with the signatures of an arithmetic node; counts its evaluations.
class SumTestNode : public ComputeNodeBase<SumTestNode> {
public:
    inline static const std::string typeName = "compute_node_test_sum";
    // Shared by all instances and not reset here, so a test has to reset it or compare against an
    // earlier reading. It is atomic because evaluations may run on several threads.
    inline static std::atomic<int> evaluations = 0;

    SumTestNode()
        : ComputeNodeBase(typeName, std::string("compute_category_math"),
                          std::vector<std::string>{"compute_slot_a", "compute_slot_b"},
                          std::vector<std::string>{"compute_slot_result"}, arithmeticSignatures(),
                          std::vector<VariantValue>{VariantValue::Int(0), VariantValue::Int(0)},
                          std::vector<VariantParameter>{}) {}

    // Needs both operands, since they are read without a size check.
    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override {
        ++evaluations;
        return {inputs[0] + inputs[1]};
    }
};

// Hands back its two inputs unchanged, so tests see exactly what the graph gathered.
class EchoTestNode : public ComputeNodeBase<EchoTestNode> {
public:
    inline static const std::string typeName = "compute_node_test_echo";

    // The two defaults differ, none for the first slot and 0.5 for the second, so an echoed
    // default can be traced to its slot.
    EchoTestNode()
        : ComputeNodeBase(typeName, std::string("compute_category_util"),
                          std::vector<std::string>{"compute_slot_a", "compute_slot_b"},
                          std::vector<std::string>{"compute_slot_x", "compute_slot_y"}, arithmeticSignaturesTwoOut(),
                          std::vector<VariantValue>{VariantValue(), VariantValue::Float(0.5)},
                          std::vector<VariantParameter>{
                              VariantParameter::FloatParameter("compute_param_value", 1.5, 0.0, 10.0),
                              VariantParameter::IntParameter("compute_param_count", 3, 0, 10)}) {}

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override { return inputs; }

private:
    // Two output types are listed because evaluate returns both inputs. The function is static
    // since it runs while the arguments for the base class are built, before the node exists.
    static std::vector<ComputeNode::Signature> arithmeticSignaturesTwoOut() {
        std::vector<ComputeNode::Signature> signatures;
        for (auto type : {VariantValue::type_int, VariantValue::type_float, VariantValue::type_float3}) {
            signatures.push_back({{type, type}, {type, type}});
        }
        return signatures;
    }
};

// A source without inputs whose value is its float parameter.
class ValueTestNode : public ComputeNodeBase<ValueTestNode> {
public:
    inline static const std::string typeName = "compute_node_test_value";

    ValueTestNode()
        : ComputeNodeBase(typeName, std::string("compute_category_constant"), std::vector<std::string>{},
                          std::vector<std::string>{"compute_slot_value"},
                          std::vector<ComputeNode::Signature>{{{}, {VariantValue::type_float}}},
                          std::vector<VariantValue>{},
                          std::vector<VariantParameter>{
                              VariantParameter::FloatParameter("compute_param_value", 0.0, -10.0, 10.0)}) {}

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>&) const override {
        // Index 0 is the sole parameter declared above, and the result is a float as the signature
        // promises.
        return {VariantValue::Float(parameterValue(0).valueFloat())};
    }
};

// Fails with an error that is not an EvaluationException.
class ThrowingTestNode : public ComputeNodeBase<ThrowingTestNode> {
public:
    inline static const std::string typeName = "compute_node_test_throwing";

    // Declares an ordinary float output, so a graph can link it like another source and the
    // failure appears on evaluation.
    ThrowingTestNode()
        : ComputeNodeBase(typeName, std::string("compute_category_util"), std::vector<std::string>{},
                          std::vector<std::string>{"compute_slot_value"},
                          std::vector<ComputeNode::Signature>{{{}, {VariantValue::type_float}}},
                          std::vector<VariantValue>{}, std::vector<VariantParameter>{}) {}

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>&) const override {
        throw std::out_of_range("test node failure");
    }
};

// Has to run before a graph names one of these types. The factory is shared by the whole program,
// so each suite that calls this registers into the same one.
inline void registerTestNodes() {
    ComputeGraph::nodeFactory.registerBuiltInNodes();
    ComputeGraph::nodeFactory.registerNode<SumTestNode>();
    ComputeGraph::nodeFactory.registerNode<EchoTestNode>();
    ComputeGraph::nodeFactory.registerNode<ValueTestNode>();
    ComputeGraph::nodeFactory.registerNode<ThrowingTestNode>();
}

}
