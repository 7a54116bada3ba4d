/*
 * Exercises the node base class: constructor checks, slot and parameter lookup, cloning, and the
 * JSON forms of nodes, links, signatures and type lists. Tests of node state use the echo node,
 * which has two inputs and two parameters, a float defaulting to 1.5 and an int defaulting to 3.
 * Where the description itself matters, a local subclass hands arbitrary slots, signatures and
 * defaults to the base constructor. The value 0xFFFFFFFF means "no index" throughout, both for a
 * failed lookup and for the slot of an unset link.
 */
#include "engine/computegraph/ComputeNode.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/computegraph/TestNodes.h"
#include "engine/common/DeserializationException.h"

namespace emberlume {
namespace {

using Json = nlohmann::ordered_json;
using Type = VariantValue::Type;

// A node whose description the test chooses, to reach the constructor's checks.
class DescribedNode : public ComputeNode {
public:
    using ComputeNode::ComputeNode;
    // Both overrides are stubs that merely make the class concrete. cloneImpl returns null, so
    // this class is of no use for testing clone.
    std::vector<VariantValue> evaluate(const std::vector<VariantValue>&) const override { return {}; }
    std::unique_ptr<ComputeNode> cloneImpl() const override { return nullptr; }
};

// --- construction ---

TEST(ComputeNodeTest, ConstructorChecksDescriptionAgainstSlotCounts) {
    // A null error means that construction must succeed. The defaults field is the number of
    // default input values to pass, each of them Int(0).
    struct Row {
        const char* name;
        std::vector<std::string> inputs;
        std::vector<std::string> outputs;
        std::vector<ComputeNode::Signature> signatures;
        std::size_t defaults;
        const char* error;
    };
    // The second row is wrong in two ways: its first signature lacks an output type and its second
    // lacks an input type. The output message is expected, so a check that went through the input
    // counts of all signatures first would fail here. The last two rows show that zero inputs with
    // an empty input type list, and no signatures at all, are both valid.
    const std::vector<Row> rows = {
        {"one default fewer than slots", {"a", "b"}, {"r"}, {}, 1,
         "Number of default input values does not match number of input slots"},
        {"wrong output count before wrong input count", {"a"}, {"r"},
         {{{Type::type_int}, {}}, {{}, {Type::type_int}}}, 1,
         "Number of output types of a signature does not match number of output slots"},
        {"wrong input count", {"a"}, {"r"}, {{{}, {Type::type_int}}}, 1,
         "Number of input types of a signature does not match number of input slots"},
        {"no inputs and an empty signature", {}, {"r"}, {{{}, {Type::type_float}}}, 0, nullptr},
        {"no signatures at all", {"a"}, {}, {}, 1, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Wrapping construction in a lambda lets the no-throw check and the try block below run
        // the same call.
        auto make = [&] {
            DescribedNode node("compute_node_x", "compute_category_util", row.inputs, row.outputs, row.signatures,
                               std::vector<VariantValue>(row.defaults, VariantValue::Int(0)), {});
        };
        if (!row.error) {
            EXPECT_NO_THROW(make());
            continue;
        }
        try {
            make();
            ADD_FAILURE() << "no exception";
        } catch (const ComputeNode::InputException& e) {
            EXPECT_STREQ(e.what(), row.error);
            // A faulty description concerns no particular input, so the exception carries the "no
            // index" value.
            EXPECT_EQ(e.index(), 0xFFFFFFFFu);
        }
    }
}

TEST(ComputeNodeTest, FreshNodeHasUnsetLinksAndDefaultParameterValues) {
    test::EchoTestNode node;
    EXPECT_EQ(node.name(), "");
    EXPECT_EQ(node.position(), glm::dvec2(0.0, 0.0));
    ASSERT_EQ(node.inputLinks().size(), 2u);
    for (const auto& link : node.inputLinks()) {
        // Both ids of an unset link are invalid, and its slot is the largest 32-bit value because
        // 0 would be a real slot.
        EXPECT_FALSE(link.id.valid());
        EXPECT_FALSE(link.node.valid());
        EXPECT_EQ(link.slot, 0xFFFFFFFFu);
    }
    ASSERT_EQ(node.parameterValues().size(), 2u);
    EXPECT_EQ(node.parameterValue(0).valueFloat(), 1.5);
    EXPECT_EQ(node.parameterValue(1).valueInt(), 3);
    // Index 2 is one past the end. Access is bounds checked, so it throws instead of reading
    // outside the list.
    EXPECT_THROW(static_cast<void>(node.parameterValue(2)), std::out_of_range);
}

// --- lookups ---

TEST(ComputeNodeTest, LookupsReturnFirstExactMatchOrNoIndex) {
    // One slot name and the parameter name appear twice, so a search that kept the last match
    // would return 2 and 1 where 0 is expected. Three default values are passed because the
    // constructor demands one for each input slot.
    DescribedNode node("compute_node_x", "compute_category_util", {"compute_slot_a", "compute_slot_b", "compute_slot_a"},
                       {"compute_slot_result"}, {}, std::vector<VariantValue>(3),
                       {VariantParameter::IntParameter("compute_param_n", 1, 0, 2),
                        VariantParameter::IntParameter("compute_param_n", 2, 0, 2)});
    EXPECT_EQ(node.findInputSlot("compute_slot_a"), 0u);
    EXPECT_EQ(node.findInputSlot("compute_slot_b"), 1u);
    EXPECT_EQ(node.findInputSlot("COMPUTE_SLOT_A"), 0xFFFFFFFFu);
    EXPECT_EQ(node.findOutputSlot("compute_slot_result"), 0u);
    // Inputs and outputs are searched separately: the name of an input isn't found among the
    // outputs.
    EXPECT_EQ(node.findOutputSlot("compute_slot_a"), 0xFFFFFFFFu);
    EXPECT_EQ(node.findParameter("compute_param_n"), 0u);
    EXPECT_EQ(node.findParameter("compute_param_m"), 0xFFFFFFFFu);
    DescribedNode bare("compute_node_x", "compute_category_util", {}, {}, {}, {}, {});
    // With no slots or parameters at all, even an empty name finds nothing.
    EXPECT_EQ(bare.findInputSlot(""), 0xFFFFFFFFu);
    EXPECT_EQ(bare.findParameter(""), 0xFFFFFFFFu);
}

TEST(ComputeNodeTest, MoveReplacesPosition) {
    test::SumTestNode node;
    // Two moves tell an absolute position from an offset: adding them up would give (13, 2), not
    // (3, 4).
    node.move({10.0, -2.0});
    node.move({3.0, 4.0});
    EXPECT_EQ(node.position(), glm::dvec2(3.0, 4.0));
}

// --- copying ---

TEST(ComputeNodeTest, CloneCopiesNodeStateOntoFreshNodeOfSameType) {
    test::EchoTestNode node;
    node.name("echo");
    node.inputLinks()[0] = ComputeNode::Link(4, 2, 1);
    // This link has an id and a slot but no source node. Cloning must keep such a half-set link as
    // it is.
    node.inputLinks()[1] = ComputeNode::Link(5, id_t(), 7);
    node.parameterValues()[0] = VariantParameter::Value::FloatValue(9.25);
    node.move({3.0, 4.0});

    auto copy = node.clone();
    // The cast proves that the copy has the derived type, not just the base class's state.
    ASSERT_NE(dynamic_cast<test::EchoTestNode*>(copy.get()), nullptr);
    EXPECT_EQ(copy->type(), node.type());
    EXPECT_EQ(copy->name(), "echo");
    EXPECT_EQ(copy->inputLinks(), node.inputLinks());
    EXPECT_EQ(copy->parameterValues(), node.parameterValues());
    EXPECT_EQ(copy->position(), glm::dvec2(3.0, 4.0));

    // Changing the copy must leave the source alone, so the two may not share their link or value
    // lists.
    copy->parameterValues()[0] = VariantParameter::Value::FloatValue(0.0);
    copy->inputLinks()[0] = ComputeNode::Link();
    EXPECT_EQ(node.parameterValue(0).valueFloat(), 9.25);
    EXPECT_EQ(node.inputLinks()[0].id, id_t(4));

    // cloneImpl gives just a fresh node of the same type, with an empty name, the default 1.5 and
    // unset links. Carrying the state across is the work of clone, so a subclass needn't do it in
    // cloneImpl.
    auto fresh = node.cloneImpl();
    EXPECT_EQ(fresh->name(), "");
    EXPECT_EQ(fresh->parameterValue(0).valueFloat(), 1.5);
    EXPECT_FALSE(fresh->inputLinks()[0].id.valid());
}

// --- JSON of links, signatures and type lists ---

TEST(ComputeNodeTest, LinkJsonForms) {
    // Invalid ids are written as null, but an unset slot is written as a plain number, 4294967295,
    // which is 0xFFFFFFFF.
    EXPECT_EQ(Json(ComputeNode::Link()).dump(), R"({"id":null,"node":null,"slot":4294967295})");
    EXPECT_EQ(Json(ComputeNode::Link(12, id_t(), 7)).dump(), R"({"id":12,"node":null,"slot":7})");
    EXPECT_EQ(Json(ComputeNode::Link(3, 2, 1)).dump(), R"({"id":3,"node":2,"slot":1})");

    // Missing keys leave their fields unset, so an empty object reads the same as an unset link
    // written in full.
    EXPECT_EQ(Json::parse("{}").get<ComputeNode::Link>(), ComputeNode::Link());
    EXPECT_EQ(Json::parse(R"({"id":null,"node":null,"slot":4294967295})").get<ComputeNode::Link>(),
              ComputeNode::Link());
    EXPECT_EQ(Json::parse(R"({"id":3,"node":2,"slot":1})").get<ComputeNode::Link>(), ComputeNode::Link(3, 2, 1));
}

TEST(ComputeNodeTest, LinkReaderRefusesBadValues) {
    // A bare number in place of the object fails inside the JSON library's value() call, so the
    // error is the library's type_error and not a DeserializationException.
    try {
        static_cast<void>(Json(5).get<ComputeNode::Link>());
        ADD_FAILURE() << "no exception";
    } catch (const nlohmann::ordered_json::type_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot use value() with number"), std::string::npos);
    }
    // A slot has to fit in 32 unsigned bits; 4294967296 is one too many. Unchecked, a -1 could
    // wrap round to 0xFFFFFFFF and pass for an unset slot.
    for (const char* text : {R"({"slot":-1})", R"({"slot":4294967296})", R"({"slot":1e30})", R"({"slot":-2.5})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(static_cast<void>(Json::parse(text).get<ComputeNode::Link>()), DeserializationException);
    }
    // A fraction within range is accepted and truncated, so 2.75 becomes slot 2.
    EXPECT_EQ(Json::parse(R"({"slot":2.75})").get<ComputeNode::Link>().slot, 2u);
    EXPECT_THROW(static_cast<void>(Json::parse(R"({"slot":"1"})").get<ComputeNode::Link>()),
                 nlohmann::ordered_json::type_error);
}

TEST(ComputeNodeTest, SignatureJsonRoundTrip) {
    // The none type has no name in JSON: it is written as null and read back from null.
    ComputeNode::Signature signature{{Type::type_none, Type::type_float2}, {Type::type_bool}};
    Json j = signature;
    EXPECT_EQ(j.dump(), R"({"input_types":[null,"float2"],"output_types":["bool"]})");
    EXPECT_EQ(j.get<ComputeNode::Signature>(), signature);
    EXPECT_EQ(Json::parse("{}").get<ComputeNode::Signature>(), ComputeNode::Signature());
}

TEST(ComputeNodeTest, TypeListReadsUnknownNamesAsNone) {
    // The unknown name "double" turns into none in its own place and isn't dropped, so the entries
    // after it keep their positions.
    auto types = readVariantTypeList(Json::parse(R"(["float", "double", null, "int", "float4", "bool", "float3"])"));
    EXPECT_EQ(types, (std::vector<Type>{Type::type_float, Type::type_none, Type::type_none, Type::type_int,
                                        Type::type_float4, Type::type_bool, Type::type_float3}));
    try {
        readVariantTypeList(Json::object());
        ADD_FAILURE() << "no exception";
    } catch (const nlohmann::ordered_json::type_error& e) {
        EXPECT_NE(std::string(e.what()).find("type must be array, but is object"), std::string::npos);
    }
}

// --- JSON of nodes ---

TEST(ComputeNodeTest, NodeJsonWritesStateInKeyOrder) {
    test::EchoTestNode node;
    node.name("n");
    node.inputLinks()[1] = ComputeNode::Link(2, 5, 0);
    node.move({1.0, 2.0});
    Json j = static_cast<const ComputeNode&>(node);
    // The items come in insertion order because Json is ordered_json; the library's default json
    // type would sort the keys and hide the order in which they were written.
    std::vector<std::string> keys;
    for (const auto& [key, value] : j.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "name", "inputs", "parameter_values", "position"}));
    EXPECT_EQ(j["type"], "compute_node_test_echo");
    EXPECT_EQ(j["inputs"].size(), 2u);
    EXPECT_EQ(j["parameter_values"].size(), 2u);

    test::EchoTestNode read;
    // Reading fills a node that already exists, so the result is compared with the source field by
    // field.
    from_json(j, read);
    EXPECT_EQ(read.name(), "n");
    EXPECT_EQ(read.inputLinks(), node.inputLinks());
    EXPECT_EQ(read.parameterValues(), node.parameterValues());
    EXPECT_EQ(read.position(), glm::dvec2(1.0, 2.0));
}

TEST(ComputeNodeTest, NodeReaderNormalisesListsToTheType) {
    const auto storedValue = Json(VariantParameter::Value::FloatValue(7.0));
    const auto storedLink = Json(ComputeNode::Link(1, 2, 0));
    // keptLinks is how many leading links must come from the document, and keptValue tells whether
    // the first parameter value must.
    struct Row {
        const char* name;
        Json document;
        std::size_t keptLinks;
        bool keptValue;
    };
    // The echo node has two inputs and two parameters. Short lists must therefore be filled up to
    // two entries, and the long ones, with four links and three values, cut down to two.
    const std::vector<Row> rows = {
        {"lists missing", Json::object(), 0, false},
        {"lists empty", Json{{"inputs", Json::array()}, {"parameter_values", Json::array()}}, 0, false},
        {"lists short", Json{{"inputs", Json::array({storedLink})}, {"parameter_values", Json::array({storedValue})}},
         1, true},
        {"lists long",
         Json{{"inputs", Json::array({storedLink, storedLink, storedLink, storedLink})},
              {"parameter_values", Json::array({storedValue, storedValue, storedValue})}},
         2, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::EchoTestNode node;
        // The 9 differs from the default 3, so a reader that kept a node's old value where the
        // document has none would be caught below.
        node.parameterValues()[1] = VariantParameter::Value::IntValue(9);
        from_json(row.document, node);
        ASSERT_EQ(node.inputLinks().size(), 2u);
        ASSERT_EQ(node.parameterValues().size(), 2u);
        for (std::size_t slot = 0; slot < 2; ++slot) {
            EXPECT_EQ(node.inputLinks()[slot], slot < row.keptLinks ? ComputeNode::Link(1, 2, 0) : ComputeNode::Link());
        }
        EXPECT_EQ(node.parameterValue(0).valueFloat(), row.keptValue ? 7.0 : 1.5);
        if (row.document.contains("parameter_values") && row.document["parameter_values"].size() >= 2) {
            // This parameter defaults to an int, yet the stored float reads back as 7.0: the
            // reader fits the length of the list, not the type of each value, to the node.
            EXPECT_EQ(node.parameterValue(1).valueFloat(), 7.0);
        } else {
            EXPECT_EQ(node.parameterValue(1).valueInt(), 3);
        }
    }
}

}
}
