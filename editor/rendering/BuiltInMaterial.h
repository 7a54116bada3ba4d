#pragma once

#include <string>
#include <unordered_map>

#include "engine/common/Id.h"
#include "engine/common/VariantParameter.h"
#include "engine/effect/MaterialResource.h"
#include "engine/effect/ParticleType.h"

namespace lumeditor::rendering {

// A ready-made particle material: a fixed fragment shader text with the "{common}"
// placeholder and the definitions of the parameters it exposes, keyed by their fixed ids.
// Names and ids are stored in effect files, so they never change.
class BuiltInMaterial {
public:
    using ParameterMap = std::unordered_map<emberlume::id_t, emberlume::VariantParameter>;
    using ValueMap = std::unordered_map<emberlume::id_t, emberlume::VariantParameter::Value>;

    BuiltInMaterial(const std::string& name, emberlume::ParticleRendererType type, emberlume::BlendMode blendMode,
                    const std::string& shaderCode, const ParameterMap& parameters);

    const std::string& name() const { return materialName; }
    emberlume::ParticleRendererType type() const { return rendererType; }
    emberlume::BlendMode blendMode() const { return materialBlendMode; }
    const std::string& shaderCode() const { return code; }
    const ParameterMap& parameters() const { return parameterDefinitions; }

    // Every parameter at its default: the values a parameter block starts from, so that a
    // value an instance does not set is never a zero that the shader would divide by.
    ValueMap defaultValues() const;

private:
    std::string materialName;
    emberlume::ParticleRendererType rendererType;
    emberlume::BlendMode materialBlendMode;
    std::string code;
    ParameterMap parameterDefinitions;
};

}
