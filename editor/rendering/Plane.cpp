/*
 * Builds a plane from points or from a normal and measures signed distances to it.
 */
#include "editor/rendering/Plane.h"

#include <glm/glm.hpp>

namespace lumeditor::rendering {

// The points must not lie on one line; planeNormal is declared first, so distanceTerm can use it.
Plane::Plane(const glm::dvec3& p0, const glm::dvec3& p1, const glm::dvec3& p2)
    : planeNormal(glm::normalize(glm::cross(p2 - p1, p0 - p1))), distanceTerm(-glm::dot(planeNormal, p1)) {}

Plane::Plane(const glm::dvec3& normal, const glm::dvec3& point)
    : planeNormal(glm::normalize(normal)), distanceTerm(-glm::dot(planeNormal, point)) {}

Plane::Plane(const glm::dvec3& normal, double d) : planeNormal(normal), distanceTerm(d) {}

double Plane::distance(const glm::dvec3& p) const {
    return glm::dot(planeNormal, p) + distanceTerm;
}

}
