/*
 * Carries out resource requests against the open project along two paths. Image and mesh files are
 * loaded directly into the project, and a failed load ends as an error event. Storing or removing
 * a material runs inside modifyEffect, where the material table changes first and the particle
 * types that refer to the material by id follow, so both belong to one command. Without an open
 * project the requests are dropped.
 */
#include "editor/controller/ResourceController.h"

#include <exception>
#include <vector>

#include "editor/controller/FiniteNumbers.h"
#include "editor/controller/OpenProject.h"
#include "editor/events/ErrorEvent.h"
#include "editor/project/CommandFlag.h"

namespace lumeditor::controller {

using emberlume::Effect;
using emberlume::MaterialInstance;
using emberlume::ParticleType;

namespace {

constexpr const char* materialLabel = "label_material";

void reportLoadFailure(const std::string& what, const std::string& resourceId, const std::exception& failure) {
    ui::raiseError("Failed to load " + what + " \"" + resourceId + "\"", failure.what());
}

// A type that shows a built-in material never counts as a user, whatever its material id holds.
// Only ids are compared, so the answer does not depend on the material still being in the effect's
// table.
bool usesCustomMaterial(const ParticleType& type, const std::string& materialId) {
    return !type.materialInstance().builtInMaterial() && type.materialInstance().materialId() == materialId;
}

}

ResourceController::ResourceController(const project::EffectProjectState& projectState) : projectState(projectState) {
    Events::subscribe(this);
}

ResourceController::~ResourceController() { Events::unsubscribe(this); }

void ResourceController::dispatch() { Events::dispatch(); }

// The user asked for this file, so it is read even when the id is already loaded: the file
// may have changed since.
void ResourceController::onEvent(const ui::ImageResourceLoadEvent& event) {
    project::EffectProject* project = openProject(projectState);
    if (project == nullptr) {
        return;
    }
    try {
        project->loadImageResource(event.resourceId, event.filePath, event.srgb, true);
    } catch (const std::exception& failure) {
        reportLoadFailure("image", event.resourceId, failure);
    }
}

void ResourceController::onEvent(const ui::MeshResourceLoadEvent& event) {
    project::EffectProject* project = openProject(projectState);
    if (project == nullptr) {
        return;
    }
    try {
        // The final true forces the read as for images, so changed normals options also reach a
        // mesh whose id is already loaded.
        project->loadMeshResource(event.resourceId, event.filePath, event.normalsAutoGeneration, event.reverseNormals,
                                  true);
    } catch (const std::exception& failure) {
        reportLoadFailure("mesh", event.resourceId, failure);
    }
}

void ResourceController::onEvent(const ui::MaterialResourceUpdateEvent& event) {
    project::EffectProject* project = openProject(projectState);
    if (project == nullptr) {
        return;
    }
    project->modifyEffect("action_set", materialLabel, +project::CommandFlag::rendererUpdate, [&](Effect& effect) {
        // The check throws before the effect is touched, so a refused material leaves neither a
        // new table entry nor changed particle types behind.
        requireFinite("Material", event.material.material());
        storeMaterial(effect, event);
        // Must follow storeMaterial: it looks the material up by id in the effect's own table and
        // reads the shader graph that was just stored.
        alignParameters(effect, event.resourceId);
    });
}

void ResourceController::onEvent(const ui::MaterialResourceRemoveEvent& event) {
    project::EffectProject* project = openProject(projectState);
    if (project == nullptr) {
        return;
    }
    project->modifyEffect("action_remove", materialLabel, {}, [&](Effect& effect) {
        // Erasing first is fine because the loop below finds the users by id alone. Images that
        // came with the material stay in the effect, since another material may show them.
        effect.resources().materials().erase(event.resourceId);
        for (auto& type : effect.particleTypes()) {
            if (usesCustomMaterial(type, event.resourceId)) {
                // The replacement depends on each type's own renderer, so one removal can hand out
                // different materials: a trail type gets TrailUnlitAlpha while a mesh type gets
                // MeshUnlit.
                project->useBuiltInMaterialForParticleType(type.id(), fallbackMaterial(type.renderer()));
            }
        }
    });
}

std::string ResourceController::fallbackMaterial(emberlume::ParticleRendererType renderer) {
    switch (renderer) {
    case emberlume::ParticleRendererType::trail:
        return "TrailUnlitAlpha";
    case emberlume::ParticleRendererType::mesh:
        return "MeshUnlit";
    // Covers every renderer without a case of its own, so a renderer type added later gets the
    // sprite material until it is listed here.
    default:
        return "SpriteUnlitAlpha";
    }
}

// The material is replaced whole; images are only added, since another material may show an
// image of the same id as the effect holds it.
void ResourceController::storeMaterial(Effect& effect, const ui::MaterialResourceUpdateEvent& event) {
    auto& resources = effect.resources();
    resources.materials()[event.resourceId] = event.material.material();
    for (const auto& [imageId, image] : event.material.images()) {
        resources.images().try_emplace(imageId, image);
    }
}

// Every particle type of the material keeps the values it set for parameters that still exist
// with the same type; new or retyped parameters start from the graph's current value.
void ResourceController::alignParameters(Effect& effect, const std::string& materialId) {
    const auto& graph = effect.resources().materials().at(materialId).shaderGraph();
    const auto parameters = graph.shaderParameters();
    for (auto& type : effect.particleTypes()) {
        if (!usesCustomMaterial(type, materialId)) {
            continue;
        }
        MaterialInstance::ParameterValues& values = type.materialInstance().materialParameters();
        // The ids are collected first because erasing from the map inside the loop over it would
        // invalidate the iterator the loop stands on. Example for the whole pass: values hold ids
        // 1, 2 and 3, and the graph offers 2 with the same type, 3 with another type, and 4. Then
        // 1 is erased, 2 is kept, and 3 and 4 are written anew.
        std::vector<emberlume::id_t> stale;
        for (const auto& [id, value] : values) {
            if (!parameters.contains(id)) {
                stale.push_back(id);
            }
        }
        for (emberlume::id_t id : stale) {
            values.erase(id);
        }
        for (const auto& [id, definition] : parameters) {
            auto stored = values.find(id);
            if (stored != values.end() && stored->second.type() == definition.def().type()) {
                continue;
            }
            // Both tests guard the next line: node(id) is asked only for a node the graph
            // contains, and front() only on a list that is not empty. Otherwise the value in the
            // parameter's definition is used.
            bool fromNode = graph.containsNode(id) && !graph.node(id).parameters().empty();
            values[id] = fromNode ? graph.node(id).parameters().front() : definition.def();
        }
    }
}

}
