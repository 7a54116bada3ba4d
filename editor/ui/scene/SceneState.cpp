/*
 * Turns the presses gathered during a frame into one active gizmo and keeps it active while the
 * drag lasts. A gizmo chosen by `resolveGizmoSelection` survives the next `beginFrame` only with
 * the button still down.
 */
#include "editor/ui/scene/SceneState.h"

#include <imgui.h>

namespace lumeditor::ui {

void SceneState::beginFrame(ImDrawList* drawList, const gizmo::Viewport& viewport) {
    const int frame = ImGui::GetFrameCount();
    // After a call in frame 7 only frame 8 keeps the drag; a second call within frame 7 would end
    // it too.
    if (!ImGui::GetIO().MouseDown[0] || frame != lastFrame + 1) {
        deselectGizmo();
    }
    lastFrame = frame;
    sceneManipulator.beginFrame(drawList, viewport);
}

void SceneState::requestGizmoSelection(const property::EffectObjectId& object, int gizmoIndex) {
    requests.emplace_back(object, gizmoIndex);
}

void SceneState::resolveGizmoSelection(const GizmoPriority& priority) {
    if (requests.empty()) {
        return;
    }
    const auto* best = &requests.front();
    for (const auto& request : requests) {
        if (priority(best->first, best->second) < priority(request.first, request.second)) {
            best = &request;
        }
    }
    selectGizmo(best->first, best->second);
    // `best` points into `requests`, so the list is emptied only after the selection has been
    // copied out.
    requests.clear();
}

void SceneState::selectGizmo(const property::EffectObjectId& object, int gizmoIndex) {
    activeObjectId = object;
    activeGizmoIndex = gizmoIndex;
}

void SceneState::deselectGizmo() {
    activeObjectId.reset();
    activeGizmoIndex.reset();
}

bool SceneState::selected(const property::EffectObjectId& object, int gizmoIndex) const {
    return activeObjectId.has_value() && activeGizmoIndex.has_value() && *activeObjectId == object &&
           *activeGizmoIndex == gizmoIndex;
}

}
