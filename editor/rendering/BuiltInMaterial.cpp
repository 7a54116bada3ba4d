/*
 * Keeps its own copies of a material's fixed description and derives the starting values from the
 * parameter definitions, one per id, so a material without parameters gives an empty map.
 */
#include "editor/rendering/BuiltInMaterial.h"

namespace lumeditor::rendering {

BuiltInMaterial::BuiltInMaterial(const std::string& name, emberlume::ParticleRendererType type,
                                 emberlume::BlendMode blendMode, const std::string& shaderCode,
                                 const ParameterMap& parameters)
    : materialName(name), rendererType(type), materialBlendMode(blendMode), code(shaderCode),
      parameterDefinitions(parameters) {}

BuiltInMaterial::ValueMap BuiltInMaterial::defaultValues() const {
    ValueMap values;
    for (const auto& [id, definition] : parameterDefinitions) {
        values.emplace(id, definition.def());
    }
    return values;
}

}
