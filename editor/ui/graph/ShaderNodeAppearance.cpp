/*
 * Maps shader node type names to a display method and an icon, and derives the look of a pin from
 * the value types found at its slot. The name table starts with the rows from
 * addCommonNodeDisplayRows, gains the shader rows listed here, and is built once, on first use.
 * Pins do not touch that table: their appearance is computed on each call from the signatures of
 * the node type.
 */
#include "editor/ui/graph/ShaderNodeAppearance.h"

#include "editor/ui/Icons.h"
#include "editor/ui/graph/NodeDisplayRows.h"
#include "engine/shadergraph/ShaderNodeType.h"

namespace lumeditor::ui {

namespace {

NodeDisplayTable buildShaderNodeTable() {
    using Method = NodeDisplayMetadata::DisplayMethod;
    namespace i = icons;
    NodeDisplayTable table;
    // Has to run before the loop below, so that a shader row can replace a row already stored
    // under the same key.
    addCommonNodeDisplayRows(table, "shader_node_");
    struct Row {
        const char* key;
        Method method;
        const char* icon;
    };
    static constexpr Row rows[] = {
        {"shader_node_bool", Method::titled, i::check},
        {"shader_node_veclength", Method::compactWithName, i::tallyMark1},
        {"shader_node_vertex_worldposition", Method::compactWithName, i::mapMarker},
        {"shader_node_vertex_viewposition", Method::compactWithName, i::mapMarker},
        {"shader_node_vertex_worldnormal", Method::compactWithName, i::arrowExpandUp},
        {"shader_node_vertex_viewnormal", Method::compactWithName, i::arrowExpandUp},
        {"shader_node_vertex_texturecoord", Method::compactWithName, i::textureBox},
        {"shader_node_vertex_color", Method::compactWithName, i::palette},
        {"shader_node_vertex_velocity", Method::compactWithName, i::speedometer},
        {"shader_node_vertex_life", Method::compactWithName, i::timelapse},
        {"shader_node_vertex_objectid", Method::compactWithName, i::identifier},
        {"shader_node_effect_time", Method::compactWithName, i::clockTimeFour},
        {"shader_node_object_time", Method::compactWithName, i::clockTimeFour},
        {"shader_node_texture_image", Method::titled, i::image},
        {"shader_node_texture_spritesheet", Method::titled, i::imageMultiple},
        {"shader_node_spritesheet", Method::titled, i::imageMultiple},
        {"shader_node_tilingoffset", Method::titled, i::viewGrid},
        {"shader_node_twirl", Method::titled, i::sync},
        {"shader_node_circlemask", Method::titled, i::circleMedium},
        {"shader_node_noise1d", Method::titled, i::blur},
        {"shader_node_noise2d", Method::titled, i::blur},
        {"shader_node_frameanimation", Method::titled, i::animation},
        {"shader_node_softparticlefade", Method::titled, i::circleOpacity},
        {"shader_node_distancefade", Method::titled, i::circleOpacity},
    };
    for (const Row& row : rows) {
        // insert_or_assign overwrites an existing entry where insert would keep the old one; a
        // duplicate key within rows would likewise end with its last row.
        table.insert_or_assign(row.key, NodeDisplayMetadata(row.method, row.icon));
    }
    return table;
}

}

const std::unordered_map<std::string, NodeDisplayMetadata>& ShaderNodeAppearance::nodeDisplayMetadata() {
    // Built by the first call and kept until the program exits, so the returned reference stays
    // valid between calls; concurrent first callers wait for the one that builds it.
    static const NodeDisplayTable table = buildShaderNodeTable();
    return table;
}

NodeDisplayMetadata ShaderNodeAppearance::displayMetadata(const std::string& type) {
    return findNodeDisplay(nodeDisplayMetadata(), type);
}

PinAppearance ShaderNodeAppearance::inputPinAppearance(const emberlume::ShaderNodeType& type, std::uint32_t slot) {
    // The last argument picks the side: input slot 0 and output slot 0 share a number but are
    // looked up separately.
    return pinAppearance(slotTypes(type.signatures, slot, true));
}

PinAppearance ShaderNodeAppearance::outputPinAppearance(const emberlume::ShaderNodeType& type, std::uint32_t slot) {
    return pinAppearance(slotTypes(type.signatures, slot, false));
}

}
