/*
 * Pins down how the node factory registers and creates nodes, and how the output node describes
 * itself and passes its input through. Each factory test builds its own local factory, so
 * registrations in one can't affect another. The output node tests construct the node directly and
 * need no factory.
 */
#include "engine/computegraph/ComputeNodeFactory.h"

#include <gtest/gtest.h>

#include "tests/engine/computegraph/TestNodes.h"
#include "engine/computegraph/OutputComputeNode.h"

namespace emberlume {
namespace {

TEST(ComputeNodeFactoryTest, FirstRegistrationStandsAndKeepsItsPlace) {
    ComputeNodeFactory factory;
    factory.registerNode<test::SumTestNode>();
    factory.registerNode<OutputComputeNode>();
    // Registering a type again neither adds a second entry nor moves the first, so the sum node
    // still comes before the output node.
    factory.registerNode<test::SumTestNode>();
    EXPECT_EQ(factory.registeredTypes(),
              (std::vector<std::string>{"compute_node_test_sum", "compute_node_output"}));

    auto copy = factory.registeredTypes();
    copy.clear();
    EXPECT_EQ(factory.registeredTypes().size(), 2u);
}

TEST(ComputeNodeFactoryTest, CreateMakesFreshNodesOfExactlyNamedTypes) {
    ComputeNodeFactory factory;
    // A name that hasn't been registered gives null, not an exception.
    EXPECT_EQ(factory.create("compute_node_output"), nullptr);
    factory.registerNode<OutputComputeNode>();

    auto first = factory.create("compute_node_output");
    auto second = factory.create("compute_node_output");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->type(), "compute_node_output");
    EXPECT_EQ(first->category(), "compute_category_output");

    // Names are matched exactly: the empty string, other letter case and a trailing space all
    // miss, as does a node type that this factory was never given.
    for (const char* name : {"", "COMPUTE_NODE_OUTPUT", "compute_node_output ", "compute_node_add"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(factory.create(name), nullptr);
    }
}

TEST(OutputComputeNodeTest, DescriptionHasOneUntypedInputAndSixSignatures) {
    OutputComputeNode node;
    EXPECT_EQ(OutputComputeNode::typeName, "compute_node_output");
    EXPECT_EQ(node.inputSlots(), std::vector<std::string>{"compute_slot_value"});
    EXPECT_TRUE(node.outputSlots().empty());
    ASSERT_EQ(node.defaultInputs().size(), 1u);
    EXPECT_EQ(node.defaultInputs()[0].type(), VariantValue::type_none);
    EXPECT_TRUE(node.parameters().empty());
    ASSERT_EQ(node.signatures().size(), 6u);
    // The signatures must follow the enum's own order, starting at bool. Stepping with expected +
    // 1 relies on consecutive enumerators, so inserting or reordering types there breaks this
    // loop.
    VariantValue::Type expected = VariantValue::type_bool;
    for (const auto& signature : node.signatures()) {
        EXPECT_EQ(signature.inputTypes, std::vector<VariantValue::Type>{expected});
        EXPECT_TRUE(signature.outputTypes.empty());
        expected = static_cast<VariantValue::Type>(expected + 1);
    }
}

TEST(OutputComputeNodeTest, EvaluatePassesInputThroughUnchanged) {
    OutputComputeNode node;
    for (const auto& value : {VariantValue::Int(3), VariantValue::Float2({1.0, 2.0}), VariantValue::Bool(true)}) {
        auto result = node.evaluate({value});
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0], value);
    }
}

}
}
