#include "engine/effect/MaterialResource.h"

namespace emberlume {

MaterialResource::MaterialResource() : Resource("unknown") {}

MaterialResource::MaterialResource(const std::string& name, BlendMode blendMode, LightingMode lightingMode,
                                   const ShaderGraph& shaderGraph)
    : Resource(name), materialBlendMode(blendMode), materialLightingMode(lightingMode), graph(shaderGraph) {}

void to_json(nlohmann::ordered_json& j, const MaterialResource& material) {
    j = nlohmann::ordered_json::object();
    j["name"] = material.name();
    j["blend_mode"] = material.blendMode();
    j["lighting_mode"] = material.lightingMode();
    j["shader_graph"] = material.shaderGraph();
}

void from_json(const nlohmann::ordered_json& j, MaterialResource& material) {
    auto name = j.value("name", std::string("unknown"));
    auto blendMode = j.value("blend_mode", BlendMode::normal);
    auto lightingMode = j.value("lighting_mode", LightingMode::unlit);
    ShaderGraph graph;
    auto found = j.find("shader_graph");
    if (found != j.end()) {
        graph = found->get<ShaderGraph>();
    }
    material = MaterialResource(name, blendMode, lightingMode, graph);
}

}
