#pragma once

#include <cstddef>
#include <optional>

#include <glm/mat4x4.hpp>

#include "editor/property/EffectObjectId.h"
#include "editor/ui/scene/DrawDomain.h"
#include "editor/ui/scene/SceneState.h"
#include "engine/common/Id.h"
#include "engine/common/Transform.h"
#include "engine/effect/SceneGraph.h"

namespace lumeditor::ui {

// The 3D manipulator of the scene view for one kind of edit (move, rotate or scale) along the
// chosen world axes, with optional snapping. It edits a matrix, a node's world base transform
// or one keyframe's, and reports whether it changed it in this frame. The drag itself lives in
// the scene state's one manipulator, keyed by object and gizmo index, so that one press drags
// one gizmo; the scene state's active gizmo names the gizmo that changed its matrix in the
// previous frame.
class TransformationGizmo3d {
public:
    // The last keyframe of a repeating node is taken just before the wrap to life 0.
    static constexpr double maxKeyframePosition = 0.9999;

    TransformationGizmo3d(SceneState& sceneState, int gizmoIndex, GizmoType3d type);

    GizmoType3d type() const { return gizmoType; }
    void type(GizmoType3d type) { gizmoType = type; }
    void enableAxes(bool x, bool y, bool z) {
        xAxis = x;
        yAxis = y;
        zAxis = z;
    }
    bool xAxisEnabled() const { return xAxis; }
    bool yAxisEnabled() const { return yAxis; }
    bool zAxisEnabled() const { return zAxis; }
    // Step of the change since the drag started (distance, degrees or scale factor); empty,
    // zero or not finite for none.
    void snapDistance(std::optional<double> distance) { snap = distance; }
    const std::optional<double>& snapDistance() const { return snap; }
    int gizmoIndex() const { return index; }
    // Whether the last display changed the matrix; false while a held gizmo stands still.
    bool modified() const { return modifiedFlag; }
    // Whether this gizmo was being dragged after the last display.
    bool used() const { return usedFlag; }

    // The manipulator operations (`gizmo::Operation` bits) the type and axes offer.
    unsigned operations() const;

    void display(const DrawDomain& domain, const property::EffectObjectId& object, glm::dmat4& matrix);
    // On the node's world base transform (time 0); returns the local transform that gives the
    // manipulated world transform, which may have a collapsed axis of the node's own. A
    // manipulation that cannot be brought back into the node's space (a collapsed parent)
    // changes nothing and returns the node's current local base transform.
    emberlume::Transform display(const DrawDomain& domain, const emberlume::SceneGraph& sceneGraph,
                                 emberlume::id_t nodeId);
    // The same at one keyframe's time of the node's position curve. std::out_of_range for an
    // index beyond the last keyframe.
    emberlume::Transform display(const DrawDomain& domain, const emberlume::SceneGraph& sceneGraph,
                                 emberlume::id_t nodeId, std::size_t keyframeIndex);

private:
    emberlume::Transform displayNode(const DrawDomain& domain, const emberlume::SceneGraph& sceneGraph,
                                     emberlume::id_t nodeId, const emberlume::RuntimeContext& context);
    // The manipulator's id: one per object and gizmo, so a drag never passes to another node.
    int manipulatorId(const property::EffectObjectId& object) const;

    SceneState& sceneState;
    int index = 0;
    GizmoType3d gizmoType = GizmoType3d::translation;
    bool xAxis = true;
    bool yAxis = true;
    bool zAxis = true;
    std::optional<double> snap;
    bool modifiedFlag = false;
    bool usedFlag = false;
};

}
