/*
 * Converts material resources and their two mode enums to and from JSON. The library's macro
 * generates the enum converters inside enumerationnames, and the plain functions in emberlume
 * forward to them; the material's reader and writer reach the enums through those. Loading
 * collects each field in a local and replaces the material at the end, so a failed read leaves it
 * unchanged.
 */
#include "engine/effect/MaterialResource.h"

#include <nlohmann/json.hpp>

namespace emberlume {

// The names as the JSON library's enumeration table maps them, for JSON values of any kind;
// the functions below give them to the effect file's JSON type.
namespace enumerationnames {

// The first row is also the fallback: a text that is not listed, such as "glow", reads as off,
// whereas a missing "blend_mode" key gives normal. Moving another row to the top would change how
// unknown texts load.
NLOHMANN_JSON_SERIALIZE_ENUM(BlendMode, {
                                            {BlendMode::off, "off"},
                                            {BlendMode::normal, "normal"},
                                            {BlendMode::additive, "additive"},
                                            {BlendMode::subtractive, "subtractive"},
                                        })

NLOHMANN_JSON_SERIALIZE_ENUM(LightingMode, {
                                               {LightingMode::unlit, "unlit"},
                                               {LightingMode::lit, "lit"},
                                           })

}

void to_json(nlohmann::ordered_json& j, const BlendMode& value) { enumerationnames::to_json(j, value); }
void from_json(const nlohmann::ordered_json& j, BlendMode& value) { enumerationnames::from_json(j, value); }
void to_json(nlohmann::ordered_json& j, const LightingMode& value) { enumerationnames::to_json(j, value); }
void from_json(const nlohmann::ordered_json& j, LightingMode& value) { enumerationnames::from_json(j, value); }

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
    // Stays a default-constructed graph when the key is missing. The value() calls above have
    // already thrown if `j` is no object, so an unsuccessful find can only mean a missing key.
    ShaderGraph graph;
    auto found = j.find("shader_graph");
    if (found != j.end()) {
        graph = found->get<ShaderGraph>();
    }
    material = MaterialResource(name, blendMode, lightingMode, graph);
}

}
