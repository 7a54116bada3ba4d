#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/effect/Resource.h"
#include "engine/shadergraph/ShaderGraph.h"

namespace emberlume {

// How the renderer combines a material's output with what lies behind it.
enum class BlendMode : std::int32_t {
    off = 0,
    normal = 1,
    additive = 2,
    subtractive = 3,
};

enum class LightingMode : std::int32_t {
    unlit = 0,
    lit = 1,
};

// A value outside the enumeration writes the first name; a JSON value that matches no name
// (another word or case, a number, null) reads as the first enumerator. A missing key read
// with a default still gives that default.
void to_json(nlohmann::ordered_json& j, const BlendMode& value);
void from_json(const nlohmann::ordered_json& j, BlendMode& value);

void to_json(nlohmann::ordered_json& j, const LightingMode& value);
void from_json(const nlohmann::ordered_json& j, LightingMode& value);

// A custom particle material: a shader graph with the way its output is blended and lit.
// Particle types refer to it by its resource id through their material instance.
class MaterialResource : public Resource {
public:
    MaterialResource();
    MaterialResource(const std::string& name, BlendMode blendMode, LightingMode lightingMode,
                     const ShaderGraph& shaderGraph);

    BlendMode blendMode() const { return materialBlendMode; }
    void blendMode(BlendMode blendMode) { materialBlendMode = blendMode; }
    LightingMode lightingMode() const { return materialLightingMode; }
    void lightingMode(LightingMode lightingMode) { materialLightingMode = lightingMode; }
    ShaderGraph& shaderGraph() { return graph; }
    const ShaderGraph& shaderGraph() const { return graph; }

private:
    BlendMode materialBlendMode = BlendMode::normal;
    LightingMode materialLightingMode = LightingMode::unlit;
    ShaderGraph graph;
};

// {"name", "blend_mode", "lighting_mode", "shader_graph"}.
void to_json(nlohmann::ordered_json& j, const MaterialResource& material);

// Missing keys give the name "unknown", normal blending, unlit and an empty graph. The
// target is replaced only once all four keys were read.
void from_json(const nlohmann::ordered_json& j, MaterialResource& material);

}
