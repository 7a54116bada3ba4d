/*
 * Saves a material with its images as versioned JSON text and loads it again. Saving builds a
 * whole document and then dumps it; loading parses the text, checks the version and fills a fresh
 * asset. The public text functions run both steps inside rethrowJsonErrorsAs, so parsing,
 * converting and dumping all fall under the same error translation.
 */
#include "engine/asset/MaterialAsset.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/asset/AssetFileVersion.h"
#include "engine/asset/AssetText.h"
#include "engine/common/DeserializationException.h"
#include "engine/common/SerializationException.h"

namespace emberlume {

namespace {

using Json = nlohmann::ordered_json;

// The hash map iterates in no fixed order, so pointers to its entries are sorted instead, which
// avoids copying the images. The ordered JSON object then keeps that insertion order.
Json writeImages(const MaterialAsset::ImageMap& images) {
    std::vector<const MaterialAsset::ImageMap::value_type*> entries;
    entries.reserve(images.size());
    for (const auto& entry : images) {
        entries.push_back(&entry);
    }
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    Json object = Json::object();
    for (const auto* entry : entries) {
        to_json(object[entry->first], entry->second);
    }
    return object;
}

MaterialAsset::ImageMap readImages(const Json& j) {
    MaterialAsset::ImageMap images;
    auto found = j.find("images");
    if (found == j.end()) {
        return images;
    }
    // items() also walks arrays, giving the indices as keys, so without this test an array would
    // load as images called "0", "1" and so on.
    if (!found->is_object()) {
        throw Json::type_error::create(302, std::string("type must be object, but is ") + found->type_name(), &*found);
    }
    for (const auto& [id, imageJson] : found->items()) {
        images.try_emplace(id, imageJson.get<ImageResource>());
    }
    return images;
}

MaterialAsset readMaterialDocument(const Json& document) {
    MaterialAsset asset;
    from_json(document, asset);
    return asset;
}

}

void to_json(nlohmann::ordered_json& j, const MaterialAsset& asset) {
    j = Json::object();
    j["version"] = MaterialAsset::version;
    to_json(j["material"], asset.material());
    j["images"] = writeImages(asset.images());
}

void from_json(const nlohmann::ordered_json& j, MaterialAsset& asset) {
    // The version comes first, so a document of another version is refused before its contents are
    // interpreted.
    checkAssetFileVersion(j, MaterialAsset::version, "Unsupported material asset version ");
    MaterialAsset result;
    auto material = j.find("material");
    if (material != j.end()) {
        result.material() = material->get<MaterialResource>();
    }
    result.images() = readImages(j);
    asset = std::move(result);
}

std::string serializeMaterialAsset(const MaterialAsset& asset, int indentation) {
    return rethrowJsonErrorsAs<SerializationException>([&] {
        Json document;
        to_json(document, asset);
        return dumpAssetText(document, indentation);
    });
}

MaterialAsset deserializeMaterialAsset(std::istream& stream) {
    return rethrowJsonErrorsAs<DeserializationException>([&] { return readMaterialDocument(parseAssetText(stream)); });
}

// Passing the size along keeps text with embedded null characters whole.
MaterialAsset deserializeMaterialAsset(const std::string& text) {
    return deserializeMaterialAsset(text.data(), text.size());
}

MaterialAsset deserializeMaterialAsset(const char* text, unsigned long length) {
    return rethrowJsonErrorsAs<DeserializationException>(
        [&] { return readMaterialDocument(parseAssetText(text, length)); });
}

}
