/*
 * Pins down the numeric results of the math nodes, above all at the edges: NaN, zero divisors,
 * crossed bounds and the 64-bit limits. The tables evaluate a node on exactly the values given,
 * and a type it doesn't handle yields a none value. The graph tests cover what happens before a
 * node runs, when inputs may be cast to a signature or replaced by defaults. The two can differ
 * for the same node: floor of an int is none in a table but 0.0 in a graph.
 */
#include "engine/computegraph/MathComputeNodes.h"

#include <limits>
#include <numbers>

#include "tests/engine/computegraph/NodeTestSupport.h"
#include "engine/computegraph/ConstantComputeNodes.h"

namespace emberlume {
namespace {

using test::inf;
using test::nan;
using test::V;

// The lowest value has no positive counterpart, since its negation would be one above the highest.
// That is why abs and mod by -1 have rows of their own for it.
const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
const std::int64_t highest = std::numeric_limits<std::int64_t>::max();

class MathComputeNodesTest : public ::testing::Test {
protected:
    // The tests look nodes up by type name, so the built-in types must be in the static factory
    // first.
    static void SetUpTestSuite() { ComputeGraph::nodeFactory.registerBuiltInNodes(); }
};

// The first operand decides the result type: int 2 plus 2.7 truncates the second to 2 and gives
// int 4, while 2.7 plus int 2 stays a float. Bool and none operands give none instead of an error.
// Integer pow truncates, so 2 to the -1 is 0.5 and becomes 0, and it saturates: 2 to the 64 and 0
// to the -1 both give the highest value.
TEST_F(MathComputeNodesTest, Arithmetic) {
    // Int mod takes the sign of the dividend, so -7 mod 3 is -1. Float mod takes the sign of the
    // divisor: -7.0 mod 3.0 is -7 - 3 * floor(-7 / 3) = -7 + 9 = 2. An int dividend truncates its
    // divisor first, so 5 mod 0.5 becomes 5 mod 0, which gives 0 where a float gives NaN. The
    // lowest value mod -1 can't be left to the C++ % operator, whose behaviour is undefined there.
    test::runEvaluationCases({
        {"add int and float truncates b", "compute_node_add", {V::Int(2), V::Float(2.7)}, {V::Int(4)}},
        {"add float and int", "compute_node_add", {V::Float(2.7), V::Int(2)}, {V::Float(2.7 + 2.0)}},
        {"add bool gives none", "compute_node_add", {V::Bool(true), V::Int(2)}, {V()}},
        {"subtract vector and scalar", "compute_node_subtract", {V::Float3({1, 2, 3}), V::Float(1)},
         {V::Float3({0, 1, 2})}},
        {"multiply none b gives none", "compute_node_multiply", {V::Int(2), V()}, {V()}},
        {"divide int by zero", "compute_node_divide", {V::Int(7), V::Int(0)}, {V::Int(0)}},
        {"mod -7 3", "compute_node_mod", {V::Int(-7), V::Int(3)}, {V::Int(-1)}},
        {"mod 7 -3", "compute_node_mod", {V::Int(7), V::Int(-3)}, {V::Int(1)}},
        {"mod -7.0 3.0", "compute_node_mod", {V::Float(-7), V::Float(3)}, {V::Float(2)}},
        {"mod 7.0 -3.0", "compute_node_mod", {V::Float(7), V::Float(-3)}, {V::Float(-2)}},
        {"mod 5.5 int 2", "compute_node_mod", {V::Float(5.5), V::Int(2)}, {V::Float(1.5)}},
        {"mod float2 by scalar", "compute_node_mod", {V::Float2({5, -5}), V::Float(3)}, {V::Float2({2, 1})}},
        {"mod float by zero", "compute_node_mod", {V::Float(1), V::Float(0)}, {V::Float(nan)}},
        {"mod int by zero", "compute_node_mod", {V::Int(5), V::Float(0.5)}, {V::Int(0)}},
        {"mod lowest by -1", "compute_node_mod", {V::Int(lowest), V::Int(-1)}, {V::Int(0)}},
        {"mod bool", "compute_node_mod", {V::Bool(true), V::Int(1)}, {V()}},
        {"pow 2 10", "compute_node_pow", {V::Int(2), V::Int(10)}, {V::Int(1024)}},
        {"pow 2 -1", "compute_node_pow", {V::Int(2), V::Int(-1)}, {V::Int(0)}},
        {"pow -2 3", "compute_node_pow", {V::Int(-2), V::Int(3)}, {V::Int(-8)}},
        {"pow int overflow saturates", "compute_node_pow", {V::Int(2), V::Int(64)}, {V::Int(highest)}},
        {"pow 0 to negative saturates", "compute_node_pow", {V::Int(0), V::Int(-1)}, {V::Int(highest)}},
        {"pow float", "compute_node_pow", {V::Float(2), V::Float(0.5)}, {V::Float(std::sqrt(2.0))}},
        {"pow negative base fraction", "compute_node_pow", {V::Float(-8), V::Float(0.5)}, {V::Float(nan)}},
        {"pow float3 by int", "compute_node_pow", {V::Float3({1, 2, 3}), V::Int(2)}, {V::Float3({1, 4, 9})}},
    });
}

// Sqrt and floor give none for an int, whereas sign and abs accept one and return an int. Sign
// yields 0 for NaN, which is neither above nor below zero. The magnitude of the lowest int doesn't
// fit in 64 bits, so abs saturates to the highest value.
TEST_F(MathComputeNodesTest, Functions) {
    // Round takes halves away from zero: 0.5 becomes 1, -0.5 becomes -1 and 2.5 becomes 3, where
    // rounding halves to even would give 0, 0 and 2. Values outside a function's domain follow the
    // usual floating-point results: sqrt of -1 and asin of 2 are NaN, and log of 0 is minus
    // infinity.
    test::runEvaluationCases({
        {"sqrt 4", "compute_node_sqrt", {V::Float(4)}, {V::Float(2)}},
        {"sqrt -1", "compute_node_sqrt", {V::Float(-1)}, {V::Float(nan)}},
        {"sqrt int", "compute_node_sqrt", {V::Int(4)}, {V()}},
        {"log 0", "compute_node_log", {V::Float(0)}, {V::Float(-inf)}},
        {"exp 0", "compute_node_exp", {V::Float2({0, 0})}, {V::Float2({1, 1})}},
        {"asin 2", "compute_node_asin", {V::Float(2)}, {V::Float(nan)}},
        {"acos 1", "compute_node_acos", {V::Float(1)}, {V::Float(0)}},
        {"sin float2", "compute_node_sin", {V::Float2({0, std::numbers::pi / 2})}, {V::Float2({0, 1})}},
        {"cos 0", "compute_node_cos", {V::Float(0)}, {V::Float(1)}},
        {"sign -7", "compute_node_sign", {V::Int(-7)}, {V::Int(-1)}},
        {"sign int 0", "compute_node_sign", {V::Int(0)}, {V::Int(0)}},
        {"sign -0.0", "compute_node_sign", {V::Float(-0.0)}, {V::Float(0.0)}},
        {"sign NaN", "compute_node_sign", {V::Float(nan)}, {V::Float(0.0)}},
        {"sign float3", "compute_node_sign", {V::Float3({-2, 0, 5})}, {V::Float3({-1, 0, 1})}},
        {"abs -5", "compute_node_abs", {V::Int(-5)}, {V::Int(5)}},
        {"abs lowest", "compute_node_abs", {V::Int(lowest)}, {V::Int(highest)}},
        {"abs float4", "compute_node_abs", {V::Float4({-1, 2, -0.5, 0})}, {V::Float4({1, 2, 0.5, 0})}},
        {"abs -0.0 stays", "compute_node_abs", {V::Float(-0.0)}, {V::Float(-0.0)}},
        {"floor -1.5", "compute_node_floor", {V::Float(-1.5)}, {V::Float(-2)}},
        {"floor int", "compute_node_floor", {V::Int(3)}, {V()}},
        {"ceil -1.5", "compute_node_ceil", {V::Float(-1.5)}, {V::Float(-1)}},
        {"ceil -0.5", "compute_node_ceil", {V::Float(-0.5)}, {V::Float(-0.0)}},
        {"round 0.5", "compute_node_round", {V::Float(0.5)}, {V::Float(1)}},
        {"round -0.5", "compute_node_round", {V::Float(-0.5)}, {V::Float(-1)}},
        {"round 2.5", "compute_node_round", {V::Float(2.5)}, {V::Float(3)}},
        {"round infinity", "compute_node_round", {V::Float(inf)}, {V::Float(inf)}},
        {"bool input", "compute_node_exp", {V::Bool(true)}, {V()}},
    });
}

TEST_F(MathComputeNodesTest, RangesAndInterpolation) {
    // Lerp doesn't limit its factor: 2 + (4 - 2) * 1.5 = 5. Of a vector factor only x counts.
    // Smoothstep scales the value to t, limits t to 0..1 and returns t * t * (3 - 2 * t), so edges
    // may fall: 0.25 between 1 and 0 gives t = 0.75 and 0.84375. Equal edges divide by zero: below
    // them t is minus infinity and ends as 0, above them it ends as 1, and exactly on them 0 / 0
    // gives NaN.
    test::runEvaluationCases({
        {"min int float", "compute_node_min", {V::Int(3), V::Float(2.5)}, {V::Int(2)}},
        {"min float int", "compute_node_min", {V::Float(1), V::Int(3)}, {V::Float(1)}},
        {"min NaN b keeps a", "compute_node_min", {V::Float(1), V::Float(nan)}, {V::Float(1)}},
        {"min bools", "compute_node_min", {V::Bool(true), V::Bool(false)}, {V()}},
        {"max float2 scalar", "compute_node_max", {V::Float2({1, 5}), V::Float(3)}, {V::Float2({3, 5})}},
        {"max none", "compute_node_max", {V(), V::Int(1)}, {V()}},
        {"clamp int default bounds", "compute_node_clamp", {V::Int(5), V::Float(0), V::Float(1)}, {V::Int(1)}},
        {"clamp crossed bounds", "compute_node_clamp", {V::Int(-5), V::Int(2), V::Int(1)}, {V::Int(1)}},
        {"clamp float crossed", "compute_node_clamp", {V::Float(0.5), V::Float(2), V::Float(1)}, {V::Float(1)}},
        {"clamp NaN value", "compute_node_clamp", {V::Float(nan), V::Float(0), V::Float(1)}, {V::Float(nan)}},
        {"clamp NaN bound", "compute_node_clamp", {V::Float(5), V::Float(nan), V::Float(nan)}, {V::Float(5)}},
        {"clamp bool", "compute_node_clamp", {V::Bool(true), V::Float(0), V::Float(1)}, {V()}},
        {"lerp 0.25", "compute_node_lerp", {V::Float(2), V::Float(4), V::Float(0.25)}, {V::Float(2.5)}},
        {"lerp 1.5", "compute_node_lerp", {V::Float(2), V::Float(4), V::Float(1.5)}, {V::Float(5)}},
        {"lerp int", "compute_node_lerp", {V::Int(2), V::Float(4), V::Float(0.5)}, {V()}},
        {"lerp float3 factor", "compute_node_lerp", {V::Float2({0, 2}), V::Float2({4, 6}), V::Float3({0.5, 9, 9})},
         {V::Float2({2, 4})}},
        {"step at edge", "compute_node_step", {V::Float(2), V::Float(2)}, {V::Float(1)}},
        {"step below", "compute_node_step", {V::Float(1.9), V::Float(2)}, {V::Float(0)}},
        {"step int", "compute_node_step", {V::Int(1), V::Float(2)}, {V()}},
        {"smoothstep middle", "compute_node_smoothstep", {V::Float(0.5), V::Float(0), V::Float(1)}, {V::Float(0.5)}},
        {"smoothstep falling", "compute_node_smoothstep", {V::Float(0.25), V::Float(1), V::Float(0)},
         {V::Float(0.84375)}},
        {"smoothstep equal edges below", "compute_node_smoothstep", {V::Float(0.5), V::Float(1), V::Float(1)},
         {V::Float(0)}},
        {"smoothstep equal edges above", "compute_node_smoothstep", {V::Float(2), V::Float(1), V::Float(1)},
         {V::Float(1)}},
        {"smoothstep at equal edges", "compute_node_smoothstep", {V::Float(1), V::Float(1), V::Float(1)},
         {V::Float(nan)}},
    });
}

// A scalar operand is spread over the components, so the dot product of (1, 2, 3) and 2 is 2 + 4 +
// 6 = 12. Dot, normalize and length give none when there is no vector at all. Cross differs: two
// scalars become (1, 1, 1) and (2, 2, 2), which are parallel, so the result is the zero vector.
TEST_F(MathComputeNodesTest, Vectors) {
    // Normalizing (3, 4) multiplies by 1 / 5, and 3 * 0.2 is 0.6000000000000001 in doubles, where
    // 3 / 5 would be 0.6. Switching to a division would therefore change the last digit and fail
    // that row. A zero vector multiplies 0 by infinity, which makes each component NaN.
    test::runEvaluationCases({
        {"dot float3 scalar", "compute_node_dot", {V::Float3({1, 2, 3}), V::Float(2)}, {V::Float(12)}},
        {"dot float", "compute_node_dot", {V::Float(1), V::Float(2)}, {V()}},
        {"dot float4", "compute_node_dot", {V::Float4({1, 2, 3, 4}), V::Float4({1, 1, 1, 1})}, {V::Float(10)}},
        {"cross", "compute_node_cross", {V::Float3({1, 0, 0}), V::Float3({0, 1, 0})}, {V::Float3({0, 0, 1})}},
        {"cross scalars", "compute_node_cross", {V::Float(1), V::Float(2)}, {V::Float3({0, 0, 0})}},
        {"normalize float3", "compute_node_normalize", {V::Float3({0, 0, 2})}, {V::Float3({0, 0, 1})}},
        {"normalize multiplies by the reciprocal", "compute_node_normalize", {V::Float2({3, 4})},
         {V::Float2({0.6000000000000001, 0.8})}},
        {"normalize zero", "compute_node_normalize", {V::Float3({0, 0, 0})}, {V::Float3({nan, nan, nan})}},
        {"normalize float", "compute_node_normalize", {V::Float(2)}, {V()}},
        {"length", "compute_node_vectorlength", {V::Float2({3, 4})}, {V::Float(5)}},
        {"length float", "compute_node_vectorlength", {V::Float(3)}, {V()}},
    });
}

TEST_F(MathComputeNodesTest, UnlinkedInputsInAGraph) {
    // The inputs are linked to the leading slots in order; the slots after them stay unlinked.
    struct Row {
        const char* name;
        std::string type;
        std::vector<VariantValue> inputs;
        std::vector<VariantValue> expected;
    };
    // These unlinked slots fall back on the node's defaults. Lerp from 2 to 4 gives 3.0, so its
    // default factor is 0.5, and clamp cuts 1.5 to its default upper bound of 1. The last row is
    // different: its slot is linked, but floor has no int form, and the graph passes 0.0 instead
    // of converting the 3.
    const std::vector<Row> rows = {
        {"add", "compute_node_add", {}, {V::Int(0)}},
        {"subtract", "compute_node_subtract", {}, {V::Int(0)}},
        {"multiply", "compute_node_multiply", {}, {V::Int(1)}},
        {"divide", "compute_node_divide", {}, {V::Int(1)}},
        {"clamp with value only", "compute_node_clamp", {V::Float(1.5)}, {V::Float(1.0)}},
        {"lerp factor unlinked", "compute_node_lerp", {V::Float(2), V::Float(4)}, {V::Float(3.0)}},
        {"step edge unlinked", "compute_node_step", {V::Float(-0.5)}, {V::Float(0.0)}},
        {"smoothstep value only", "compute_node_smoothstep", {V::Float(0.5)}, {V::Float(0.5)}},
        {"floor of int passes float zero", "compute_node_floor", {V::Int(3)}, {V::Float(0.0)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ComputeGraph::InputValues values;
        auto graph = test::singleNodeGraph(row.type, row.inputs, values);
        EXPECT_EQ(graph.evaluate(values), row.expected);
    }
    // These nodes have no usable default for their first slot, so evaluation must stop there. The
    // exception has to name the tested node, whose id is 1, and slot 0.
    for (const char* type : {"compute_node_min", "compute_node_dot", "compute_node_normalize", "compute_node_mod"}) {
        SCOPED_TRACE(type);
        ComputeGraph::InputValues values;
        auto graph = test::singleNodeGraph(type, {}, values);
        try {
            graph.evaluate(values);
            ADD_FAILURE() << "no exception";
        } catch (const ComputeGraph::EvaluationException& e) {
            EXPECT_STREQ(e.what(), "Input node not found");
            EXPECT_EQ(e.nodeId(), id_t(1));
            EXPECT_EQ(e.slotIndex(), 0u);
        }
    }
}

TEST_F(MathComputeNodesTest, ModOfFloatSourceIsCastToChosenIntSignature) {
    ComputeGraph graph;
    // The output node is added first because the link below addresses it as node 0.
    graph.addNode<OutputComputeNode>();
    auto mod = graph.addNode(ModComputeNode::typeName);
    auto number = graph.addNode(NumberConstantComputeNode::typeName);
    graph.nodeParameter(number, 0u, VariantParameter::Value::FloatValue(5.5));
    // The source node comes first, then the target, followed by the source's output slot and the
    // target's input slot.
    graph.linkNodes(number, mod, 0u, 0u);
    graph.linkNodes(mod, 0, 0u, 0u);
    // The int result shows that the graph cast 5.5 to an int before mod ran. Mod's second input is
    // left unlinked and takes its default.
    EXPECT_EQ(graph.evaluate({}), std::vector<VariantValue>{V::Int(0)});
    // Evaluated directly, the same node sees the float uncast and keeps the fraction: 5.5 mod 1 is
    // 0.5.
    EXPECT_EQ(graph.node(mod).evaluate({V::Float(5.5), V::Int(1)}), std::vector<VariantValue>{V::Float(0.5)});
}

TEST_F(MathComputeNodesTest, DescriptionsFollowTheirFamily) {
    // One type each stands for the arithmetic, single-operand, range and vector nodes.
    for (const char* type : {"compute_node_add", "compute_node_exp", "compute_node_clamp", "compute_node_dot"}) {
        SCOPED_TRACE(type);
        auto node = ComputeGraph::nodeFactory.create(type);
        EXPECT_EQ(node->category(), "compute_category_math");
        EXPECT_EQ(node->outputSlots(), std::vector<std::string>{"compute_slot_result"});
        EXPECT_TRUE(node->parameters().empty());
        // A node from cloneImpl must carry the full description of its type, so signatures and the
        // number of default inputs are compared as well as the name.
        auto fresh = node->cloneImpl();
        EXPECT_EQ(fresh->type(), node->type());
        EXPECT_EQ(fresh->signatures(), node->signatures());
        EXPECT_EQ(fresh->defaultInputs().size(), node->defaultInputs().size());
    }
    LerpComputeNode lerp;
    // The factor stays a single float even when the operands are float2, although direct
    // evaluation also accepts a vector factor and uses its x.
    EXPECT_EQ(lerp.signatures()[1].inputTypes,
              (std::vector<VariantValue::Type>{VariantValue::type_float2, VariantValue::type_float2,
                                               VariantValue::type_float}));
    SignComputeNode sign;
    // Sign lists an int signature first among its five, in line with the table rows where an int
    // stays an int.
    EXPECT_EQ(sign.signatures().size(), 5u);
    EXPECT_EQ(sign.signatures()[0].inputTypes, std::vector<VariantValue::Type>{VariantValue::type_int});
}

}
}
