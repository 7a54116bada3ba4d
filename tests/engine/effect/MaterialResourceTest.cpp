/*
 * Checks a material's name, blend mode, lighting mode and shader graph in memory and through JSON.
 * The tests share a small two-node graph, which they compare after sorting its nodes by id
 * wherever a graph has been read back from text. Two fallbacks are kept apart: an absent key gives
 * the member's default, while a value that is present but not recognised gives the first name of
 * its enumeration. Failed reads must leave the earlier material whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/effect/MaterialResource.h"
#include "tests/support/ShaderLanguageFixture.h"

namespace emberlume {
namespace {

using Json = nlohmann::ordered_json;
using Value = VariantParameter::Value;

// The graph's JSON with its node pairs in id order: the graph writes them in the order of
// its hash map, which differs between a graph and one read back from its text.
Json graphByNodeId(const ShaderGraph& graph) {
    // Each entry of the node list is an array with the id first, so sorting by element 0 gives an
    // order that no longer depends on the hash map. Only the copy in JSON is sorted; the graph
    // stays as it is.
    Json j = graph;
    auto& pairs = j["nodes"];
    std::sort(pairs.begin(), pairs.end(),
              [](const Json& a, const Json& b) { return a[0].get<unsigned>() < b[0].get<unsigned>(); });
    return j;
}

class MaterialResourceTest : public test::ShaderLanguageTest {
protected:
    // An output node fed by a colour parameter node.
    static ShaderGraph tintGraph() {
        ShaderGraph graph;
        // The output node has to be added first: it then takes id 0 and the colour node id 1.
        // Other tests rely on these numbers, for example when they remove node 1.
        graph.addNode("shader_node_output");
        id_t color = graph.addNode("shader_node_color");
        graph.nodeParameter(color, 0, Value::ColorValue({0.25, 0.5, 0.75, 1.0}));
        graph.nodeParameterNode(color, true);
        graph.linkNodes(color, 0, 0, 0);
        return graph;
    }
};

// --- Construction and writing ---

TEST_F(MaterialResourceTest, DefaultIsAnUnknownNormalUnlitMaterialWithoutNodes) {
    MaterialResource material;
    EXPECT_EQ(material.name(), "unknown");
    EXPECT_EQ(material.blendMode(), BlendMode::normal);
    EXPECT_EQ(material.lightingMode(), LightingMode::unlit);
    EXPECT_TRUE(material.shaderGraph().nodes().empty());
}

TEST_F(MaterialResourceTest, WritesFourKeysInOrder) {
    MaterialResource material("Glow", BlendMode::additive, LightingMode::lit, tintGraph());
    Json j = material;
    std::vector<std::string> keys;
    for (const auto& item : j.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "blend_mode", "lighting_mode", "shader_graph"}));
    EXPECT_EQ(j["name"], "Glow");
    EXPECT_EQ(j["blend_mode"], "additive");
    EXPECT_EQ(j["lighting_mode"], "lit");
    // Neither graph was read back from text, so they are compared here without sorting.
    EXPECT_EQ(j["shader_graph"], Json(tintGraph()));
}

TEST_F(MaterialResourceTest, ValuesOutsideTheEnumerationsWriteTheFirstName) {
    MaterialResource material;
    // 4 and -1 belong to no enumerator. Writing does not throw but uses the first names, and for
    // the blend mode that is off, not the default normal.
    material.blendMode(static_cast<BlendMode>(4));
    material.lightingMode(static_cast<LightingMode>(-1));
    Json j = material;
    EXPECT_EQ(j["blend_mode"], "off");
    EXPECT_EQ(j["lighting_mode"], "unlit");
}

TEST_F(MaterialResourceTest, EveryEnumeratorSurvivesARoundTrip) {
    // The loops cover the eight combinations of four blend modes and two lighting modes, so a
    // mix-up between the two settings shows as well.
    for (auto blend : {BlendMode::off, BlendMode::normal, BlendMode::additive, BlendMode::subtractive}) {
        for (auto lighting : {LightingMode::unlit, LightingMode::lit}) {
            MaterialResource material("m", blend, lighting, tintGraph());
            auto read = Json(material).get<MaterialResource>();
            EXPECT_EQ(read.name(), "m");
            EXPECT_EQ(read.blendMode(), blend);
            EXPECT_EQ(read.lightingMode(), lighting);
            EXPECT_EQ(graphByNodeId(read.shaderGraph()), graphByNodeId(tintGraph()));
        }
    }
}

TEST_F(MaterialResourceTest, CopiesOwnTheirGraph) {
    MaterialResource original("a", BlendMode::normal, LightingMode::unlit, tintGraph());
    MaterialResource copy = original;
    // Removes the colour node from the copy alone. Were the graph shared, it would vanish from the
    // original too.
    copy.shaderGraph().removeNode(1);
    EXPECT_TRUE(original.shaderGraph().containsNode(1));
    EXPECT_FALSE(copy.shaderGraph().containsNode(1));
}

// --- Reading ---

TEST_F(MaterialResourceTest, EnumerationNamesMatchExactly) {
    struct Row {
        const char* name;
        Json document;
        BlendMode blend;
        LightingMode lighting;
    };
    // The first row and the last ones differ on purpose: an absent blend mode reads as normal, but
    // a wrong case, a number or null reads as off. The number 2 is not converted to an enumerator.
    const std::vector<Row> rows = {
        {"missing keys keep the defaults", Json::object(), BlendMode::normal, LightingMode::unlit},
        {"exact names", {{"blend_mode", "subtractive"}, {"lighting_mode", "lit"}}, BlendMode::subtractive,
         LightingMode::lit},
        {"other case", {{"blend_mode", "Additive"}, {"lighting_mode", "LIT"}}, BlendMode::off, LightingMode::unlit},
        {"numbers", {{"blend_mode", 2}, {"lighting_mode", 1}}, BlendMode::off, LightingMode::unlit},
        {"null", {{"blend_mode", nullptr}}, BlendMode::off, LightingMode::unlit},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto material = row.document.get<MaterialResource>();
        EXPECT_EQ(material.blendMode(), row.blend);
        EXPECT_EQ(material.lightingMode(), row.lighting);
    }
    // Readers of older layouts take a blend mode by keyed read with a default.
    EXPECT_EQ(Json::object().value("blend", BlendMode::additive), BlendMode::additive);
    // The default applies only when the key is absent; here the key exists, so its name wins over
    // additive.
    EXPECT_EQ(Json({{"blend", "normal"}}).value("blend", BlendMode::additive), BlendMode::normal);
}

TEST_F(MaterialResourceTest, ReadingReplacesEveryMember) {
    MaterialResource material("old", BlendMode::additive, LightingMode::lit, tintGraph());
    // An empty document resets the members to their defaults and does not merge with what the
    // material held, so a reused material carries nothing over.
    from_json(Json::object(), material);
    EXPECT_EQ(material.name(), "unknown");
    EXPECT_EQ(material.blendMode(), BlendMode::normal);
    EXPECT_EQ(material.lightingMode(), LightingMode::unlit);
    EXPECT_TRUE(material.shaderGraph().nodes().empty());
}

// Neither graph has nodes, yet they differ in the id that the next added node would get. A missing
// graph behaves like a newly built one, whereas a list that is read, even an empty one, sets that
// counter differently.
TEST_F(MaterialResourceTest, MissingGraphIsNotTheGraphOfAnEmptyNodeList) {
    auto missing = Json::object().get<MaterialResource>();
    auto empty = Json({{"shader_graph", {{"nodes", Json::array()}}}}).get<MaterialResource>();
    EXPECT_EQ(missing.shaderGraph().nextNodeId(), ShaderGraph().nextNodeId());
    EXPECT_TRUE(empty.shaderGraph().nodes().empty());
    EXPECT_NE(missing.shaderGraph().nextNodeId(), empty.shaderGraph().nextNodeId());
}

TEST_F(MaterialResourceTest, FailedReadsLeaveTheMaterialAsItWas) {
    struct Row {
        const char* name;
        Json document;
    };
    // In the third row the name is valid and only the graph fails, so a reader that stored members
    // one at a time would already have changed the name to new.
    const std::vector<Row> rows = {
        {"not an object", Json::array({1, 2})},
        {"name not a string", {{"name", 3}}},
        {"graph without nodes", {{"name", "new"}, {"shader_graph", Json::object()}}},
        {"graph node without type", {{"shader_graph", {{"nodes", {{0, Json::object()}}}}}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The three plain members differ from their defaults, so the checks notice a reset to
        // defaults as well as a partly applied document.
        MaterialResource material("old", BlendMode::subtractive, LightingMode::lit, tintGraph());
        // The rows fail at different depths of the document, so the exception type is left open
        // here and is checked below for the array case only.
        EXPECT_ANY_THROW(from_json(row.document, material));
        EXPECT_EQ(material.name(), "old");
        EXPECT_EQ(material.blendMode(), BlendMode::subtractive);
        EXPECT_EQ(material.lightingMode(), LightingMode::lit);
        EXPECT_EQ(graphByNodeId(material.shaderGraph()), graphByNodeId(tintGraph()));
    }
    MaterialResource material;
    try {
        from_json(Json::array(), material);
        ADD_FAILURE() << "read succeeded";
    } catch (const Json::type_error& error) {
        EXPECT_NE(std::string(error.what()).find("cannot use value() with array"), std::string::npos);
    }
}

}
}
