/*
 * Writes an effect's four resource maps as JSON and reads them back. One template per direction
 * handles all four map types, while the conversion of a single resource is left to the JSON
 * conversion of its own kind. Reading fills a separate collection that is moved into the target
 * last, so an exception on the way leaves the target as it was.
 */
#include "engine/effect/ResourceCollection.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace emberlume {

namespace {

using Json = nlohmann::ordered_json;

template <typename Map>
Json writeResourceMap(const Map& resources) {
    // Pointers to the entries are sorted, not the entries, so no resource is copied for the sake
    // of the order.
    std::vector<const typename Map::value_type*> entries;
    entries.reserve(resources.size());
    for (const auto& entry : resources) {
        entries.push_back(&entry);
    }
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    Json object = Json::object();
    for (const auto* entry : entries) {
        // ordered_json keeps members in insertion order, so the order of this loop is the order in
        // the text.
        object[entry->first] = entry->second;
    }
    return object;
}

// A non-object would otherwise read as no resources at all and lose them without a word.
void requireObject(const Json& j) {
    if (!j.is_object()) {
        throw Json::type_error::create(302, std::string("type must be object, but is ") + j.type_name(), &j);
    }
}

template <typename Map>
Map readResourceMap(const Json& j, const char* key) {
    Map resources;
    auto found = j.find(key);
    if (found == j.end()) {
        return resources;
    }
    // Only an absent key stands for an empty map; a key that is present with null is refused here.
    requireObject(*found);
    for (const auto& [id, resourceJson] : found->items()) {
        resources.try_emplace(id, resourceJson.template get<typename Map::mapped_type>());
    }
    return resources;
}

}

ResourceCollection::ResourceCollection(const ImageMap& images, const MeshMap& meshes, const MaterialMap& materials,
                                       const VectorFieldMap& vectorFields)
    : imageMap(images), meshMap(meshes), materialMap(materials), vectorFieldMap(vectorFields) {}

void to_json(nlohmann::ordered_json& j, const ResourceCollection& resources) {
    j = Json::object();
    j["images"] = writeResourceMap(resources.images());
    j["meshes"] = writeResourceMap(resources.meshes());
    j["materials"] = writeResourceMap(resources.materials());
    j["vector_fields"] = writeResourceMap(resources.vectorFields());
}

void from_json(const nlohmann::ordered_json& j, ResourceCollection& resources) {
    requireObject(j);
    ResourceCollection result;
    result.vectorFields() = readResourceMap<ResourceCollection::VectorFieldMap>(j, "vector_fields");
    result.materials() = readResourceMap<ResourceCollection::MaterialMap>(j, "materials");
    result.meshes() = readResourceMap<ResourceCollection::MeshMap>(j, "meshes");
    result.images() = readResourceMap<ResourceCollection::ImageMap>(j, "images");
    resources = std::move(result);
}

}
