/*
 * Remembers the project and four preset repositories for a set of menus that may come and go, and
 * holds the zoom and menu entry helpers. Each setter stores its pointer first and then passes it
 * to the current set, if there is one; plugging in a set replays all five stored pointers, so the
 * order of the calls does not matter. The pointers are borrowed, and null stands for none.
 */
#include "editor/ui/MainBarCommands.h"

#include <utility>

#include "editor/ui/SelectionState.h"
#include "editor/ui/scene/SceneCameraController.h"
#include "engine/asset/EffectAsset.h"

namespace lumeditor::ui {

void ObjectMenuHost::objectMenus(std::unique_ptr<ObjectMenus> plugged) {
    current = std::move(plugged);
    // A null set is accepted and leaves the host without menus; the stored pointers stay for the
    // next set.
    if (current) {
        current->effectAsset(asset);
        current->effectPreset2dRepository(effect2d);
        current->effectPreset3dRepository(effect3d);
        current->emitterPreset2dRepository(emitter2d);
        current->emitterPreset3dRepository(emitter3d);
    }
}

void ObjectMenuHost::menusEffectAsset(const emberlume::EffectAsset* value) {
    asset = value;
    if (current) {
        current->effectAsset(value);
    }
}

void ObjectMenuHost::effectPreset2dRepository(const assets::EffectPresetPathRepository* repository) {
    effect2d = repository;
    if (current) {
        current->effectPreset2dRepository(repository);
    }
}

void ObjectMenuHost::effectPreset3dRepository(const assets::EffectPresetPathRepository* repository) {
    effect3d = repository;
    if (current) {
        current->effectPreset3dRepository(repository);
    }
}

void ObjectMenuHost::emitterPreset2dRepository(const assets::EffectPresetPathRepository* repository) {
    emitter2d = repository;
    if (current) {
        current->emitterPreset2dRepository(repository);
    }
}

void ObjectMenuHost::emitterPreset3dRepository(const assets::EffectPresetPathRepository* repository) {
    emitter3d = repository;
    if (current) {
        current->emitterPreset3dRepository(repository);
    }
}

}

namespace lumeditor::ui::mainbar {
namespace {

// The 2D zoom range of the camera controller, as shown.
constexpr double maxShownZoom = 100.0;
constexpr double minShownZoom = 0.1;

}

// A stored zoom of 0.5 is shown as 2.0, or 200 %. A stored 0 gives infinity, for which canZoomIn
// is false and canZoomOut is true in 2D.
double shownZoom(const emberlume::EffectAsset& asset) { return 1.0 / asset.cameraSettings().zoom; }

// A zoom read from a file may be 0 or not a number; the comparisons then leave the step that
// moves away from the degenerate value enabled (or both disabled for NaN) and nothing divides
// into an integer.
bool canZoomIn(const emberlume::EffectAsset* asset) {
    return asset != nullptr && (asset->effect().is3d() || shownZoom(*asset) < maxShownZoom);
}

bool canZoomOut(const emberlume::EffectAsset* asset) {
    return asset != nullptr && (asset->effect().is3d() || shownZoom(*asset) > minShownZoom);
}

void zoom(SceneCameraController& cameraController, const emberlume::EffectAsset& asset, double steps) {
    if (asset.effect().is3d()) {
        cameraController.zoom3d(steps);
    } else {
        cameraController.zoom2d(steps);
    }
}

void displayAddEntries(ObjectMenus* menus, const SelectionState& selection) {
    if (menus == nullptr) {
        return;
    }
    // Both calls are made whatever is selected, so a set of menus has to cope with an id that is
    // not valid.
    menus->displayNodeAddEntries(selection.selectedNode());
    menus->displayParticleTypeAddEntries(selection.selectedParticleType());
}

void displayEditEntries(ObjectMenus* menus, const SelectionState& selection, bool iconsOnly) {
    if (menus == nullptr) {
        return;
    }
    emberlume::id_t particleType = selection.selectedParticleType();
    if (particleType.valid()) {
        menus->displayParticleTypeEditEntries(particleType, iconsOnly);
    } else {
        menus->displayNodeEditEntries(selection.selectedNode(), iconsOnly);
    }
}

}
