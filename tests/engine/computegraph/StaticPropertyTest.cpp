/*
 * Checks how a static property merges its base value with the output of its compute graph, and how
 * it falls back to the base value when no output is available. Most tests go through driven, which
 * sets base, graph and operation and then supplies an input, the step that evaluates the graph.
 * The converted output is kept as the computed value, and later setters recombine it without a new
 * evaluation. The remaining tests cover failing evaluations and the JSON form, which carries base
 * value, graph and operation but not the computed value.
 */
#include "engine/computegraph/StaticProperty.h"

#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/computegraph/PropertyTestSupport.h"

namespace emberlume {
namespace {

using Json = nlohmann::ordered_json;
using Op = ComputeOutputOperation;

class StaticPropertyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::registerTestNodes(); }

    // Supplying the input has to come last: the setters before it do not evaluate, so with another
    // order the returned property would not yet reflect the given output. The output reaches the
    // property unchanged, since the graph merely passes on the driving input.
    template <typename T>
    static StaticProperty<T> driven(const T& base, Op operation, const VariantValue& output) {
        StaticProperty<T> property(base);
        property.computeGraph(test::graphReadingInput());
        property.computeOutputOperation(operation);
        property.input(test::drive(output));
        return property;
    }
};

// --- construction and empty graphs ---

TEST_F(StaticPropertyTest, NewPropertyHoldsOnlyTheOutputNodeAndIgnoresInputs) {
    StaticProperty<double> property(1.5);
    ASSERT_EQ(property.computeGraph().nodes().size(), 1u);
    EXPECT_EQ(property.computeGraph().node(0).type(), "compute_node_output");
    EXPECT_EQ(property.computeOutputOperation(), Op::set);
    // The output node of a new property has no link, so the supplied 9.0 has no way into the
    // result.
    property.input(test::drive(VariantValue::Float(9.0)));
    EXPECT_EQ(property.result(), 1.5);
    EXPECT_FALSE(property.computedValue().has_value());
    // A next link id of 0 shows that supplying an input did not create a link either.
    EXPECT_EQ(property.computeGraph().nextLinkId(), id_t(0));

    EXPECT_EQ(StaticProperty<bool>().result(), false);
    EXPECT_EQ(StaticProperty<std::int64_t>().result(), 0);
    EXPECT_EQ(StaticProperty<glm::dvec4>().result(), glm::dvec4(0.0));
}

TEST_F(StaticPropertyTest, ConstructorFromGraphAddsOutputNodeOnlyToGraphWithoutNodes) {
    StaticProperty<double> fromEmpty(2.0, ComputeGraph(), Op::add);
    EXPECT_TRUE(fromEmpty.computeGraph().containsNode(0));
    EXPECT_EQ(fromEmpty.result(), 2.0);

    ComputeGraph withoutOutput;
    withoutOutput.addNode(test::SumTestNode::typeName);
    withoutOutput.addNode(test::SumTestNode::typeName);
    // Node 1 remains, so the graph counts as having nodes and is kept without an output node,
    // unlike the empty graph above.
    withoutOutput.removeNode(0);
    StaticProperty<double> kept(2.0, withoutOutput, Op::set);
    EXPECT_EQ(kept.computeGraph().nodes().size(), 1u);
    EXPECT_FALSE(kept.computeGraph().containsNode(0));
}

// --- combination ---

