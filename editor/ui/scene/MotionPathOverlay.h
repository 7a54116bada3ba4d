#pragma once

#include <cstdint>
#include <vector>

#include <imgui.h>

#include "editor/property/EffectObjectId.h"
#include "editor/ui/scene/SceneOverlay.h"
#include "editor/ui/scene/TransformationGizmo2d.h"
#include "editor/ui/scene/TransformationGizmo3d.h"

namespace lumeditor::ui {

// The keyframed path of a node's position or a particle type's motion, edited in the view:
// a click selects a keyframe, a gizmo drags it (in 2D a handle on every keyframe, in 3D a
// translation gizmo on the selected one), Shift and a click removes it, and Shift and a click
// elsewhere appends one at the mouse. Each change is queued as the object's whole new path.
//
// A node's first keyframe is left alone, so its path never loses it here. In 3D a keyframe at
// or behind the camera is neither drawn nor clickable.
class MotionPathOverlay final : public SceneOverlay {
public:
    static constexpr float lineThickness = 2.0f;
    static constexpr float pathPointRadius = 8.0f;
    static const ImU32 pathColor;

    MotionPathOverlay(SceneState& sceneState, SelectionState& selectionState);

    void reset(const property::EffectObjectId& object) { objectId = object; }
    void draw(ImVec2 position, ImVec2 size) override;

    const property::EffectObjectId& object() const { return objectId; }
    std::uint64_t selectedPoint() const { return selectedPointIndex; }

private:
    property::EffectObjectId objectId;
    std::uint64_t selectedPointIndex = 0;
    TransformationGizmo3d pointGizmo3d;
    std::vector<TransformationGizmo2d> pointGizmos2d;
};

}
