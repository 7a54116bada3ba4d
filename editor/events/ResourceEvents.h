#pragma once

#include <filesystem>
#include <string>

#include "editor/assets/MeshNormalsAutoGeneration.h"
#include "engine/asset/MaterialAsset.h"

// Resource requests, handled by the resource controller. All are queued with
// `EventChannel::queue` and applied in its next dispatch. Loads are not undoable; a failed
// load adds nothing and is reported as an error event.
namespace lumeditor::ui {

// The id is the one the user interface already gave the resource (file name and a hash of
// path and options), so the same file with the same options loads under the same id.
struct ImageResourceLoadEvent {
    std::string resourceId;
    std::filesystem::path filePath;
    bool srgb = false;
};

struct MeshResourceLoadEvent {
    std::string resourceId;
    std::filesystem::path filePath;
    assets::MeshNormalsAutoGeneration normalsAutoGeneration = assets::MeshNormalsAutoGeneration::none;
    bool reverseNormals = false;
};

// The edited material with the images it uses, stored under `resourceId` (added or
// replaced) as one undoable edit.
struct MaterialResourceUpdateEvent {
    std::string resourceId;
    emberlume::MaterialAsset material;
};

// Removes a material resource; particle types that used it get a built-in material.
struct MaterialResourceRemoveEvent {
    std::string resourceId;
};

}
