#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <imgui.h>

#include "editor/property/EffectObjectId.h"
#include "editor/settings/SceneSettings.h"
#include "editor/ui/scene/BaseTransforms.h"
#include "editor/ui/scene/DrawDomain.h"
#include "engine/asset/EffectAsset.h"
#include "engine/common/Curve.h"
#include "engine/common/Transform.h"
#include "engine/effect/SceneGraph.h"
#include "engine/engine/EffectEngine.h"

// Geometry that the scene overlays share: where a click lands in the scene, which points a 3D
// view may show, the spaces that paths are kept in, and the rebuilding of edited paths.
namespace lumeditor::ui {

// A 3D point whose clip-space z lies below this is at or behind the camera: projected, it would
// land mirrored on the screen, so it is neither drawn nor clickable.
inline constexpr double nearClipThreshold = 0.001;
inline bool inFrontOfCamera(const glm::dvec4& clip) { return clip.z >= nearClipThreshold; }

// Gizmo indices name one gizmo of one object across all overlays. The node overlays count
// theirs up from 0, with a handle per collider vertex or path point without end; the motion
// path overlay, which shows its gizmos on nodes of every kind, counts down from -1, so that no
// number of points makes the two ranges meet.
inline constexpr int motionPathGizmo3dIndex = -1;
// first + k, or nothing when that is beyond the range of a gizmo index.
std::optional<int> pointGizmoIndex(int first, std::size_t k);
// -2 - k, or nothing beyond the range.
std::optional<int> motionPathPointGizmoIndex(std::size_t k);

// The selected node when the scene holds it, else the null id, so that a stale selection
// selects nothing.
emberlume::id_t selectedNodeIn(const emberlume::SceneGraph& sceneGraph, emberlume::id_t selected);

// The ids of the scene's nodes of a kind, in stored order. Overlays walk ids rather than nodes:
// an edit applied at once may replace every node of the asset.
template <typename T>
std::vector<emberlume::id_t> nodeIdsOf(const emberlume::SceneGraph& sceneGraph) {
    std::vector<emberlume::id_t> ids;
    for (const auto& node : sceneGraph) {
        if (dynamic_cast<const T*>(node.get()) != nullptr) {
            ids.push_back(node->id());
        }
    }
    return ids;
}

// The node of a kind under the id, or null.
template <typename T>
const T* nodeOf(const emberlume::SceneGraph& sceneGraph, emberlume::id_t id) {
    return sceneGraph.contains(id) ? dynamic_cast<const T*>(&sceneGraph.at(id)) : nullptr;
}

// Where a node stands: its world base transform at time 0, or its world transform at the
// simulation's present with triggers.
emberlume::Transform nodeTransform(const emberlume::SceneGraph& sceneGraph, emberlume::id_t id,
                              const emberlume::EffectEngine& engine, bool base);

// The scene point under a screen point: in 2D on the plane z = 0, in 3D on the view ray one
// scene unit beyond the near plane.
glm::dvec3 pointUnderScreen(const DrawDomain& domain, ImVec2 screen, bool is3d);

// The translation snapping step of the scene preferences when snapping is on, else none.
std::optional<double> translationSnap(const settings::SceneSettings* settings);

glm::dvec3 transformPoint(const glm::dmat4& matrix, const glm::dvec3& point);

// Whether the node or particle type that a motion path belongs to is in the asset.
bool motionPathObjectExists(const emberlume::EffectAsset& asset, const property::EffectObjectId& object);
// The space of a motion path's values: a node's parent's base transform at time 0 (its
// position keyframes are in its parent's space), the identity for a particle type.
emberlume::Transform motionPathTransform(const emberlume::EffectAsset& asset, const property::EffectObjectId& object);

// Appends a keyframe 0.1 after the last one; past the end of the curve the other keyframes are
// pressed towards 0 (by at least 1 %) and the new one takes the last one's place. The cache is
// rebuilt once, after the change.
void appendMotionPathKeyframe(emberlume::Curve<glm::dvec3>& curve, const glm::dvec3& value);

// A linear path through the points, timed by arc length from 0 at the first to 1 at the last
// (a step shorter than 1e-6 counts as 1e-6; a single point sits at 0). The cache is built once,
// after all points: rebuilding it per point would make every frame of a long drag quadratic.
emberlume::Curve<glm::dvec3> arcLengthPath(const std::vector<glm::dvec3>& points);

}
