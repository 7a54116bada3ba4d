#pragma once

#include <array>

#include <glm/vec3.hpp>

#include "editor/rendering/Camera.h"
#include "editor/rendering/Plane.h"

namespace lumeditor::rendering {

// Six planes with normals pointing inwards, in the order top, bottom, left, right, near,
// far. Built from a camera it is that camera's perspective view volume.
class Frustum {
public:
    enum Result : int {
        outside = 0,
        inside = 1,
        intersecting = 2,
    };

    explicit Frustum(const std::array<Plane, 6>& planes);
    explicit Frustum(const Camera& camera);

    // A sphere lies outside as soon as its centre is more than its radius behind one plane,
    // wholly inside only when it is more than its radius in front of all six.
    int test(const glm::dvec3& centre, double radius) const;
    // A point is a sphere of radius 0: on a plane it counts as intersecting.
    int testPoint(const glm::dvec3& point) const;
    // An axis-aligned box from its minimum and maximum corner, judged by the corner that
    // lies farthest along and against each plane's normal.
    int testBox(const glm::dvec3& minimum, const glm::dvec3& maximum) const;

    const std::array<Plane, 6>& planes() const { return frustumPlanes; }

private:
    std::array<Plane, 6> frustumPlanes;
};

}
