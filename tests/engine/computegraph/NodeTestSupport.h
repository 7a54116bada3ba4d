#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/computegraph/TestNodes.h"
#include "tests/support/NumberLimits.h"
#include "engine/computegraph/ComputeGraph.h"

namespace emberlume::test {

using V = VariantValue;

// One evaluation of a node type with the given inputs and the expected outputs.
struct EvaluationCase {
    const char* name;
    std::string type;
    std::vector<VariantValue> inputs;
    std::vector<VariantValue> expected;
};

// Equality that treats NaN components as equal to NaN, so a table can expect NaN.
inline bool sameValue(const VariantValue& a, const VariantValue& b) {
    if (a.type() != b.type()) {
        return false;
    }
    if (a.type() == VariantValue::type_none || a.type() == VariantValue::type_bool ||
        a.type() == VariantValue::type_int) {
        return a == b;
    }
    // Unused components of float and vector values are stored as zero.
    auto x = a.valueFloat4();
    auto y = b.valueFloat4();
    int components = a.type() == VariantValue::type_float ? 1 : a.type() - VariantValue::type_float2 + 2;
    for (int i = 0; i < components; ++i) {
        bool equal = (std::isnan(x[i]) && std::isnan(y[i])) ||
                     (x[i] == y[i] && std::signbit(x[i]) == std::signbit(y[i]));
        if (!equal) {
            return false;
        }
    }
    return true;
}

inline void runEvaluationCases(const std::vector<EvaluationCase>& cases) {
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto node = ComputeGraph::nodeFactory.create(row.type);
        ASSERT_NE(node, nullptr);
        auto result = node->evaluate(row.inputs);
        ASSERT_EQ(result.size(), row.expected.size());
        for (std::size_t i = 0; i < result.size(); ++i) {
            EXPECT_TRUE(sameValue(result[i], row.expected[i]))
                << ::testing::PrintToString(result[i]) << " != " << ::testing::PrintToString(row.expected[i]);
        }
    }
}

// A graph whose output node reads slot `outputSlot` of one node of `type`, with the given
// inputs bound to effect inputs 100, 101, ... (a none entry leaves the slot unlinked).
inline ComputeGraph singleNodeGraph(const std::string& type, const std::vector<VariantValue>& inputs,
                                    ComputeGraph::InputValues& values, std::uint32_t outputSlot = 0) {
    ComputeGraph graph;
    graph.addNode<OutputComputeNode>();
    auto node = graph.addNode(type);
    graph.linkNodes(node, 0, outputSlot, 0u);
    for (std::uint32_t slot = 0; slot < inputs.size(); ++slot) {
        if (inputs[slot].type() != VariantValue::type_none) {
            graph.linkNodeToInput(node, slot, 100 + slot);
            values[100 + slot] = inputs[slot];
        }
    }
    return graph;
}

}
