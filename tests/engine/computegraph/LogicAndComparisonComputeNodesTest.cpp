/*
 * Checks the logic and comparison nodes through tables of cases, then the epsilon of approximate
 * equality and the failure caused by unlinked inputs. Each case gives a label, a node type name,
 * the input values and the expected outputs. Logic nodes reduce their operands to true or false,
 * whereas the exact comparison nodes follow the variant's own operators, which look at the types
 * before the values.
 */
#include "tests/engine/computegraph/NodeTestSupport.h"
#include "engine/computegraph/ComparisonComputeNodes.h"
#include "engine/computegraph/LogicComputeNodes.h"

namespace emberlume {
namespace {

using test::nan;
using test::V;

class LogicAndComparisonComputeNodesTest : public ::testing::Test {
protected:
    // Node types are given by name below, so the static factory has to know the built-in ones
    // before the first test runs.
    static void SetUpTestSuite() { ComputeGraph::nodeFactory.registerBuiltInNodes(); }
};

// Any number other than zero is true, NaN included, so negating NaN gives false. A vector is
// judged by x alone: Float2({0, 1}) counts as false and its negation is true. Branch hands back
// the chosen operand with its type intact, so a predicate of 0.0 gives Int(3), not 3.0.
TEST_F(LogicAndComparisonComputeNodesTest, LogicJudgesTruthWithToBool) {
    test::runEvaluationCases({
        {"negate true", "compute_node_negate", {V::Bool(true)}, {V::Bool(false)}},
        {"negate int 0", "compute_node_negate", {V::Int(0)}, {V::Bool(true)}},
        {"negate int 7", "compute_node_negate", {V::Int(7)}, {V::Bool(false)}},
        {"negate 0.5", "compute_node_negate", {V::Float(0.5)}, {V::Bool(false)}},
        {"negate NaN", "compute_node_negate", {V::Float(nan)}, {V::Bool(false)}},
        {"negate float2 x only", "compute_node_negate", {V::Float2({0, 1})}, {V::Bool(true)}},
        {"and true 2", "compute_node_and", {V::Bool(true), V::Int(2)}, {V::Bool(true)}},
        {"and 0.0 true", "compute_node_and", {V::Float(0), V::Bool(true)}, {V::Bool(false)}},
        {"or 0 0.0", "compute_node_or", {V::Int(0), V::Float(0)}, {V::Bool(false)}},
        {"or false float3", "compute_node_or", {V::Bool(false), V::Float3({1, 0, 0})}, {V::Bool(true)}},
        {"xor true 5", "compute_node_xor", {V::Bool(true), V::Int(5)}, {V::Bool(false)}},
        {"xor true false", "compute_node_xor", {V::Bool(true), V::Bool(false)}, {V::Bool(true)}},
        {"branch int predicate", "compute_node_branch", {V::Int(1), V::Float(2.5), V::Int(3)}, {V::Float(2.5)}},
        {"branch float predicate", "compute_node_branch", {V::Float(0), V::Float(2.5), V::Int(3)}, {V::Int(3)}},
        {"branch float3", "compute_node_branch", {V::Bool(true), V::Float3({1, 2, 3}), V::Float3({4, 5, 6})},
         {V::Float3({1, 2, 3})}},
    });
}

// With mixed types the type decides: int 5 is less than float 1, and int 3 doesn't equal float 3.
// Approximate equality compares the numbers instead, so int 3 matches float 3. Exact equality
// looks at all components of a vector, but the approximate one only at the first, so (1, 5, 5)
// matches (1, 0, 0).
TEST_F(LogicAndComparisonComputeNodesTest, ComparisonsFollowVariantOperators) {
    // The "or equal" nodes behave as the negation of the opposite strict comparison. NaN > 1 is
    // false, so NaN <= 1 comes out true, unlike the built-in operator on doubles. Rewriting them
    // as "less, or equal" would change these rows.
    test::runEvaluationCases({
        {"equal int float", "compute_node_equal", {V::Int(3), V::Float(3)}, {V::Bool(false)}},
        {"not equal int float", "compute_node_notequal", {V::Int(3), V::Float(3)}, {V::Bool(true)}},
        {"approx int float", "compute_node_approxequal", {V::Int(3), V::Float(3)}, {V::Bool(true)}},
        {"less int float by type", "compute_node_less", {V::Int(5), V::Float(1)}, {V::Bool(true)}},
        {"greater float int", "compute_node_greater", {V::Float(1), V::Int(5)}, {V::Bool(true)}},
        {"less or equal int float", "compute_node_lessorequal", {V::Int(5), V::Float(1)}, {V::Bool(true)}},
        {"greater or equal int float", "compute_node_greaterorequal", {V::Int(5), V::Float(1)}, {V::Bool(false)}},
        {"less first components", "compute_node_less", {V::Float2({1, 9}), V::Float2({2, 0})}, {V::Bool(true)}},
        {"equal all components", "compute_node_equal", {V::Float2({1, 9}), V::Float2({1, 0})}, {V::Bool(false)}},
        {"equal float2 float3", "compute_node_equal", {V::Float2({1, 2}), V::Float3({1, 2, 3})}, {V::Bool(false)}},
        {"less bools", "compute_node_less", {V::Bool(false), V::Bool(true)}, {V::Bool(true)}},
        {"equal NaN", "compute_node_equal", {V::Float(nan), V::Float(1)}, {V::Bool(false)}},
        {"not equal NaN", "compute_node_notequal", {V::Float(nan), V::Float(1)}, {V::Bool(true)}},
        {"less NaN", "compute_node_less", {V::Float(1), V::Float(nan)}, {V::Bool(false)}},
        {"greater NaN", "compute_node_greater", {V::Float(nan), V::Float(1)}, {V::Bool(false)}},
        {"less or equal NaN", "compute_node_lessorequal", {V::Float(nan), V::Float(1)}, {V::Bool(true)}},
        {"greater or equal NaN", "compute_node_greaterorequal", {V::Float(1), V::Float(nan)}, {V::Bool(true)}},
        {"approx NaN", "compute_node_approxequal", {V::Float(nan), V::Float(1)}, {V::Bool(false)}},
        {"approx default epsilon", "compute_node_approxequal", {V::Float(1.0), V::Float(1.001)}, {V::Bool(true)}},
        {"approx first components", "compute_node_approxequal", {V::Float3({1, 5, 5}), V::Float3({1, 0, 0})},
         {V::Bool(true)}},
    });
}

TEST_F(LogicAndComparisonComputeNodesTest, ApproxEqualReadsItsEpsilon) {
    ApproxEqualComputeNode node;
    EXPECT_EQ(node.parameters()[0].name(), "compute_param_epsilon");
    EXPECT_EQ(node.parameterValue(0).valueFloat(), 0.001);
    // An epsilon of 0 still accepts equal numbers, so the bound itself is included: a difference
    // of 0 passes, while one of about 0.0000001 doesn't.
    node.parameterValues()[0] = VariantParameter::Value::FloatValue(0.0);
    EXPECT_EQ(node.evaluate({V::Float(2), V::Int(2)}), std::vector<VariantValue>{V::Bool(true)});
    EXPECT_EQ(node.evaluate({V::Float(2), V::Float(2.0000001)}), std::vector<VariantValue>{V::Bool(false)});
    // No absolute difference can be as low as -1, so even identical values fail. The epsilon is
    // used as given, without being raised to 0 or losing its sign.
    node.parameterValues()[0] = VariantParameter::Value::FloatValue(-1.0);
    EXPECT_EQ(node.evaluate({V::Float(2), V::Float(2)}), std::vector<VariantValue>{V::Bool(false)});
    // A value list emptied by hand falls back to the parameter's default instead of throwing.
    node.parameterValues().clear();
    // The difference of 0.0005 lies within the default 0.001 but would fail under the -1.0 set
    // before, which shows that the default is in use.
    EXPECT_EQ(node.evaluate({V::Float(1.0), V::Float(1.0005)}), std::vector<VariantValue>{V::Bool(true)});
}

TEST_F(LogicAndComparisonComputeNodesTest, UnlinkedInputsFailTheGraph) {
    for (const char* type : {"compute_node_negate", "compute_node_and", "compute_node_branch", "compute_node_equal",
                             "compute_node_approxequal"}) {
        SCOPED_TRACE(type);
        // The helper gets this by reference together with the inputs to link, and evaluate must be
        // given the same object.
        ComputeGraph::InputValues values;
        auto graph = test::singleNodeGraph(type, {V::Bool(true)}, values);
        // Negate has a single slot, which the helper has just linked, so its link has to be
        // removed again. The other types have more slots than the one value supplied and so are
        // already short of an input.
        if (graph.node(1).inputSlots().size() == 1) {
            graph.unlinkRemovedInputs({});
        }
        try {
            graph.evaluate(values);
            ADD_FAILURE() << "no exception";
        } catch (const ComputeGraph::EvaluationException& e) {
            EXPECT_STREQ(e.what(), "Input node not found");
        }
    }
}

}
}
