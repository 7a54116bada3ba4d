#pragma once

#include <cstddef>
#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <imgui.h>

#include "editor/property/EffectObjectId.h"
#include "editor/ui/scene/DrawDomain.h"
#include "editor/ui/scene/SceneState.h"
#include "engine/common/Id.h"
#include "engine/effect/SceneGraph.h"

namespace lumeditor::ui {

// A drag handle of the 2D scene view: a circle or square that follows the mouse in the plane
// z = 0 while dragged. It turns a drag into a new position (of a point, a node or a keyframe),
// an angle and length about an origin, or a distance along one of a node's axes; the overlay
// that owns it reads the result and queues the edits. Overlapping handles are arbitrated by the
// scene state: a click only posts a request, and the handle follows the mouse from the frame
// after it became the active gizmo until the left button is released.
class TransformationGizmo2d {
public:
    enum class Geometry : std::int32_t { circle = 0, rectangle = 1 };

    // Keyframes at the very end of a repeating node's life would be evaluated at the wrap to
    // life 0; they are taken just before it.
    static constexpr double maxKeyframePosition = 0.9999;

    TransformationGizmo2d(SceneState& sceneState, int gizmoIndex);

    Geometry geometry() const { return handleGeometry; }
    void geometry(Geometry geometry) { handleGeometry = geometry; }
    // With `worldSize` the size is a world length and the handle follows the zoom; otherwise
    // it is a radius in pixels.
    void size(double size, bool worldSize) {
        handleSize = size;
        worldSizeFlag = worldSize;
    }
    double size() const { return handleSize; }
    bool worldSize() const { return worldSizeFlag; }
    bool showActive() const { return showActiveFlag; }
    void showActive(bool showActive) { showActiveFlag = showActive; }
    ImU32 color() const { return normalColor; }
    void color(ImU32 color) { normalColor = color; }
    ImU32 activeColor() const { return draggedColor; }
    void activeColor(ImU32 color) { draggedColor = color; }
    int gizmoIndex() const { return index; }
    // Whether the last display call was part of a drag (also when the mouse stood still).
    bool modified() const { return modifiedFlag; }

    // The handle at a world position, moved to the mouse while dragged (z becomes 0).
    void display(const DrawDomain& domain, const property::EffectObjectId& object, glm::dvec3& position);
    // A handle at origin + length x (direction turned counter-clockwise by the angle, degrees).
    // A drag sets the length to the handle's distance from the origin and the angle to the
    // signed angle from the direction, negative clockwise; dragged onto the origin, or with a
    // direction of no length, both stay as they were.
    void display(const DrawDomain& domain, const property::EffectObjectId& object, double& angle, double& length,
                 const glm::dvec2& direction, const glm::dvec2& origin);
    // A handle on the node's world base position (time 0); returns the position in the
    // parent's space that puts the node under the handle. While the parent's base transform
    // cannot be inverted, a drag leaves the node where it is.
    glm::dvec3 display(const DrawDomain& domain, const emberlume::SceneGraph& sceneGraph, emberlume::id_t nodeId);
    // The same for one keyframe of the node's position curve, at the keyframe's time.
    // std::out_of_range for an index beyond the last keyframe.
    glm::dvec3 display(const DrawDomain& domain, const emberlume::SceneGraph& sceneGraph, emberlume::id_t nodeId,
                       std::size_t keyframeIndex);
    // A handle at the node's position plus the offset, scaled by the node's world x (or y)
    // scale and turned by its angle in the plane; returns the signed distance dragged along
    // the offset's direction, in the parent's scale. 0 without a drag and where no direction
    // or parent scale can be divided by.
    double displayDeltaX(const DrawDomain& domain, const emberlume::SceneGraph& sceneGraph, emberlume::id_t nodeId,
                         const glm::dvec2& offset);
    double displayDeltaY(const DrawDomain& domain, const emberlume::SceneGraph& sceneGraph, emberlume::id_t nodeId,
                         const glm::dvec2& offset);

private:
    glm::dvec3 displayNode(const DrawDomain& domain, const emberlume::SceneGraph& sceneGraph, emberlume::id_t nodeId,
                           const emberlume::RuntimeContext& context);
    double displayDelta(const DrawDomain& domain, const emberlume::SceneGraph& sceneGraph, emberlume::id_t nodeId,
                        const glm::dvec2& offset, int component);

    SceneState& sceneState;
    int index = 0;
    Geometry handleGeometry = Geometry::circle;
    double handleSize = 1.0;
    bool worldSizeFlag = true;
    bool showActiveFlag = false;
    ImU32 normalColor = 0xFF000000;
    ImU32 draggedColor = 0xFF000000;
    bool modifiedFlag = false;
};

}
