#include "editor/project/DefaultMaterialGraphs.h"

#include "engine/common/VariantParameter.h"

namespace lumeditor::assets {

using emberlume::id_t;

// Node ids follow the order of adding, which is why the nodes are added one by one here:
// the ids are what stored materials and the material editor refer to.
emberlume::ShaderGraph buildTextureShaderGraph(const std::string& imageResourceId) {
    emberlume::ShaderGraph graph;
    id_t output = graph.addNode("shader_node_output");
    id_t textureCoordinates = graph.addNode("shader_node_vertex_texturecoord");
    id_t vertexColor = graph.addNode("shader_node_vertex_color");
    id_t texture = graph.addNode("shader_node_texture_image");
    id_t blend = graph.addNode("shader_node_blend");

    graph.linkNodes(textureCoordinates, texture, 0, 0);
    graph.linkNodes(texture, blend, 0, 0);
    graph.linkNodes(vertexColor, blend, 0, 1);
    graph.nodeParameter(texture, "shader_param_image",
                        emberlume::VariantParameter::Value::ImageResourceValue(imageResourceId));
    graph.linkNodes(blend, output, 0, 0);

    graph.nodePosition(output, {700.0, 0.0});
    graph.nodePosition(textureCoordinates, {0.0, 0.0});
    graph.nodePosition(vertexColor, {0.0, 200.0});
    graph.nodePosition(texture, {250.0, 0.0});
    graph.nodePosition(blend, {400.0, 200.0});
    return graph;
}

emberlume::ShaderGraph buildEmptyShaderGraph() {
    emberlume::ShaderGraph graph;
    id_t output = graph.addNode("shader_node_output");
    id_t color = graph.addNode("shader_node_color");
    graph.linkNodes(color, output, 0, 0);
    graph.nodePosition(output, {300.0, 0.0});
    graph.nodePosition(color, {0.0, 0.0});
    return graph;
}

}
