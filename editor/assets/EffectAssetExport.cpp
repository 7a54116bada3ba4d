/*
 * Saves an effect asset without the images, meshes and vector fields it does not use. Pruning
 * works on a copy, which is turned into text and written atomically to the path completed with the
 * default extension.
 */
#include "editor/assets/EffectAssetExport.h"

#include <string>
#include <vector>

#include "editor/assets/EffectFileIo.h"
#include "editor/platform/SaveTarget.h"

namespace lumeditor::assets {

namespace {

constexpr int fileIndentation = 4;

template <typename Map>
void eraseUnused(Map& resources, const emberlume::EffectAsset& asset) {
    // Ids are collected first, because erasing an entry during the range-for would invalidate the
    // iterator it stands on.
    std::vector<std::string> unused;
    for (const auto& [resourceId, resource] : resources) {
        if (!asset.usesResource(resourceId)) {
            unused.push_back(resourceId);
        }
    }
    for (const auto& resourceId : unused) {
        resources.erase(resourceId);
    }
}

// Images go first: a vector field or mesh never names an image, and a material resource,
// whose graph may name one, is never pruned.
emberlume::EffectAsset prunedCopy(const emberlume::EffectAsset& asset) {
    emberlume::EffectAsset copy = asset;
    auto& resources = copy.effect().resources();
    eraseUnused(resources.images(), copy);
    eraseUnused(resources.meshes(), copy);
    eraseUnused(resources.vectorFields(), copy);
    return copy;
}

}

std::filesystem::path effectFileTarget(const std::filesystem::path& path) {
    return platform::withDefaultExtension(path, effectFileExtension);
}

void writeEffectAsset(const std::filesystem::path& path, const emberlume::EffectAsset& asset) {
    std::filesystem::path target = effectFileTarget(path);
    // The text is complete before writing begins, so an exception during serialization leaves an
    // existing file as it was.
    std::string text = emberlume::serializeEffectAsset(prunedCopy(asset), fileIndentation);
    writeFileAtomically(target, text);
}

}
