#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "engine/common/Id.h"
#include "engine/common/VariantParameter.h"

namespace emberlume {

class MaterialResource;

// A particle type's choice of material: a built-in material by name or a material resource
// by resource id, with the values the artist gave to the material's exposed parameters,
// keyed by the id of the parameter node in the material's graph. The instance holds names
// only, so a material can be replaced or removed without touching the particle types, and
// it checks none of its ids against a graph.
class MaterialInstance {
public:
    using ParameterValues = std::unordered_map<id_t, VariantParameter::Value>;

    // Each value costs a few kilobytes in memory however short its text in a file, so a file
    // may hold no more than this many.
    static constexpr std::size_t maxParameterCount = 4096;

    MaterialInstance() = default;
    MaterialInstance(const std::string& materialId, bool builtInMaterial);
    MaterialInstance(const std::string& materialId, bool builtInMaterial, const ParameterValues& parameters);
    // A custom material's instance with the current value of every exposed parameter of its
    // graph. A parameter node without any value raises std::out_of_range; a node type the
    // shader node language lacks raises the language's error.
    MaterialInstance(const std::string& materialId, const MaterialResource& material);

    const std::string& materialId() const { return id; }
    bool builtInMaterial() const { return builtIn; }
    ParameterValues& materialParameters() { return parameters; }
    const ParameterValues& materialParameters() const { return parameters; }

    bool operator==(const MaterialInstance& other) const = default;

private:
    std::string id;
    bool builtIn = true;
    ParameterValues parameters;
};

// {"builtin_material", "material_id", "material_parameters": [[id, value], ...]}, the pairs
// sorted by id (the null id last) so that saving the same instance always gives the same text.
void to_json(nlohmann::ordered_json& j, const MaterialInstance& instance);

// "material_id" is required. The first value of a repeated id is kept. Beyond the library's
// type errors, DeserializationException refuses more than maxParameterCount values, a
// negative enum option and a curve or gradient that could not be stored whole (more than
// 64 points, or a negative position, which would cut it short). A failed read leaves the
// target as it was.
void from_json(const nlohmann::ordered_json& j, MaterialInstance& instance);

}
