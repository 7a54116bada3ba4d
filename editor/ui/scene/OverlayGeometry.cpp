/*
 * Does the arithmetic that the scene overlays share: gizmo indices that stay in range, node
 * lookups and poses, screen points turned into scene points, and the timing of edited paths. The
 * functions work on their arguments and keep nothing between calls. A path is edited in one of two
 * ways: appendMotionPathKeyframe adds to an existing curve, while arcLengthPath builds a new one
 * whose timing follows distance.
 */
#include "editor/ui/scene/OverlayGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/ui/scene/GizmoOverlay.h"

namespace lumeditor::ui {

std::optional<int> pointGizmoIndex(int first, std::size_t k) {
    // The limit is tested by subtraction because first + k itself could overflow: with first at
    // 2147483640 a k of 7 still fits and 8 does not. A negative first would enter the motion
    // path's range.
    if (first < 0 || k > static_cast<std::size_t>(std::numeric_limits<int>::max() - first)) {
        return std::nullopt;
    }
    return first + static_cast<int>(k);
}

std::optional<int> motionPathPointGizmoIndex(std::size_t k) {
    constexpr int first = -2;
    // The last k that fits is 2147483646, which gives the lowest int.
    if (k > static_cast<std::size_t>(first - std::numeric_limits<int>::min())) {
        return std::nullopt;
    }
    return first - static_cast<int>(k);
}

emberlume::id_t selectedNodeIn(const emberlume::SceneGraph& sceneGraph, emberlume::id_t selected) {
    return sceneGraph.contains(selected) ? selected : emberlume::id_t();
}

emberlume::Transform nodePose(const emberlume::SceneGraph& sceneGraph, emberlume::id_t id,
                              const emberlume::EffectEngine& engine, bool base) {
    return base ? sceneGraph.globalBaseTransform(id, baseContext())
                : sceneGraph.globalTransform(id, engine.runtimeContext(), true);
}

glm::dvec3 pointUnderScreen(const DrawDomain& domain, ImVec2 screen, bool is3d) {
    glm::dvec3 nearPoint = domain.screenToWorld(screen, 0.0);
    if (!is3d) {
        return glm::dvec3(nearPoint.x, nearPoint.y, 0.0);
    }
    glm::dvec3 farPoint = domain.screenToWorld(screen, 1.0);
    glm::dvec3 ray = farPoint - nearPoint;
    double length = glm::length(ray);
    // Written as a negation so that a NaN length is caught too; dividing by such a length would
    // spoil the point.
    if (!(length > 0.0) || !std::isfinite(length)) {
        return nearPoint;
    }
    return nearPoint + ray / length;
}

std::optional<double> translationSnap(const settings::SceneSettings* settings) {
    if (settings == nullptr || !settings->snapTranslation.enabled) {
        return std::nullopt;
    }
    return GizmoOverlay::snapDistance(*settings, GizmoType3d::translation);
}

glm::dvec3 transformPoint(const glm::dmat4& matrix, const glm::dvec3& point) {
    return glm::dvec3(matrix * glm::dvec4(point, 1.0));
}

bool motionPathObjectExists(const emberlume::EffectAsset& asset, const property::EffectObjectId& object) {
    if (!object.type) {
        return false;
    }
    if (*object.type == property::EffectObjectType::node) {
        return asset.effect().sceneGraph().contains(object.id);
    }
    return asset.effect().particleTypes().contains(object.id);
}

emberlume::Transform motionPathTransform(const emberlume::EffectAsset& asset, const property::EffectObjectId& object) {
    // An unset type compares unequal to node and so gets the identity as well.
    if (object.type == property::EffectObjectType::node) {
        return asset.effect().sceneGraph().parentBaseTransform(object.id, baseContext());
    }
    return emberlume::Transform();
}

void appendMotionPathKeyframe(emberlume::Curve<glm::dvec3>& curve, const glm::dvec3& value) {
    double last = curve.points().empty() ? 0.0 : curve.points().back().position;
    double t = last + 0.1;
    double position = t;
    if (!(t < 1.0)) {
        constexpr double leastPress = 100.0 / 101.0;
        // With the last keyframe at 1.0, t is 1.1: the others shrink by 1/1.1, the last to about
        // 0.909, and the new one sits at 1.0. With it at 0.9, 1/t would be 1 and leave it on the
        // new one's place, so leastPress moves it to about 0.891.
        double factor = std::min(leastPress, 1.0 / t);
        curve = emberlume::scaleShiftCurve(curve, factor);
        position = last;
    }
    curve.points().push_back({std::clamp(position, 0.0, 1.0), value});
    curve.controlPoints().push_back(glm::dvec3(0.0));
    curve.controlPoints().push_back(glm::dvec3(0.0));
    curve.updateCache();
}

emberlume::Curve<glm::dvec3> arcLengthPath(const std::vector<glm::dvec3>& points) {
    constexpr double shortestStep = 1e-6;
    std::vector<double> distances(points.size(), 0.0);
    for (std::size_t k = 1; k < points.size(); ++k) {
        // The least step keeps two equal neighbours from sharing one time. Points at x 0, 3 and 4
        // get the distances 0, 3 and 4 and so the positions 0, 0.75 and 1.
        distances[k] = distances[k - 1] + std::max(glm::length(points[k - 1] - points[k]), shortestStep);
    }
    double total = points.size() < 2 ? 0.0 : distances.back();
    emberlume::Curve<glm::dvec3> curve(emberlume::CurveInterpolation::linear);
    curve.adaptiveCache(true);
    curve.resizeCache(emberlume::Curve<glm::dvec3>::defaultCacheSize);
    for (std::size_t k = 0; k < points.size(); ++k) {
        double position = total > 0.0 ? std::clamp(distances[k] / total, 0.0, 1.0) : 0.0;
        curve.points().push_back({position, points[k]});
        curve.controlPoints().push_back(glm::dvec3(0.0));
        curve.controlPoints().push_back(glm::dvec3(0.0));
    }
    curve.updateCache();
    return curve;
}

}
