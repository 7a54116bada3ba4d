#include "editor/ui/graph/ShaderNodeAppearance.h"

#include "editor/ui/Icons.h"
#include "editor/ui/graph/NodeDisplayRows.h"
#include "engine/shadergraph/ShaderNodeType.h"

namespace lumeditor::ui {

namespace {

NodeDisplayTable buildTable() {
    using Method = NodeDisplayMetadata::DisplayMethod;
    namespace i = icons;
    NodeDisplayTable table;
    addCommonNodeDisplayRows(table, "shader_node_");
    struct Row {
        const char* key;
        Method method;
        const char* icon;
    };
    static constexpr Row rows[] = {
        {"shader_node_bool", Method::full, i::check},
        {"shader_node_veclength", Method::compact, i::tallyMark1},
        {"shader_node_vertex_worldposition", Method::compact, i::mapMarker},
        {"shader_node_vertex_viewposition", Method::compact, i::mapMarker},
        {"shader_node_vertex_worldnormal", Method::compact, i::arrowExpandUp},
        {"shader_node_vertex_viewnormal", Method::compact, i::arrowExpandUp},
        {"shader_node_vertex_texturecoord", Method::compact, i::textureBox},
        {"shader_node_vertex_color", Method::compact, i::palette},
        {"shader_node_vertex_velocity", Method::compact, i::speedometer},
        {"shader_node_vertex_life", Method::compact, i::timelapse},
        {"shader_node_vertex_objectid", Method::compact, i::identifier},
        {"shader_node_effect_time", Method::compact, i::clockTimeFour},
        {"shader_node_object_time", Method::compact, i::clockTimeFour},
        {"shader_node_texture_image", Method::full, i::image},
        {"shader_node_texture_spritesheet", Method::full, i::imageMultiple},
        {"shader_node_spritesheet", Method::full, i::imageMultiple},
        {"shader_node_tilingoffset", Method::full, i::viewGrid},
        {"shader_node_twirl", Method::full, i::sync},
        {"shader_node_circlemask", Method::full, i::circleMedium},
        {"shader_node_noise1d", Method::full, i::blur},
        {"shader_node_noise2d", Method::full, i::blur},
        {"shader_node_frameanimation", Method::full, i::animation},
        {"shader_node_softparticlefade", Method::full, i::circleOpacity},
        {"shader_node_distancefade", Method::full, i::circleOpacity},
    };
    for (const Row& row : rows) {
        table.insert_or_assign(row.key, NodeDisplayMetadata(row.method, row.icon));
    }
    return table;
}

}

const std::unordered_map<std::string, NodeDisplayMetadata>& ShaderNodeAppearance::nodeDisplayMetadata() {
    static const NodeDisplayTable table = buildTable();
    return table;
}

NodeDisplayMetadata ShaderNodeAppearance::displayMetadata(const std::string& type) {
    return findNodeDisplay(nodeDisplayMetadata(), type);
}

PinAppearance ShaderNodeAppearance::inputPinAppearance(const emberlume::ShaderNodeType& type, std::uint32_t slot) {
    return pinAppearance(slotTypes(type.signatures, slot, true));
}

PinAppearance ShaderNodeAppearance::outputPinAppearance(const emberlume::ShaderNodeType& type, std::uint32_t slot) {
    return pinAppearance(slotTypes(type.signatures, slot, false));
}

}
