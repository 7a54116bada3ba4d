#pragma once

#include <glm/vec3.hpp>

namespace lumeditor::rendering {

// A plane as normal and distance term: the signed distance of p is dot(normal, p) + d, so a
// normal of length other than 1 scales every distance.
class Plane {
public:
    Plane() = default;
    // Through three points; the normal is cross(p2 - p1, p0 - p1), normalised.
    Plane(const glm::dvec3& p0, const glm::dvec3& p1, const glm::dvec3& p2);
    // Through a point with the normalised direction of `normal`.
    Plane(const glm::dvec3& normal, const glm::dvec3& point);
    // Both stored as given, without normalising.
    Plane(const glm::dvec3& normal, double d);

    double distance(const glm::dvec3& p) const;

    const glm::dvec3& normal() const { return planeNormal; }
    double d() const { return distanceTerm; }

private:
    glm::dvec3 planeNormal = glm::dvec3(0.0, 1.0, 0.0);
    double distanceTerm = 0.0;
};

}
