/*
 * Checks how a material instance pairs a material id with parameter values, taken either from a
 * material's exposed shader nodes or from JSON. Writing must give the same text for equal
 * contents, so the pairs are sorted by id although they live in a hash map. Reading applies
 * defaults to absent keys and refuses malformed documents, values that do not fit their kind and
 * too many pairs. The failure tests read into an instance that already holds values and then
 * compare it with a fresh copy, which shows that a failed read changes nothing.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/common/CurveJson.h"
#include "engine/common/DeserializationException.h"
#include "engine/effect/MaterialInstance.h"
#include "engine/effect/MaterialResource.h"
#include "tests/support/ShaderLanguageFixture.h"

namespace emberlume {
namespace {

using Json = nlohmann::ordered_json;
using Value = VariantParameter::Value;

// The sample has deliberately unsorted ids, one of them null, and four different value kinds.
// Tests call this again to get an equal instance for comparison, so it must return the same
// contents on each call.
MaterialInstance customInstance() {
    return MaterialInstance("fire", false,
                            {{3, Value::FloatValue(0.5)},
                             {id_t(), Value::IntValue(7)},
                             {12, Value::ImageResourceValue("images/smoke.png")},
                             {0, Value::ColorValue({1.0, 0.5, 0.25, 1.0})}});
}

// A curve value written as a file would hold it, with `count` points at the given positions.
Json curveValue(const char* kind, std::size_t count, double firstPosition = 0.0) {
    Json points = Json::array();
    for (std::size_t i = 0; i < count; ++i) {
        // Only the first position can be chosen; the rest are i / count and stay below 1. With a
        // count of 3 and a first position of -0.5 the points lie at -0.5, 1/3 and 2/3, still in
        // ascending order.
        double position = i == 0 ? firstPosition : double(i) / double(count);
        // A curve point holds a plain number, while the other kind used here, the gradient, holds
        // an object with three components.
        Json value = std::string(kind) == "curve" ? Json(0.5) : Json({{"x", 1.0}, {"y", 0.0}, {"z", 0.0}});
        points.push_back(Json::array({position, value}));
    }
    return {{"type", kind}, {"value", {{"interpolation", "linear"}, {"points", points}}}};
}

// Building an instance from a material needs the shader node language.
class MaterialInstanceOfMaterial : public test::ShaderLanguageTest {};

// --- Construction ---

TEST(MaterialInstance, DefaultIsAnEmptyBuiltInMaterial) {
    MaterialInstance instance;
    EXPECT_EQ(instance.materialId(), "");
    EXPECT_TRUE(instance.builtInMaterial());
    EXPECT_TRUE(instance.materialParameters().empty());

    // The constructor without values takes the built-in flag as given and leaves the parameters
    // empty.
    MaterialInstance named("builtin_additive", true);
    EXPECT_EQ(named.materialId(), "builtin_additive");
    EXPECT_TRUE(named.builtInMaterial());
    EXPECT_TRUE(named.materialParameters().empty());

    auto custom = customInstance();
    EXPECT_FALSE(custom.builtInMaterial());
    EXPECT_EQ(custom.materialParameters().size(), 4u);
    EXPECT_EQ(custom.materialParameters().at(12).valueResourceId(), "images/smoke.png");
}

TEST_F(MaterialInstanceOfMaterial, TakesTheCurrentValueOfEveryExposedParameter) {
    ShaderGraph graph;
    graph.addNode("shader_node_output");
    id_t red = graph.addNode("shader_node_color");
    id_t blue = graph.addNode("shader_node_color");
    // This node gets a value below but is never marked as a parameter node, so it must be absent
    // from the instance.
    id_t hidden = graph.addNode("shader_node_number");
    id_t sine = graph.addNode("shader_node_sin");
    graph.nodeParameter(red, 0, Value::ColorValue({1.0, 0.0, 0.0, 1.0}));
    graph.nodeParameter(blue, 0, Value::ColorValue({0.0, 0.0, 1.0, 0.5}));
    graph.nodeParameter(hidden, 0, Value::FloatValue(3.0));
    graph.nodeParameterNode(red, true);
    graph.nodeParameterNode(blue, true);
    // A parameter node whose type has no parameters exposes nothing.
    graph.nodeParameterNode(sine, true);
    MaterialResource material("tint", BlendMode::normal, LightingMode::unlit, graph);

    MaterialInstance instance("materials/tint", material);
    EXPECT_EQ(instance.materialId(), "materials/tint");
    EXPECT_FALSE(instance.builtInMaterial());
    // The values are keyed by the id of their node in the graph, so an instance refers to its
    // material's parameters through ids that have to stay the same.
    EXPECT_EQ(instance.materialParameters(),
              (MaterialInstance::ParameterValues{{red, Value::ColorValue({1.0, 0.0, 0.0, 1.0})},
                                                 {blue, Value::ColorValue({0.0, 0.0, 1.0, 0.5})}}));

    // A graph without nodes is valid input and gives no parameters, not an error.
    MaterialResource plain("plain", BlendMode::normal, LightingMode::unlit, ShaderGraph());
    EXPECT_TRUE(MaterialInstance("materials/plain", plain).materialParameters().empty());
}

TEST_F(MaterialInstanceOfMaterial, FailsOnABrokenParameterNode) {
    // Possible in a graph read from a file: an exposed node that holds no value.
    ShaderGraph valueless(ShaderGraph::NodeMap{{1, ShaderNode("shader_node_color", "", {}, {}, true, {})}});
    MaterialResource material("broken", BlendMode::normal, LightingMode::unlit, valueless);
    EXPECT_THROW(MaterialInstance("m", material), std::out_of_range);

    // A node type that the shader language does not know fails with the same exception as a
    // missing value, so callers can handle both cases alike.
    ShaderGraph unknownType(ShaderGraph::NodeMap{{1, ShaderNode("shader_node_teapot", "", {}, {}, true, {})}});
    // The accessor gives a reference to the material's own graph, so the assignment replaces it
    // and the same material can be used again.
    material.shaderGraph() = unknownType;
    EXPECT_THROW(MaterialInstance("m", material), std::out_of_range);
}

// --- Writing ---

TEST(MaterialInstance, WritesThreeKeysWithPairsSortedByIdAndTheNullIdLast) {
    Json j = customInstance();
    std::vector<std::string> keys;
    for (const auto& item : j.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"builtin_material", "material_id", "material_parameters"}));
    EXPECT_EQ(j["builtin_material"], false);
    EXPECT_EQ(j["material_id"], "fire");
    const auto& pairs = j["material_parameters"];
    ASSERT_EQ(pairs.size(), 4u);
    // The pairs went in as 3, null, 12, 0 and must come out as 0, 3, 12, null. The null id has no
    // number to sort by and takes the last place.
    EXPECT_EQ(pairs[0][0], 0);
    EXPECT_EQ(pairs[1][0], 3);
    EXPECT_EQ(pairs[2][0], 12);
    EXPECT_TRUE(pairs[3][0].is_null());
    // Comparing the dumped text also fixes the order of the keys, with the type ahead of the
    // value.
    EXPECT_EQ(pairs[1][1].dump(), R"({"type":"float","value":0.5})");
    EXPECT_EQ(pairs[3][1].dump(), R"({"type":"int","value":7})");
}

TEST(MaterialInstance, SameValuesGiveTheSameTextWhateverTheirInsertionOrder) {
    MaterialInstance::ParameterValues forward;
    MaterialInstance::ParameterValues backward;
    for (unsigned id = 0; id < 200; ++id) {
        forward.emplace(id, Value::FloatValue(id));
        // For id 0 this inserts 199 and for id 199 it inserts 0, so both maps end with the same
        // 200 entries after opposite insertion orders.
        backward.emplace(199 - id, Value::FloatValue(199 - id));
    }
    // Changing the bucket count can change the iteration order of a hash map, which must have no
    // influence on the text.
    backward.rehash(1024);
    EXPECT_EQ(Json(MaterialInstance("m", false, forward)).dump(), Json(MaterialInstance("m", false, backward)).dump());
}

TEST(MaterialInstance, ValuesAndNullIdSurviveARoundTrip) {
    auto read = Json(customInstance()).get<MaterialInstance>();
    EXPECT_EQ(read, customInstance());
    // The null id is an ordinary key in the map, so its value must be found again after it was
    // written as JSON null.
    EXPECT_EQ(read.materialParameters().at(id_t()), Value::IntValue(7));
}

// --- Reading ---

TEST(MaterialInstance, MaterialIdAloneReadsAsABuiltInMaterialWithoutValues) {
    // An absent built-in flag reads as true, and an absent parameter list reads as empty.
    auto instance = Json({{"material_id", "builtin_sprite"}}).get<MaterialInstance>();
    EXPECT_EQ(instance, MaterialInstance("builtin_sprite", true));
}

// Both pairs use id 5, with 1.0 ahead of 2.0. The later one is dropped without an error, so the
// result has one entry holding 1.0.
TEST(MaterialInstance, RepeatedIdKeepsItsFirstValue) {
    Json j = {{"material_id", "m"},
              {"material_parameters",
               {{5, {{"type", "float"}, {"value", 1.0}}}, {5, {{"type", "float"}, {"value", 2.0}}}}}};
    auto instance = j.get<MaterialInstance>();
    EXPECT_EQ(instance.materialParameters(), (MaterialInstance::ParameterValues{{5, Value::FloatValue(1.0)}}));
}

TEST(MaterialInstance, IdsThatAreNoUnsignedNumbersReadAsTheNullId) {
    for (Json id : {Json("five"), Json(-5), Json(2.5), Json(nullptr)}) {
        SCOPED_TRACE(id.dump());
        // The value is given as the number 1 although its type is bool, and it is still read as
        // true.
        Json pair = Json::array({id, {{"type", "bool"}, {"value", 1}}});
        Json j = {{"material_id", "m"}, {"material_parameters", Json::array({pair})}};
        auto instance = j.get<MaterialInstance>();
        EXPECT_EQ(instance.materialParameters(),
                  (MaterialInstance::ParameterValues{{id_t(), Value::BoolValue(true)}}));
    }
}

TEST(MaterialInstance, MalformedDocumentsFailAndLeaveTheInstanceAsItWas) {
    // Each row pairs a document with a part of the expected message, so a read that fails for some
    // other reason does not pass.
    struct Row {
        const char* name;
        Json document;
        std::string message;
    };
    // Used as the valid first pair of the last row. That read fails only at the second pair, when
    // one value has already been parsed, and so catches a reader that fills the target as it goes.
    Json goodValue = {{"type", "float"}, {"value", 1.0}};
    const std::vector<Row> rows = {
        {"not an object", Json::array(), "cannot use value() with array"},
        {"no material id", {{"builtin_material", false}}, "material_id"},
        {"material id not a string", {{"material_id", 4}}, "type must be string"},
        {"flag not a boolean", {{"material_id", "m"}, {"builtin_material", 1}}, "type must be boolean"},
        {"parameters not an array",
         {{"material_id", "m"}, {"material_parameters", Json::object()}},
         "type must be array, but is object"},
        {"pair not an array", {{"material_id", "m"}, {"material_parameters", {7}}}, "type must be array, but is number"},
        {"pair too short", {{"material_id", "m"}, {"material_parameters", {Json::array({1})}}}, "out of range"},
        {"value without type", {{"material_id", "m"}, {"material_parameters", {{1, {{"value", 1}}}}}}, "type"},
        {"bad pair after a good one",
         {{"material_id", "m"}, {"material_parameters", {{1, goodValue}, {2, {{"type", "resource_image"}, {"value", 3}}}}}},
         "type must be string"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh instance per row keeps one row's failure from spoiling the next.
        auto instance = customInstance();
        try {
            from_json(row.document, instance);
            ADD_FAILURE() << "read succeeded";
        } catch (const Json::exception& error) {
            // Only a part is searched for because the JSON library puts its own prefix and error
            // number ahead of the description.
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
        }
        EXPECT_EQ(instance, customInstance());
    }
}

// Values the instance could not hold as the file gives them are refused, not cut short.
TEST(MaterialInstance, ParameterValuesAreCheckedAgainstTheirKinds) {
    struct Row {
        const char* name;
        Json value;
        bool accepted;
        std::string message;
    };
    // The rows sit on both sides of each limit: options 0 and -1, and curves of 64 and 65 points.
    // The curve starting at -0.5 is refused although it is short, and its message counts 0 usable
    // points out of 3.
    const std::vector<Row> rows = {
        {"enum option 0", {{"type", "enum"}, {"value", 0}}, true, ""},
        {"enum option 3", {{"type", "enum"}, {"value", 3}}, true, ""},
        {"negative enum option", {{"type", "enum"}, {"value", -1}}, false, "enum option -1"},
        {"curve of 64 points", curveValue("curve", 64), true, ""},
        {"curve of 65 points", curveValue("curve", 65), false, "curve of 65 points of which only 64"},
        {"curve starting at a negative position", curveValue("curve", 3, -0.5), false,
         "curve of 3 points of which only 0"},
        {"gradient of 64 points", curveValue("gradient", 64), true, ""},
        {"gradient of 100 points", curveValue("gradient", 100), false, "curve of 100 points of which only 64"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Json document = {{"material_id", "m"}, {"material_parameters", {{9, row.value}}}};
        auto instance = customInstance();
        if (row.accepted) {
            from_json(document, instance);
            // An accepted value must equal the one read directly from the same JSON, so the checks
            // do not alter what they let through.
            EXPECT_EQ(instance.materialParameters().at(9), row.value.get<Value>());
            continue;
        }
        try {
            // These refusals use the engine's own exception type instead of the JSON library's. An
            // exception of another type would leave this block and fail the test.
            from_json(document, instance);
            ADD_FAILURE() << "read succeeded";
        } catch (const DeserializationException& error) {
            std::string message = error.what();
            // The message has to name the id of the offending parameter, which is 9 in each
            // document of this test.
            EXPECT_NE(message.find("Material parameter 9"), std::string::npos) << message;
            EXPECT_NE(message.find(row.message), std::string::npos) << message;
        }
        EXPECT_EQ(instance, customInstance());
    }
}

TEST(MaterialInstance, ParameterCountIsBounded) {
    Json pairs = Json::array();
    // Fills the list exactly to the limit with ids 0 to 4095, which must still be accepted.
    for (unsigned id = 0; id < MaterialInstance::maxParameterCount; ++id) {
        pairs.push_back(Json::array({id, {{"type", "int"}, {"value", 1}}}));
    }
    Json document = {{"material_id", "m"}, {"material_parameters", pairs}};
    EXPECT_EQ(document.get<MaterialInstance>().materialParameters().size(), MaterialInstance::maxParameterCount);

    // Id 5000 does not occur among 0 to 4095, so this pair adds a new entry instead of repeating
    // an old one and brings the count to 4097.
    document["material_parameters"].push_back(Json::array({5000, {{"type", "int"}, {"value", 1}}}));
    auto instance = customInstance();
    try {
        from_json(document, instance);
        ADD_FAILURE() << "read succeeded";
    } catch (const DeserializationException& error) {
        EXPECT_NE(std::string(error.what()).find("4097 parameter values, more than the limit of 4096"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(instance, customInstance());
}

}
}
