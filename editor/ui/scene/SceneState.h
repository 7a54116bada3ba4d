#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "editor/gizmo/Manipulator.h"
#include "editor/property/EffectObjectId.h"

namespace lumeditor::ui {

// The kind of 3D manipulator shown for the selected node.
enum class GizmoType3d : std::int32_t {
    translation = 0,
    rotation = 1,
    scaling = 2,
};

// What the scene view remembers across frames, shared by every overlay and gizmo: the gizmo
// being dragged and the 3D gizmo kind. Gizmos overlap on screen, so a press does not make a
// gizmo active at once: every pressed gizmo posts a request while the overlays draw, and at the
// end of the frame the scene window resolves them so that exactly one becomes active.
//
// A gizmo is named by the object it edits and an index that its overlay chooses, unique among
// the gizmos that can be shown for one object.
class SceneState {
public:
    // Higher wins; it is asked several times for the same request and must not change anything.
    using GizmoPriority = std::function<int(const property::EffectObjectId&, int)>;

    // Each frame before the overlays draw: ends the drag of the active gizmo when the button is
    // up or a frame went by without this call (its handle may not be shown to see the release),
    // and points the manipulator at the frame's draw list and scene frame.
    void beginFrame(ImDrawList* drawList, const gizmo::Viewport& viewport);

    void requestGizmoSelection(const property::EffectObjectId& object, int gizmoIndex);
    // The highest priority among this frame's requests becomes active (the earliest of equals),
    // and the requests are dropped. Without a request the active gizmo stays as it is.
    void resolveGizmoSelection(const GizmoPriority& priority);
    void selectGizmo(const property::EffectObjectId& object, int gizmoIndex);
    void deselectGizmo();
    bool selected(const property::EffectObjectId& object, int gizmoIndex) const;

    const std::optional<property::EffectObjectId>& activeObject() const { return activeObjectId; }
    const std::optional<int>& activeGizmo() const { return activeGizmoIndex; }
    const std::vector<std::pair<property::EffectObjectId, int>>& gizmoRequests() const { return requests; }

    GizmoType3d gizmoType() const { return type; }
    void gizmoType(GizmoType3d gizmoType) { type = gizmoType; }

    // The scene view's 3D manipulator, one for all 3D gizmos so that one press starts one
    // drag; `beginFrame` points it at the frame's draw list and scene frame.
    gizmo::Manipulator& manipulator() { return sceneManipulator; }
    const gizmo::Manipulator& manipulator() const { return sceneManipulator; }

private:
    // Set and cleared together.
    std::optional<property::EffectObjectId> activeObjectId;
    std::optional<int> activeGizmoIndex;
    GizmoType3d type = GizmoType3d::translation;
    std::vector<std::pair<property::EffectObjectId, int>> requests;
    gizmo::Manipulator sceneManipulator;
    // ImGui's frame count at the last beginFrame.
    int lastFrame = -1;
};

}
