/*
 * Draws a draggable handle and turns its drag into a position, an angle and length, or a shift
 * along one axis. The other forms all compute a world position, pass it through the first
 * `display` and convert what comes back. That method only requests the selection on a press; the
 * handle follows the mouse once `SceneState` reports it as active. `modifiedFlag` describes the
 * latest call alone, so it has to be read before the next handle is displayed.
 */
#include "editor/ui/scene/TransformationGizmo2d.h"

#include <algorithm>
#include <cmath>

#include "editor/ui/ImGuiDrawUtil.h"
#include "editor/ui/scene/BaseTransforms.h"
#include "engine/common/Transform.h"

namespace lumeditor::ui {

namespace {

property::EffectObjectId nodeObject(emberlume::id_t nodeId) {
    return property::EffectObjectId(nodeId, property::EffectObjectType::node);
}

// Counterclockwise with y pointing up: (1, 0) turned by 90 degrees becomes (0, 1).
glm::dvec2 turned(const glm::dvec2& v, double degrees) {
    double a = degrees * emberlume::Transform::degreesToRadians;
    double c = std::cos(a);
    double s = std::sin(a);
    return glm::dvec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

// The plane angle of a node's world transform; a collapsed axis has none, and the handle then
// lies unturned.
double planeAngle(const emberlume::Transform& transform) {
    std::optional<glm::dvec3> rotation = rotationOf(transform.matrix(), glm::dvec3(1.0));
    return rotation ? rotation->x : 0.0;
}

}

TransformationGizmo2d::TransformationGizmo2d(SceneState& sceneState, int gizmoIndex)
    : sceneState(sceneState), index(gizmoIndex) {}

void TransformationGizmo2d::display(const DrawDomain& domain, const property::EffectObjectId& object,
                                    glm::dvec3& position) {
    // Cleared first, so that the early return after a click reports no change.
    modifiedFlag = false;
    ImVec2 s = domain.worldToScreen(position);
    double radius = handleSize;
    if (worldSizeFlag) {
        // The world size is projected by shifting the centre and measuring the horizontal distance
        // on screen, so the handle grows and shrinks with the zoom.
        radius = std::abs(domain.worldToScreen(position + glm::dvec3(handleSize)).x - s.x);
    }
    // A handle of no or unreadable size cannot be hit; it is drawn as nothing rather than passing
    // NaN to the draw list.
    if (!std::isfinite(radius) || !std::isfinite(s.x) || !std::isfinite(s.y)) {
        radius = 0.0;
    }
    // Goes into the draw call as whether this gizmo is active and may come back changed. If it
    // comes back false while the state still holds the gizmo, the last branch below releases it.
    bool dragging = sceneState.selected(object, index);
    bool clicked = false;
    ImU32 colour = dragging || showActiveFlag ? draggedColor : normalColor;
    auto r = static_cast<float>(radius);
    if (handleGeometry == Geometry::rectangle) {
        ImGui::DrawDraggableRectangle(domain.drawList(), ImVec2(s.x - r, s.y - r), ImVec2(s.x + r, s.y + r), colour,
                                      ImGuiMouseCursor_Hand, clicked, dragging);
    } else {
        ImGui::DrawDraggableCircle(domain.drawList(), s, r, colour, ImGuiMouseCursor_Hand, clicked, dragging);
    }
    if (clicked) {
        if (sceneState.activeGizmo().has_value()) {
            // A click while another drag is still held (its release not yet seen) starts
            // nothing; a click on the held handle itself lets it go.
            if (sceneState.selected(object, index)) {
                sceneState.deselectGizmo();
            }
            return;
        }
        sceneState.requestGizmoSelection(object, index);
    }
    modifiedFlag = dragging;
    if (dragging) {
        // The centre jumps to the mouse on the plane z = 0, so a dragged position loses its z. If
        // the mouse maps to no finite point, the position stays.
        glm::dvec3 mouse = domain.screenToWorld(ImGui::GetIO().MousePos, 0.0);
        if (std::isfinite(mouse.x) && std::isfinite(mouse.y)) {
            position = glm::dvec3(mouse.x, mouse.y, 0.0);
        }
    } else if (sceneState.selected(object, index)) {
        sceneState.deselectGizmo();
    }
}

// Angle and length are rewritten only by a drag. The angle counts from `direction`, whose own
// length does not matter.
void TransformationGizmo2d::display(const DrawDomain& domain, const property::EffectObjectId& object, double& angle,
                                    double& length, const glm::dvec2& direction, const glm::dvec2& origin) {
    double directionLength = glm::length(direction);
    glm::dvec2 unit = directionLength > 0.0 ? direction / directionLength : glm::dvec2(0.0);
    // Direction (1, 0), length 2 and angle 90 put the handle at origin + (0, 2). A zero direction
    // puts it on the origin itself.
    glm::dvec2 start = origin + length * turned(unit, angle);
    glm::dvec3 handle(start, 0.0);
    display(domain, object, handle);
    if (!modifiedFlag) {
        return;
    }
    glm::dvec2 v = glm::dvec2(handle) - origin;
    double distance = glm::length(v);
    // A handle on the origin has no angle, and without a direction there is nothing to measure
    // from; both values then stay as they were.
    if (!(distance > 0.0) || !std::isfinite(distance) || !(directionLength > 0.0)) {
        return;
    }
    glm::dvec2 vn = v / distance;
    // Rounding can push the dot product of two unit vectors just past 1, where `acos` would give
    // NaN.
    double degrees = std::acos(std::clamp(glm::dot(vn, unit), -1.0, 1.0)) * emberlume::Transform::radiansToDegrees;
    // `acos` gives only 0 to 180, so the side comes from the cross product. For direction (1, 0)
    // and a handle at (0, -3) it is 1, and 90 becomes -90. Full turns are not kept: an angle of
    // 270 also turns into -90 when dragged.
    if (vn.x * unit.y - vn.y * unit.x > 0.0) {
        degrees = -degrees;
    }
    length = distance;
    angle = degrees;
}

glm::dvec3 TransformationGizmo2d::display(const DrawDomain& domain, const emberlume::SceneGraph& sceneGraph,
                                          emberlume::id_t nodeId) {
    return displayNode(domain, sceneGraph, nodeId, baseContext());
}

glm::dvec3 TransformationGizmo2d::display(const DrawDomain& domain, const emberlume::SceneGraph& sceneGraph,
                                          emberlume::id_t nodeId, std::size_t keyframeIndex) {
    return displayNode(domain, sceneGraph, nodeId,
                       keyframeContext(sceneGraph.at(nodeId), keyframeIndex, maxKeyframePosition));
}

// Returns the position in the parent's space whether or not the handle was dragged; `modifiedFlag`
// tells the two cases apart.
glm::dvec3 TransformationGizmo2d::displayNode(const DrawDomain& domain, const emberlume::SceneGraph& sceneGraph,
                                              emberlume::id_t nodeId, const emberlume::RuntimeContext& context) {
    BaseTransforms base = baseTransforms(sceneGraph, nodeId, context);
    glm::dvec3 p = base.global.position();
    display(domain, nodeObject(nodeId), p);
    std::optional<glm::dmat4> parentInverse = safeInverse(base.parent.matrix());
    glm::dvec3 local(0.0);
    if (parentInverse) {
        // With an unturned, unscaled parent at (5, 0, 0), a handle dragged to (7, 1, 0) gives the
        // local position (2, 1, 0).
        local = glm::dvec3(*parentInverse * glm::dvec4(p, 1.0));
    }
    if (!parentInverse || !finiteVector(local)) {
        // No local position puts the node under the handle: the node stays where it is.
        modifiedFlag = false;
        return sceneGraph.localBaseTransform(nodeId, context).position();
    }
    return local;
}

double TransformationGizmo2d::displayDeltaX(const DrawDomain& domain, const emberlume::SceneGraph& sceneGraph,
                                            emberlume::id_t nodeId, const glm::dvec2& offset) {
    return displayDelta(domain, sceneGraph, nodeId, offset, 0);
}

double TransformationGizmo2d::displayDeltaY(const DrawDomain& domain, const emberlume::SceneGraph& sceneGraph,
                                            emberlume::id_t nodeId, const glm::dvec2& offset) {
    return displayDelta(domain, sceneGraph, nodeId, offset, 1);
}

// Returns how far the node has to move along `offset`, in the parent's units, to bring the handle
// under the mouse. It is measured from the handle's place in this frame, not from where the drag
// began, and is 0 without a drag.
double TransformationGizmo2d::displayDelta(const DrawDomain& domain, const emberlume::SceneGraph& sceneGraph,
                                           emberlume::id_t nodeId, const glm::dvec2& offset, int component) {
    BaseTransforms base = baseTransforms(sceneGraph, nodeId, baseContext());
    double angle = planeAngle(base.global);
    double k = base.global.scale()[component];
    glm::dvec2 h = turned(k * offset, angle);
    glm::dvec3 start = base.global.position() + glm::dvec3(h, 0.0);
    glm::dvec3 p = start;
    display(domain, nodeObject(nodeId), p);
    glm::dvec2 direction = turned(offset, angle);
    double directionLength = glm::length(direction);
    double parentScale = base.parent.scale()[component];
    // Written as negated comparisons so that NaN ends here too. A nearly collapsed parent would
    // turn a small mouse movement into a huge shift.
    if (!(directionLength > 0.0) || !(parentScale >= minimumGizmoScale)) {
        return 0.0;
    }
    // The projection drops movement across the axis. With offset (1, 0), no rotation and a parent
    // scale of 2, dragging by (3, 1) gives 3 / 2 = 1.5.
    double d = glm::dot(glm::dvec2(p - start), direction / directionLength) / parentScale;
    return std::isfinite(d) ? d : 0.0;
}

}
