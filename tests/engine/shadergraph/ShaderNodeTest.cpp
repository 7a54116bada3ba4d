/*
 * Checks the shader node as a plain value and in its JSON form. The first tests cover
 * construction, from nothing or from a node type, and the independence of copies. The JSON tests
 * then cover single links, a full round trip, and reading into a node that already has content. No
 * graph or rendering is involved.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/common/DeserializationException.h"
#include "engine/shadergraph/ShaderNode.h"

namespace emberlume {
namespace {

using Json = nlohmann::ordered_json;
using Link = ShaderNode::Link;
using Value = VariantParameter::Value;

TEST(ShaderNode, DefaultIsEmpty) {
    ShaderNode node;
    EXPECT_EQ(node.type(), "");
    EXPECT_EQ(node.name(), "");
    EXPECT_TRUE(node.inputs().empty());
    EXPECT_TRUE(node.parameters().empty());
    EXPECT_FALSE(node.parameterNode());
    EXPECT_EQ(node.position(), glm::dvec2(0.0));

    // An unconnected link is marked by invalid ids. Slot 0 says nothing by itself, since it is
    // also a real slot.
    Link link;
    EXPECT_FALSE(link.id.valid());
    EXPECT_FALSE(link.nodeId.valid());
    EXPECT_EQ(link.slot, 0u);
}

TEST(ShaderNode, FromNodeTypeTakesSlotsAndDefaults) {
    ShaderNodeType type;
    type.name = "shader_node_threshold";
    type.inputs = {"shader_slot_value", "shader_slot_edge"};
    type.parameters = {VariantParameter::FloatParameter("shader_param_threshold", 0.25, -1.0, 1.0),
                       VariantParameter::EnumParameter("shader_param_mode", 2, {"a", "b", "c"})};
    ShaderNode node(type);
    EXPECT_EQ(node.type(), "shader_node_threshold");
    // Each input slot of the type becomes one unconnected link, in order, and each parameter
    // contributes only its default value.
    EXPECT_EQ(node.inputs(), std::vector<Link>(2, Link()));
    EXPECT_EQ(node.parameters(), (std::vector<Value>{Value::FloatValue(0.25), Value::EnumValue(2)}));
}

TEST(ShaderNode, CopiesAreDeep) {
    // A curve is used as the parameter so that the copy has to cover a value larger than a plain
    // number.
    ShaderNode node("t", "n", {Link(1, 2, 3)}, {Value::CurveValue(Curve<double>())}, true, {1, 2});
    ShaderNode copy = node;
    copy.inputs()[0].slot = 9;
    copy.parameters()[0] = Value::IntValue(1);
    EXPECT_EQ(node.inputs()[0], Link(1, 2, 3));
    EXPECT_EQ(node.parameters()[0].type(), Value::type_curve);
}

TEST(ShaderNodeJson, LinkForms) {
    // Invalid ids are written as null because 0 is a valid id, as the next line shows.
    EXPECT_EQ(Json(Link()).dump(), R"({"id":null,"node":null,"slot":0})");
    EXPECT_EQ(Json(Link(4, 0, 2)).dump(), R"({"id":4,"node":0,"slot":2})");
    EXPECT_EQ(Json::parse(R"({"id": 4, "node": 0})").get<Link>(), Link(4, 0, 0));
    // A missing slot reads as 0 and a fraction is cut off, so 2.9 becomes 2. A string and a
    // negative number are both refused, but with different exception types.
    EXPECT_EQ(Json::parse(R"({"id": 4, "node": 0, "slot": 2.9})").get<Link>(), Link(4, 0, 2));
    EXPECT_THROW(Json::parse(R"({"id": 4, "node": 0, "slot": "1"})").get<Link>(), nlohmann::json::type_error);
    EXPECT_THROW(Json::parse(R"({"id": 4, "node": 0, "slot": -3})").get<Link>(), DeserializationException);
}

TEST(ShaderNodeJson, RoundTripAndKeyOrder) {
    ShaderNode node("shader_node_color", "Tint", {Link(), Link(3, 1, 0)}, {Value::ColorValue({1, 0, 0, 1})}, true,
                    {-5.5, 8});
    // The ordered JSON type keeps insertion order, so the keys collected below show the order in
    // which the node writes them.
    Json j = node;
    std::vector<std::string> keys;
    for (const auto& [key, value] : j.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"type", "name", "inputs", "parameters", "parameter_node", "position"}));
    EXPECT_EQ(j["parameters"][0]["type"], "color");
    EXPECT_EQ(j.get<ShaderNode>(), node);
}

TEST(ShaderNodeJson, ReadReplacesWholeNode) {
    ShaderNode node("old", "Old name", {Link(1, 1, 1)}, {Value::IntValue(1)}, true, {3, 4});
    // Calls from_json on an existing node, since get would start from a fresh one. Keys absent
    // from the JSON must reset their fields, not keep the old values.
    from_json(Json::parse(R"({"type": "new"})"), node);
    EXPECT_EQ(node, ShaderNode("new", "", {}, {}, false, glm::dvec2(0.0)));

    ShaderNode kept("old", "Old name", {}, {}, true, {3, 4});
    // The link lacks its node, so reading fails after a valid type was given. The old type and
    // name must survive, which rules out assigning fields while parsing.
    EXPECT_THROW(from_json(Json::parse(R"({"type": "new", "inputs": [{"id": 1}]})"), kept), nlohmann::json::exception);
    EXPECT_EQ(kept.type(), "old");
    EXPECT_EQ(kept.name(), "Old name");
}

}
}
