/*
 * Builds the overlays' camera and drawing domain anew on each call, so both follow the asset's
 * current camera settings; the asset pointer is dereferenced unchecked and must be set first.
 */
#include "editor/ui/scene/SceneOverlay.h"

namespace lumeditor::ui {

SceneOverlay::SceneOverlay(SceneState& sceneState, SelectionState& selectionState)
    : sceneState(sceneState), selectionState(selectionState) {}

rendering::Camera SceneOverlay::createSceneCamera() const {
    return rendering::Camera(assetPointer->cameraSettings(), 1.0, assetPointer->effect().is3d());
}

DrawDomain SceneOverlay::createDrawDomain(ImVec2 position, ImVec2 size) const {
    rendering::Camera camera = createSceneCamera();
    return DrawDomain(ImGui::GetWindowDrawList(), position, size, camera.viewMatrix(), camera.projectionMatrix());
}

}
