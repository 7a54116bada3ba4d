#pragma once

#include <imgui.h>

#include "editor/rendering/Camera.h"
#include "editor/settings/SceneSettings.h"
#include "editor/ui/scene/DrawDomain.h"
#include "editor/ui/scene/SceneState.h"
#include "engine/asset/EffectAsset.h"
#include "engine/engine/EffectEngine.h"

namespace lumeditor::ui {

class SelectionState;

// Root of everything drawn over the scene image.
class Overlay {
public:
    virtual ~Overlay() = default;
};

// Base of every scene overlay: what an overlay needs to draw (the shared scene state, the
// editor's selection, the asset and simulation shown, the scene preferences) and the camera
// and drawing domain of the current frame. The scene window owns the overlays, hands them the
// asset and engine of every new project, and calls `draw` once a frame while the scene image's
// child region is the current window.
//
// Overlays read the project through const pointers and never keep a reference into it across
// frames: an undo replaces the whole asset.
class SceneOverlay : public Overlay {
public:
    SceneOverlay(SceneState& sceneState, SelectionState& selectionState);
    ~SceneOverlay() override = default;
    SceneOverlay(const SceneOverlay&) = delete;
    SceneOverlay& operator=(const SceneOverlay&) = delete;

    // Top-left screen corner and extent of the square scene frame. Draws nothing while
    // disabled or without the data the overlay needs.
    virtual void draw(ImVec2 position, ImVec2 size) = 0;

    void effectAsset(const emberlume::EffectAsset* asset) { assetPointer = asset; }
    void effectEngine(const emberlume::EffectEngine* engine) { enginePointer = engine; }
    void sceneSettings(const settings::SceneSettings* settings) { settingsPointer = settings; }
    // Null until handed over.
    const emberlume::EffectAsset* effectAsset() const { return assetPointer; }
    const emberlume::EffectEngine* effectEngine() const { return enginePointer; }
    const settings::SceneSettings* sceneSettings() const { return settingsPointer; }
    void enable(bool enabled) { enabledFlag = enabled; }
    bool enabled() const { return enabledFlag; }

protected:
    // The overlays' camera: the asset's camera settings at aspect ratio 1 (the scene frame is
    // square). Requires an asset.
    rendering::Camera createSceneCamera() const;
    // Over the current window's draw list. Requires an asset.
    DrawDomain createDrawDomain(ImVec2 position, ImVec2 size) const;

    SceneState& sceneState;
    SelectionState& selectionState;

private:
    const emberlume::EffectAsset* assetPointer = nullptr;
    const emberlume::EffectEngine* enginePointer = nullptr;
    const settings::SceneSettings* settingsPointer = nullptr;
    bool enabledFlag = true;
};

}
