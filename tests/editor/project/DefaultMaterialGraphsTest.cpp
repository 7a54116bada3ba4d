/*
 * Builds the two default material graphs, one that samples an image and one that is plain white,
 * and compares them node by node and link by link with small tables. The last test turns both into
 * GLSL and compiles the result, which a comparison of structure alone would not cover.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/project/DefaultMaterialGraphs.h"
#include "tests/engine/shadergraph/GlslValidator.h"
#include "tests/support/ShaderLanguageFixture.h"

namespace lumeditor::assets {
namespace {

using emberlume::id_t;
using emberlume::ShaderGraph;
using emberlume::ShaderNode;

struct ExpectedNode {
    unsigned id;
    std::string type;
    glm::dvec2 position;
};

// {target node, input slot, link id, source node, source slot}
struct ExpectedLink {
    unsigned target;
    unsigned slot;
    unsigned linkId;
    unsigned source;
    unsigned sourceSlot;
};

// Ids count from 0 without gaps, so the next free node and link ids must equal the numbers of
// nodes and links. Together with the counts this also catches nodes or links that the tables do
// not list.
void expectGraph(const ShaderGraph& graph, const std::vector<ExpectedNode>& nodes,
                 const std::vector<ExpectedLink>& links) {
    EXPECT_EQ(graph.nodes().size(), nodes.size());
    EXPECT_EQ(graph.nextNodeId().value(), nodes.size());
    EXPECT_EQ(graph.nextLinkId().value(), links.size());
    for (const auto& expected : nodes) {
        SCOPED_TRACE(expected.type);
        ASSERT_TRUE(graph.containsNode(id_t(expected.id)));
        const auto& node = graph.node(id_t(expected.id));
        EXPECT_EQ(node.type(), expected.type);
        EXPECT_EQ(node.position(), expected.position);
    }
    // A link is stored at the input it feeds, and an unconnected input holds an invalid link id,
    // so the valid ones are counted over the whole graph.
    std::size_t linkedInputs = 0;
    for (const auto& [id, node] : graph.nodes()) {
        for (const auto& link : node.inputs()) {
            linkedInputs += link.id.valid() ? 1 : 0;
        }
    }
    EXPECT_EQ(linkedInputs, links.size());
    for (const auto& expected : links) {
        SCOPED_TRACE("link " + std::to_string(expected.linkId));
        const auto& inputs = graph.node(id_t(expected.target)).inputs();
        // Guards the indexing on the next line.
        ASSERT_LT(expected.slot, inputs.size());
        EXPECT_EQ(inputs[expected.slot], ShaderNode::Link(id_t(expected.linkId), id_t(expected.source), expected.sourceSlot));
    }
}

class DefaultMaterialGraphsTest : public emberlume::test::ShaderLanguageTest {};

TEST_F(DefaultMaterialGraphsTest, TextureGraphSamplesTheImageAndMultipliesByTheVertexColour) {
    for (std::string resourceId : {"basic_01.png1234", ""}) {
        SCOPED_TRACE("resource id \"" + resourceId + "\"");
        ShaderGraph graph = buildTextureShaderGraph(resourceId);
        // The shape must be the same for each resource id. As an example of a link row, {4, 1, 2,
        // 2, 0} says that input 1 of node 4, the blend, is fed through link 2 by output 0 of node
        // 2, the vertex colour.
        expectGraph(graph,
                    {{0, "shader_node_output", {700, 0}},
                     {1, "shader_node_vertex_texturecoord", {0, 0}},
                     {2, "shader_node_vertex_color", {0, 200}},
                     {3, "shader_node_texture_image", {250, 0}},
                     {4, "shader_node_blend", {400, 200}}},
                    {{3, 0, 0, 1, 0}, {4, 0, 1, 3, 0}, {4, 1, 2, 2, 0}, {0, 0, 3, 4, 0}});
        const auto& texture = graph.node(id_t(3));
        ASSERT_EQ(texture.parameters().size(), 1u);
        EXPECT_EQ(texture.parameters()[0].type(), emberlume::VariantParameter::Value::type_resource_image);
        EXPECT_EQ(texture.parameters()[0].valueResourceId(), resourceId);
        EXPECT_EQ(graph.node(id_t(4)).parameters().at(0).valueEnum(), 0);
    }
}

TEST_F(DefaultMaterialGraphsTest, EmptyGraphFeedsOpaqueWhiteToTheOutput) {
    ShaderGraph graph = buildEmptyShaderGraph();
    expectGraph(graph, {{0, "shader_node_output", {300, 0}}, {1, "shader_node_color", {0, 0}}}, {{0, 0, 0, 1, 0}});
    EXPECT_EQ(graph.node(id_t(1)).parameters().at(0).valueColor(), glm::dvec4(1.0, 1.0, 1.0, 1.0));
}

TEST_F(DefaultMaterialGraphsTest, BothGraphsBuildIntoGlslThatCompiles) {
    struct Case {
        std::string name;
        ShaderGraph graph;
        std::size_t textures;
    };
    const Case cases[] = {
        {"texture graph", buildTextureShaderGraph("spark.png42"), 1},
        {"empty graph", buildEmptyShaderGraph(), 0},
    };
    // The build gives only parameter code and main code, so they are wrapped into a whole fragment
    // shader before compiling. A failure prints the compiler log with the generated code.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ShaderGraph::BuildResult result;
        row.graph.build(result, id_t(0));
        EXPECT_EQ(result.textureResourceIds.size(), row.textures);
        auto check = emberlume::test::compileFragmentShader(
            emberlume::test::materialFragmentShader(result.parameterCode, result.mainCode));
        EXPECT_TRUE(check.compiled) << check.log << "\n--- generated code ---\n" << result.mainCode;
    }
}

}
}
