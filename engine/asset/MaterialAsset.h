#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "engine/effect/ImageResource.h"
#include "engine/effect/MaterialResource.h"

namespace emberlume {

// What a material file holds: one material with the images its graph samples, so that a
// material can be saved, shared and opened apart from any effect. The asset does not check
// that its images and the graph's image parameters agree. A plain value; copies are deep.
class MaterialAsset {
public:
    using ImageMap = std::unordered_map<std::string, ImageResource>;

    // The version that is written, and the only one that is read.
    static constexpr std::uint32_t version = 9;

    MaterialAsset() = default;

    MaterialResource& material() { return assetMaterial; }
    const MaterialResource& material() const { return assetMaterial; }
    ImageMap& images() { return imageMap; }
    const ImageMap& images() const { return imageMap; }

private:
    MaterialResource assetMaterial;
    ImageMap imageMap;
};

// {"version": 9, "material", "images": {resource id: image, ...}}, the images sorted by
// resource id so that saving the same asset always gives the same text.
void to_json(nlohmann::ordered_json& j, const MaterialAsset& asset);

// Checks the version, then reads the material and the images into a new asset (a missing key
// gives the default material or no images) and replaces the target only once everything was
// read. A version other than 9 raises DeserializationException "Unsupported material asset
// version " and the value; "images" must be an object.
void from_json(const nlohmann::ordered_json& j, MaterialAsset& asset);

// As serializeEffectAsset and deserializeEffectAsset: the JSON library's errors become
// SerializationException or DeserializationException with its message, the engine's own
// errors pass unchanged.
std::string serializeMaterialAsset(const MaterialAsset& asset, int indentation);
MaterialAsset deserializeMaterialAsset(std::istream& stream);
MaterialAsset deserializeMaterialAsset(const std::string& text);
MaterialAsset deserializeMaterialAsset(const char* text, unsigned long length);

}
