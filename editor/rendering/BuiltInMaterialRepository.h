#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "editor/rendering/BuiltInMaterial.h"

namespace lumeditor::rendering {

// The twelve built-in particle materials in registration order, which is part of the
// interface: the first material of a renderer type is its default. One repository exists
// at a time and is reachable through `instance` while it lives.
class BuiltInMaterialRepository {
public:
    BuiltInMaterialRepository();
    ~BuiltInMaterialRepository();
    BuiltInMaterialRepository(const BuiltInMaterialRepository&) = delete;
    BuiltInMaterialRepository& operator=(const BuiltInMaterialRepository&) = delete;

    // The material with exactly this name (case-sensitive), or null.
    const BuiltInMaterial* find(const std::string& name) const;
    // The first material made for the renderer type, or null.
    const BuiltInMaterial* firstOfType(emberlume::ParticleRendererType type) const;
    const std::vector<BuiltInMaterial>& materials() const { return registered; }

    // Appends a material exposing the named parameters of the shared table; a name outside
    // the table throws std::out_of_range and adds nothing.
    void add(const std::string& name, emberlume::ParticleRendererType type, emberlume::BlendMode blendMode,
             const std::string& shaderCode, const std::vector<std::string>& parameterNames);

    static BuiltInMaterialRepository* instance;
    static const std::unordered_map<std::string, emberlume::id_t> builtInMaterialParameterIds;
    static const std::unordered_map<std::string, emberlume::VariantParameter> builtInMaterialParameters;

private:
    std::vector<BuiltInMaterial> registered;
};

}
