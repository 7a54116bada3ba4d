#pragma once

#include <string>

#include "engine/asset/EffectAsset.h"
#include "engine/effect/MaterialInstance.h"
#include "engine/shadergraph/ShaderGraph.h"
#include "tests/support/ShaderLanguageFixture.h"

namespace lumeditor::test {

constexpr emberlume::id_t typeId = 0;
inline const std::string customMaterialId = "glow-material";

// A custom material whose graph exposes, in node id order: a number named "GlowStrength", an
// image named "MainImage", an unnamed bool, a colour named "Tint" and a second number named
// "Fade". Node 0 is the output, which exposes nothing.
inline emberlume::MaterialResource customMaterial() {
    emberlume::ShaderGraph graph;
    graph.addNode("shader_node_output");
    const auto exposed = [&graph](const char* type, const char* name) {
        const emberlume::id_t node = graph.addNode(type);
        graph.nodeName(node, name);
        graph.nodeParameterNode(node, true);
    };
    exposed("shader_node_number", "GlowStrength");
    exposed("shader_node_texture_image", "MainImage");
    exposed("shader_node_bool", "");
    exposed("shader_node_color", "Tint");
    exposed("shader_node_number", "Fade");
    return emberlume::MaterialResource("Glow", emberlume::BlendMode::additive, emberlume::LightingMode::unlit, graph);
}

// An effect holding that material and one particle type (id 0) with the given instance.
inline emberlume::EffectAsset assetWith(const emberlume::MaterialInstance& instance) {
    emberlume::test::loadCompiledLanguage();
    emberlume::EffectAsset asset;
    asset.effect().resources().materials().emplace(customMaterialId, customMaterial());
    emberlume::ParticleType& type = asset.effect().particleTypes().add();
    type.name("Sparks");
    type.materialInstance() = instance;
    return asset;
}

}
