#pragma once

#include <vector>

#include <glm/vec3.hpp>
#include <imgui.h>

#include "editor/ui/scene/NodeOverlay.h"
#include "editor/ui/scene/TransformationGizmo2d.h"
#include "engine/effect/Collider.h"
#include "engine/effect/LineCollider.h"
#include "engine/effect/PlaneCollider.h"

namespace lumeditor::ui {

// The colliders of the effect and their shaping in the view. Line colliders (2D effects only)
// show a handle on every vertex; with Ctrl held, left clicks draw new vertices, which extend
// the selected line collider or, with none selected, become a new one when Ctrl is released.
// Plane colliders show as a segment (2D) or a square (3D) with the node gizmos.
//
// Vertices are kept in the collider's own space: dragged and drawn points go back through the
// inverse of the collider's base transform, so they land under the mouse on a moved, turned or
// scaled collider too.
class ColliderOverlay final : public NodeOverlay {
public:
    static constexpr int circleSegmentCount = 64;
    static constexpr float lineThickness = 4.0f;
    static constexpr double selectionSize = 0.025;
    static const ImU32 selectedColor;
    static const ImU32 unselectedColor;
    // Vertex k's handle has this index plus k.
    static constexpr int firstVertexGizmoIndex = 6;

    ColliderOverlay(SceneState& sceneState, SelectionState& selectionState);

    void draw(ImVec2 position, ImVec2 size) override;

    // The points drawn with Ctrl held and not yet sent, in scene coordinates.
    const std::vector<glm::dvec3>& drawnVertices() const { return drawnPoints; }

private:
    void drawCollider(const DrawDomain& domain, const emberlume::Collider& collider, bool base, bool selected) const;
    void drawLineCollider(const DrawDomain& domain, const emberlume::LineCollider& collider, bool base,
                          bool selected) const;
    void drawPlaneCollider(const DrawDomain& domain, const emberlume::PlaneCollider& collider, bool base,
                           bool selected) const;
    void drawColliderControls(const DrawDomain& domain, const emberlume::Collider& collider, bool selected);
    void drawLineColliderControls(const DrawDomain& domain, const emberlume::LineCollider& collider, bool selected);
    void drawPlaneColliderControls(const DrawDomain& domain, const emberlume::PlaneCollider& collider,
                                   bool selected);
    void drawVertices(const DrawDomain& domain);
    void finishDrawing(const emberlume::LineCollider* target);
    emberlume::Transform pose(const emberlume::Node& node, bool base) const;
    // A filled disc of a quarter of the handle size at the scene point.
    void drawVertexDisc(const DrawDomain& domain, const glm::dvec3& point, ImU32 color) const;
    bool is3d() const;

    std::vector<TransformationGizmo2d> vertexGizmos;
    std::vector<glm::dvec3> drawnPoints;
};

}