TEST_F(StaticPropertyTest, DoubleCombinesByOperation) {
    struct Row {
        const char* name;
        Op operation;
        double expected;
    };
    // With base 1.0 and output 2.5, add gives 1.0 + 2.5 = 3.5 and multiply gives 1.0 * 2.5 = 2.5.
    // The value 7 matches none of the named operations and yields the output itself.
    const std::vector<Row> rows = {
        {"set", Op::set, 2.5},
        {"add", Op::add, 3.5},
        {"multiply", Op::multiply, 2.5},
        {"outside the enumeration", static_cast<Op>(7), 2.5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto property = driven(1.0, row.operation, VariantValue::Float(2.5));
        EXPECT_EQ(property.result(), row.expected);
        // The computed value is the output before combination, so it stays 2.5 even where add
        // makes the result 3.5.
        EXPECT_EQ(property.computedValue(), std::optional<double>(2.5));
    }
}

TEST_F(StaticPropertyTest, BoolAddIsOrAndMultiplyIsAnd) {
    struct Row {
        const char* name;
        bool base;
        bool output;
        Op operation;
        bool expected;
    };
    // Base and output differ in each row, so set follows the output, or gives true both times, and
    // and gives false both times.
    const std::vector<Row> rows = {
        {"false, true, set", false, true, Op::set, true},
        {"false, true, add", false, true, Op::add, true},
        {"false, true, multiply", false, true, Op::multiply, false},
        {"true, false, set", true, false, Op::set, false},
        {"true, false, add", true, false, Op::add, true},
        {"true, false, multiply", true, false, Op::multiply, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(driven(row.base, row.operation, VariantValue::Bool(row.output)).result(), row.expected);
        // The free function must agree with the result reached through a whole property.
        EXPECT_EQ(applyComputeOutputOperation(row.base, row.output, row.operation), row.expected);
    }
}

TEST_F(StaticPropertyTest, OutputIsConvertedToThePropertyType) {
    // The conversion to an integer cuts off the fraction, so 2.7 becomes 2 and is not rounded to
    // 3.
    EXPECT_EQ(driven<std::int64_t>(0, Op::set, VariantValue::Float(2.7)).computedValue(), std::optional<std::int64_t>(2));
    // A single float spreads over all components: 2.0 becomes (2, 2, 2).
    auto vector = driven(glm::dvec3(1.0, 2.0, 3.0), Op::set, VariantValue::Float(2.0));
    EXPECT_EQ(vector.result(), glm::dvec3(2.0));
    vector.computeOutputOperation(Op::multiply);
    // The kept vector (2, 2, 2) is multiplied by the base (1, 2, 3) component by component,
    // without another evaluation.
    EXPECT_EQ(vector.result(), glm::dvec3(2.0, 4.0, 6.0));
    EXPECT_EQ(driven(glm::dvec2(1.0), Op::add, VariantValue::Float2({1.0, 2.0})).result(), glm::dvec2(2.0, 3.0));
}

TEST_F(StaticPropertyTest, IntegerCombinationWrapsInsteadOfOverflowing) {
    // Adding 1 to 2^63 - 1 wraps to -2^63. Doubling it gives 2^64 - 2, which is -2 modulo 2^64.
    // Plain signed overflow is undefined in C++, so these results depend on the property combining
    // integers in a wrapping way.
    const auto max = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(driven<std::int64_t>(max, Op::add, VariantValue::Int(1)).result(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(driven<std::int64_t>(max, Op::multiply, VariantValue::Int(2)).result(), -2);
}

// The computed value stays 2.0 throughout: 1 + 2 = 3, then 10 + 2 = 12, then 10 * 2 = 20.
TEST_F(StaticPropertyTest, SettersRecalculateWithoutEvaluating) {
    auto property = driven(1.0, Op::add, VariantValue::Float(2.0));
    EXPECT_EQ(property.result(), 3.0);
    property.baseValue(10.0);
    EXPECT_EQ(property.result(), 12.0);
    property.computeOutputOperation(Op::multiply);
    EXPECT_EQ(property.result(), 20.0);
    // Even a new graph leaves the kept output in place; it takes effect with the next input call.
    property.computeGraph(ComputeGraph());
    EXPECT_EQ(property.result(), 20.0);
    EXPECT_EQ(property.computedValue(), std::optional<double>(2.0));
}

// --- failures ---

TEST_F(StaticPropertyTest, RemovedInputClearsLinkForGood) {
    auto property = driven(1.0, Op::set, VariantValue::Float(4.0));
    // A map without the driving input removes the link from the graph itself, not just the value
    // for this evaluation.
    property.input({});
    EXPECT_EQ(property.result(), 1.0);
    EXPECT_FALSE(property.computedValue().has_value());
    // Empty here means without links or further nodes; the output node may still be present.
    EXPECT_TRUE(property.computeGraph().empty());
    // The input is back, but nothing links to it any more, so the base value 1.0 stays.
    property.input(test::drive(VariantValue::Float(4.0)));
    EXPECT_EQ(property.result(), 1.0);
}

TEST_F(StaticPropertyTest, AnyEvaluationFailureFallsBackToBaseValue) {
    struct Row {
        const char* name;
        ComputeGraph graph;
    };
    // Nodes 1 and 2 remain after the removal, so there are nodes to keep but no node 0 to take the
    // output from.
    ComputeGraph withoutOutput;
    withoutOutput.addNode(test::SumTestNode::typeName);
    withoutOutput.addNode(test::SumTestNode::typeName);
    withoutOutput.addNode(test::SumTestNode::typeName);
    withoutOutput.removeNode(0);
    // The graph itself is sound; its row fails because the loop below drives it with a value of
    // type none.
    ComputeGraph noSignature = test::graphReadingInput();
    const std::vector<Row> rows = {
        {"node error of its own", test::graphWithFailingNode()},
        {"no node 0", withoutOutput},
        {"none reaching the output node", noSignature},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts from a successful evaluation, so each row must also discard the earlier 4.0 and
        // not merely leave a value unset.
        auto property = driven(1.0, Op::set, VariantValue::Float(4.0));
        property.computeGraph(row.graph);
        // The failing node throws std::out_of_range, so the property has to absorb more than the
        // graph's own exception type.
        EXPECT_NO_THROW(property.input(test::drive(VariantValue())));
        EXPECT_EQ(property.result(), 1.0);
        EXPECT_FALSE(property.computedValue().has_value());
    }
}

TEST_F(StaticPropertyTest, RefreshReadsEffectInputValues) {
    StaticProperty<double> property(1.0);
    property.computeGraph(test::graphReadingInput());
    // The property links to the driving input alone, so the entry with id 99 must have no effect.
    std::unordered_map<id_t, EffectInput> inputs{{test::drivingInput, EffectInput("speed", VariantValue::Float(6.0))},
                                                 {99, EffectInput("other", VariantValue::Int(1))}};
    refreshProperty(inputs, property);
    EXPECT_EQ(property.result(), 6.0);
}

// --- JSON ---

TEST_F(StaticPropertyTest, EmptyGraphIsWrittenAsEmptyObjectAndReadBackWithOutputNode) {
    StaticProperty<double> property(1.5);
    Json j = property;
    // A graph holding just the unlinked output node is written as an empty object. The exact text
    // can be compared because ordered_json keeps the order of insertion.
    EXPECT_EQ(j.dump(), R"({"value":1.5,"compute_graph":{},"compute_operation":"set"})");
    auto read = j.get<StaticProperty<double>>();
    EXPECT_EQ(read.baseValue(), 1.5);
    ASSERT_EQ(read.computeGraph().nodes().size(), 1u);
    EXPECT_EQ(read.computeGraph().node(0).type(), "compute_node_output");
}

TEST_F(StaticPropertyTest, JsonRoundTripKeepsGraphAndDropsComputedValue) {
    auto property = driven(glm::dvec4(1.0, 2.0, 3.0, 4.0), Op::multiply, VariantValue::Float(2.0));
    Json j = property;
    EXPECT_EQ(j["value"].dump(), R"({"x":1.0,"y":2.0,"z":3.0,"w":4.0})");
    EXPECT_EQ(j["compute_operation"], "multiply");
    // The property read back has no computed value, so its result is the base value until an input
    // arrives. The 3.0 supplied below then gives (3, 6, 9, 12), which needs both the link and the
    // operation to have survived.
    auto read = j.get<StaticProperty<glm::dvec4>>();
    EXPECT_FALSE(read.computedValue().has_value());
    EXPECT_EQ(read.result(), glm::dvec4(1.0, 2.0, 3.0, 4.0));
    read.input(test::drive(VariantValue::Float(3.0)));
    EXPECT_EQ(read.result(), glm::dvec4(3.0, 6.0, 9.0, 12.0));
}

TEST_F(StaticPropertyTest, ReaderUsesFixedDefaults) {
    // Base, operation and computed value all differ from the defaults, so a field that the reader
    // leaves alone would show up below.
    auto property = driven<std::int64_t>(5, Op::add, VariantValue::Int(1));
    from_json(Json::object(), property);
    EXPECT_EQ(property.baseValue(), 0);
    EXPECT_EQ(property.computeOutputOperation(), Op::set);
    EXPECT_TRUE(property.computeGraph().empty());
    EXPECT_TRUE(property.computeGraph().containsNode(0));
    EXPECT_FALSE(property.computedValue().has_value());

    // The operation name is case sensitive, and a value that is no known name gives set instead of
    // an error.
    for (const char* text : {R"({"compute_operation":"Add"})", R"({"compute_operation":1})",
                             R"({"compute_operation":null})"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Json::parse(text).get<StaticProperty<double>>().computeOutputOperation(), Op::set);
    }
    EXPECT_EQ(Json::parse(R"({"value":2.9})").get<StaticProperty<std::int64_t>>().baseValue(), 2);
    EXPECT_EQ(Json::parse(R"({"value":3})").get<StaticProperty<double>>().baseValue(), 3.0);
    EXPECT_EQ(Json(static_cast<Op>(9)).dump(), R"("set")");
}

TEST_F(StaticPropertyTest, ReaderErrorsLeaveTargetUnchanged) {
    // The base is true because the default for bool is false, so a target reset before the error
    // would be noticed.
    StaticProperty<bool> property(true);
    try {
        from_json(Json(2), property);
        ADD_FAILURE() << "no exception";
    } catch (const nlohmann::ordered_json::type_error& e) {
        EXPECT_EQ(e.id, 306);
        EXPECT_NE(std::string(e.what()).find("cannot use value() with number"), std::string::npos);
    }
    try {
        // A number is not accepted as a bool, so the error comes from reading the value and not
        // from the shape of the document as above.
        from_json(Json::parse(R"({"value":1})"), property);
        ADD_FAILURE() << "no exception";
    } catch (const nlohmann::ordered_json::type_error& e) {
        EXPECT_EQ(e.id, 302);
    }
    EXPECT_EQ(property.baseValue(), true);
}

TEST_F(StaticPropertyTest, KeyedReadWithDefault) {
    StaticProperty<double> fallback(4.0);
    auto document = Json::parse(R"({"speed":{"value":2.0}})");
    // The key is absent, so the fallback property comes back whole; the present key below is
    // converted from its own object instead.
    EXPECT_EQ(document.value("size", fallback).baseValue(), 4.0);
    EXPECT_EQ(document.value("speed", fallback).baseValue(), 2.0);
}

}
}
