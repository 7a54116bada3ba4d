#pragma once

#include <string>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "engine/effect/ImageResource.h"
#include "engine/effect/MaterialResource.h"
#include "engine/effect/MeshResource.h"
#include "engine/effect/VectorFieldResource.h"

namespace emberlume {

// The resources of one effect, one map per kind, each keyed by resource id. Ids are unique
// within a map only: an image and a mesh may share one. Everything else names a resource by
// its id, so the maps can be edited freely.
class ResourceCollection {
public:
    using ImageMap = std::unordered_map<std::string, ImageResource>;
    using MeshMap = std::unordered_map<std::string, MeshResource>;
    using MaterialMap = std::unordered_map<std::string, MaterialResource>;
    using VectorFieldMap = std::unordered_map<std::string, VectorFieldResource>;

    ResourceCollection() = default;
    ResourceCollection(const ImageMap& images, const MeshMap& meshes, const MaterialMap& materials,
                       const VectorFieldMap& vectorFields);

    ImageMap& images() { return imageMap; }
    const ImageMap& images() const { return imageMap; }
    MeshMap& meshes() { return meshMap; }
    const MeshMap& meshes() const { return meshMap; }
    MaterialMap& materials() { return materialMap; }
    const MaterialMap& materials() const { return materialMap; }
    VectorFieldMap& vectorFields() { return vectorFieldMap; }
    const VectorFieldMap& vectorFields() const { return vectorFieldMap; }

    // std::out_of_range for an id that the kind's map lacks.
    ImageResource& image(const std::string& id) { return imageMap.at(id); }
    const ImageResource& image(const std::string& id) const { return imageMap.at(id); }
    MeshResource& mesh(const std::string& id) { return meshMap.at(id); }
    const MeshResource& mesh(const std::string& id) const { return meshMap.at(id); }
    MaterialResource& material(const std::string& id) { return materialMap.at(id); }
    const MaterialResource& material(const std::string& id) const { return materialMap.at(id); }
    VectorFieldResource& vectorField(const std::string& id) { return vectorFieldMap.at(id); }
    const VectorFieldResource& vectorField(const std::string& id) const { return vectorFieldMap.at(id); }

private:
    ImageMap imageMap;
    MeshMap meshMap;
    MaterialMap materialMap;
    VectorFieldMap vectorFieldMap;
};

// {"images", "meshes", "materials", "vector_fields"}, each an object from resource id to the
// resource's object, members sorted by id so that saving the same collection always gives
// the same text.
void to_json(nlohmann::ordered_json& j, const ResourceCollection& resources);

// Reads "vector_fields", "materials", "meshes" and "images", in this order, into new maps (a
// missing key gives an empty map) and replaces all four only when every resource was read.
void from_json(const nlohmann::ordered_json& j, ResourceCollection& resources);

}
