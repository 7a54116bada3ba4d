#pragma once

#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/common/Id.h"
#include "engine/common/Transform.h"
#include "engine/effect/RuntimeContext.h"
#include "engine/effect/SceneGraph.h"

namespace lumeditor::ui {

// Editing handles work on a node's keyframes alone at simulation time 0, whatever the
// playback time, and hand results back through the parent's world base transform.
struct BaseTransforms {
    emberlume::Transform global;
    emberlume::Transform parent;
};

// Below this a scale component counts as collapsed: a transform with such an axis cannot be
// inverted nor read back as angles, and a handle that would write it writes the floor instead.
inline constexpr double minimumGizmoScale = 1e-4;

// Time 0, time step 0, no triggers.
emberlume::RuntimeContext baseContext();
// The context at a keyframe of the node's position curve: start + duration x the keyframe's
// position, the position limited to `maxPosition` so that the last keyframe of a repeating
// node is not evaluated at the wrap to life 0. std::out_of_range for an index beyond the last
// keyframe.
emberlume::RuntimeContext keyframeContext(const emberlume::Node& node, std::size_t keyframeIndex,
                                          double maxPosition);
BaseTransforms baseTransforms(const emberlume::SceneGraph& sceneGraph, emberlume::id_t nodeId,
                              const emberlume::RuntimeContext& context);

// The inverse, or nothing when an axis has (nearly) collapsed or the result is not finite.
std::optional<glm::dmat4> safeInverse(const glm::dmat4& matrix);
bool finiteMatrix(const glm::dmat4& matrix);
bool finiteVector(const glm::dvec3& vector);
// Whether every axis (column 0 to 2) is at least `minimumGizmoScale` long.
bool axesAboveFloor(const glm::dmat4& matrix);
// The rotation (degrees) of a transform whose axes may be mirrored: the axes whose sign is
// negative are flipped back first, so that a mirrored node reads the angles it was built with.
// One collapsed axis is rebuilt from the other two; nothing when two have collapsed or the two
// left are parallel.
std::optional<glm::dvec3> rotationOf(const glm::dmat4& matrix, const glm::dvec3& scaleSigns);
// The axis lengths carrying the signs given, so that a mirrored node stays mirrored.
glm::dvec3 signedScaleOf(const glm::dmat4& matrix, const glm::dvec3& scaleSigns);
// +1 or -1 per component (+1 for 0 and NaN).
glm::dvec3 signsOf(const glm::dvec3& vector);

}
