// The resource operations of the open project: loading image and mesh files under their ids,
// the default resources of every new project, and the clean-up that looks at the whole history.
#include <stdexcept>
#include <string>

#include "editor/assets/ImageImport.h"
#include "editor/assets/MeshImport.h"
#include "editor/project/DefaultResourceFiles.h"
#include "editor/project/DefaultResourceIds.h"
#include "editor/project/EffectProject.h"
#include "editor/project/ProjectLog.h"
#include "editor/project/ResourceHash.h"

namespace lumeditor::project {

namespace {

void logDebug(const std::string& message) {
    projectLog(ProjectLogLevel::debug, message);
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::filesystem::path defaultFile(const std::filesystem::path& applicationDirectory, const char* relativePath) {
    // operator/ takes a path with a root directory alone, as wanted.
    return applicationDirectory / relativePath;
}

// Not every reader's message says which file failed; a missing default file must.
template <typename Load>
void namingFile(const std::filesystem::path& path, Load load) {
    // The new exception keeps only the message of the old one, not its type. Anything thrown that
    // does not derive from std::exception passes through without the path.
    try {
        load();
    } catch (const std::exception& failure) {
        throw std::runtime_error("Failed to load default resource " + quoted(path.generic_string()) + ": " +
                                 failure.what());
    }
}

}

void EffectProject::loadImageResource(const std::string& resourceId, const std::filesystem::path& path, bool srgb,
                                      bool overwrite) {
    auto& images = asset.effect().resources().images();
    // The test comes before any file access, so with overwrite off an id that is already present
    // costs no read and keeps its image.
    if (!overwrite && images.contains(resourceId)) {
        logDebug("Image " + quoted(resourceId) + " is already loaded");
        return;
    }
    // The relative path serves the log alone. It is empty when no relative form exists, for
    // example when the two paths have different root names; loading still uses the full path.
    logDebug("Loading image " + quoted(resourceId) + " from " +
             quoted(path.lexically_relative(appDirectory).generic_string()) + "...");
    // The image is loaded into a local before the map is touched, so an exception from the loader
    // leaves an existing entry in place and creates no empty one.
    auto image = assets::loadImage(path, srgb ? emberlume::ColorSpace::srgb : emberlume::ColorSpace::linear, true);
    images[resourceId] = std::move(image);
}

// Follows the same order as loadImageResource: skip if present, load into a local, store last. The
// normals options affect the loaded geometry but not the key, so two variants of one file need
// different ids from the caller.
void EffectProject::loadMeshResource(const std::string& resourceId, const std::filesystem::path& path,
                                     assets::MeshNormalsAutoGeneration normals, bool reverseNormals, bool overwrite) {
    auto& meshes = asset.effect().resources().meshes();
    if (!overwrite && meshes.contains(resourceId)) {
        logDebug("Mesh " + quoted(resourceId) + " is already loaded");
        return;
    }
    logDebug("Loading mesh " + quoted(resourceId) + " from " +
             quoted(path.lexically_relative(appDirectory).generic_string()) + "...");
    assets::MeshImportMessages messages;
    auto mesh = assets::loadMesh(path, normals, reverseNormals, &messages);
    logMeshImportMessages(messages);
    // The mesh is named after its file, while the map key remains the resource id.
    mesh.name(path.filename().generic_string());
    meshes[resourceId] = std::move(mesh);
}

void EffectProject::loadDefaultResources() {
    auto spriteTexture = defaultFile(appDirectory, constants::filenameDefaultSpriteTexture);
    auto trailTexture = defaultFile(appDirectory, constants::filenameDefaultTrailTexture);
    auto meshTexture = defaultFile(appDirectory, constants::filenameDefaultMeshTexture);
    auto mesh = defaultFile(appDirectory, constants::filenameDefaultMeshResource);
    // All or nothing: a missing file must not leave a project holding some of the defaults.
    auto& resources = asset.effect().resources();
    // A full copy of the resources, taken before the first load. If the trail texture fails after
    // the sprite texture went in, restoring this copy takes the sprite texture out again and
    // leaves earlier resources as they were.
    auto before = resources;
    try {
        // Overwrite is off in these four calls, so defaults already present are not read again.
        // The textures are loaded as linear, not sRGB.
        namingFile(spriteTexture, [&] { loadImageResource(defaultImageResourceId(spriteTexture), spriteTexture, false, false); });
        namingFile(trailTexture, [&] { loadImageResource(defaultImageResourceId(trailTexture), trailTexture, false, false); });
        namingFile(meshTexture, [&] { loadImageResource(defaultImageResourceId(meshTexture), meshTexture, false, false); });
        namingFile(mesh, [&] {
            loadMeshResource(defaultMeshResourceId(mesh), mesh, assets::MeshNormalsAutoGeneration::none, false, false);
        });
    } catch (...) {
        // Restoring must come before the rethrow, which passes on the message that names the file.
        resources = std::move(before);
        throw;
    }
}

// Undo and redo commands each carry an asset of their own. A resource that the current effect has
// dropped still counts as used while one of those states refers to it, since going back to that
// state would need it.
bool EffectProject::usesResource(const std::string& resourceId) const {
    if (asset.usesResource(resourceId)) {
        return true;
    }
    for (const auto& command : history.undoCommands()) {
        if (command.asset.usesResource(resourceId)) {
            return true;
        }
    }
    for (const auto& command : history.redoCommands()) {
        if (command.asset.usesResource(resourceId)) {
            return true;
        }
    }
    return false;
}

void EffectProject::removeUnusedResources() {
    // A generic lambda, because the three maps hold different value types. Materials are not among
    // the maps swept below.
    auto removeUnused = [this](auto& resources) {
        // The loop header has no increment: erase already returns the following entry, and
        // advancing again would skip one or step past the end. Each entry may search the whole
        // history, so the cost grows with resources times commands.
        for (auto entry = resources.begin(); entry != resources.end();) {
            if (usesResource(entry->first)) {
                ++entry;
            } else {
                logDebug("Removing unused resource " + quoted(entry->first) + "...");
                entry = resources.erase(entry);
            }
        }
    };
    auto& resources = asset.effect().resources();
    removeUnused(resources.images());
    removeUnused(resources.meshes());
    removeUnused(resources.vectorFields());
}

std::string EffectProject::generateUniqueResourceId(const std::string& baseId) const {
    std::string candidate = baseId;
    // An id that a resource holds is taken even when nothing uses it: handing it out would
    // make a new resource replace that one.
    const auto& resources = asset.effect().resources();
    // Use is tested as well as storage: an id that is referred to but not stored would otherwise
    // attach the new resource to those old references.
    auto taken = [&](const std::string& id) {
        return asset.usesResource(id) || resources.images().contains(id) || resources.meshes().contains(id) ||
               resources.materials().contains(id) || resources.vectorFields().contains(id);
    };
    // The number is appended to the base, not to the last candidate: with "smoke" and "smoke1"
    // taken the result is "smoke2", not "smoke12". Nothing is reserved, so a second call before
    // the resource is stored returns the same id.
    for (std::uint64_t n = 1; taken(candidate); ++n) {
        candidate = baseId + std::to_string(n);
    }
    return candidate;
}

}
