#pragma once

#include <memory>

#include "editor/ui/ObjectMenus.h"

namespace emberlume {
class EffectAsset;
}

namespace lumeditor::ui {

class SceneCameraController;
class SelectionState;

// A bar's set of add and edit menus, which may be plugged in after the bar has been handed the
// project: it keeps what the menus are to know and hands it to a set when one arrives.
class ObjectMenuHost {
public:
    // Replaces the add and edit menus; they are told the project and repositories handed so far.
    void objectMenus(std::unique_ptr<ObjectMenus> plugged);
    ObjectMenus* objectMenus() const { return current.get(); }

    // Passed on to the node add menu.
    void effectPreset2dRepository(const assets::EffectPresetPathRepository* repository);
    void effectPreset3dRepository(const assets::EffectPresetPathRepository* repository);
    void emitterPreset2dRepository(const assets::EffectPresetPathRepository* repository);
    void emitterPreset3dRepository(const assets::EffectPresetPathRepository* repository);

protected:
    ~ObjectMenuHost() = default;
    void menusEffectAsset(const emberlume::EffectAsset* asset);

private:
    std::unique_ptr<ObjectMenus> current;
    const emberlume::EffectAsset* asset = nullptr;
    const assets::EffectPresetPathRepository* effect2d = nullptr;
    const assets::EffectPresetPathRepository* effect3d = nullptr;
    const assets::EffectPresetPathRepository* emitter2d = nullptr;
    const assets::EffectPresetPathRepository* emitter3d = nullptr;
};

// What the title bar and the tool bar do alike: the editor camera's zoom steps and the add and
// edit entries of the selected object.
namespace mainbar {

// The 2D zoom as the user sees it (1 = 100 %), the inverse of the camera settings' zoom.
double shownZoom(const emberlume::EffectAsset& asset);
// A project is open and, in 2D, the camera's zoom limit is not yet reached; a 3D camera moves
// forward and back without limit.
bool canZoomIn(const emberlume::EffectAsset* asset);
bool canZoomOut(const emberlume::EffectAsset* asset);
// One step in (+1) or out (-1) through the camera controller, which sends the camera event.
void zoom(SceneCameraController& cameraController, const emberlume::EffectAsset& asset, double steps);

// The node add entries under the selected node, then the particle type add entries under
// the selected particle type.
void displayAddEntries(ObjectMenus* menus, const SelectionState& selection);
// The selected particle type's edit entries when one is selected, else the selected node's.
void displayEditEntries(ObjectMenus* menus, const SelectionState& selection, bool iconsOnly);

}

}
