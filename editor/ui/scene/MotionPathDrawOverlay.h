#pragma once

#include <optional>
#include <vector>

#include <glm/vec3.hpp>
#include <imgui.h>

#include "editor/property/EffectObjectId.h"
#include "editor/ui/scene/SceneOverlay.h"
#include "engine/common/Transform.h"
#include "engine/computegraph/AnimatedProperty.h"

namespace lumeditor::ui {

// Freehand drawing of a node's position path or a particle type's motion path in a 2D effect.
// The interface root enables the overlay and calls `reset` with the path to continue; the
// first frame projects that path into the stroke, a left-button drag over the scene view adds
// points to it, and the release turns the stroke into evenly timed keyframes, sent as one
// queued event, and switches the overlay off. A right click before the first point cancels.
//
// Stroke points lie in the plane z = 0 of the scene. A node's keyframes are in its parent's
// space, so they go through the parent's base transform at time 0 on the way to the screen
// and through its inverse on the way back; a particle type's path is drawn as it is.
class MotionPathDrawOverlay final : public SceneOverlay {
public:
    static constexpr float motionPathPointRadius = 8.0f;
    static const ImU32 motionPathColor;

    MotionPathDrawOverlay(SceneState& sceneState, SelectionState& selectionState);

    // Neither clears the stroke nor enables the overlay: the caller enables it.
    void reset(const property::EffectObjectId& object, const emberlume::AnimatedProperty<glm::dvec3>& path);
    void draw(ImVec2 position, ImVec2 size) override;

    const property::EffectObjectId& object() const { return objectId; }
    // Screen points in drawing order.
    const std::vector<ImVec2>& stroke() const { return strokePoints; }

    // The template with its keyframes replaced by the values, evenly spaced over [0, 1] (a
    // single value at 0), with zero control values, a fresh cache and a recalculated result.
    static emberlume::AnimatedProperty<glm::dvec3> timedPath(const emberlume::AnimatedProperty<glm::dvec3>& path,
                                                             const std::vector<glm::dvec3>& values);

private:
    bool objectExists() const;
    // Where the path's values live: the parent's base transform at time 0 for a node, the
    // identity for a particle type.
    emberlume::Transform pathTransform() const;
    void record(const DrawDomain& domain);
    void finish(const DrawDomain& domain);
    void cancel();
    void drawHint() const;

    property::EffectObjectId objectId;
    emberlume::AnimatedProperty<glm::dvec3> path;
    std::vector<ImVec2> strokePoints;
    // The path's own values for the stroke's first points, which came from it: sending them
    // back unchanged spares them a round trip through single-precision screen coordinates.
    std::vector<glm::dvec3> projectedValues;
    bool strokeProjectionPending = false;
};

}
