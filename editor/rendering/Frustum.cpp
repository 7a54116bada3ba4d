/*
 * Tells whether spheres, points and boxes lie in a convex volume bounded by planes. A camera is
 * turned into its planes once, at construction, so a frustum does not follow later camera changes.
 * The tests walk the planes, return at the first one that excludes the shape and otherwise report
 * whether it cleared them all.
 */
#include "editor/rendering/Frustum.h"

#include <cmath>

namespace lumeditor::rendering {

namespace {

// The field of view is in radians; 90 degrees with near plane 1 and aspect ratio 2 gives a near
// half height of 1 and half width of 2. The camera must not sit on its target nor look along its
// up vector, or the axes cannot be normalised.
std::array<Plane, 6> cameraPlanes(const Camera& camera) {
    double t = std::tan(camera.fieldOfView() / 2.0);
    double nearHalfHeight = t * camera.nearPlane();
    double nearHalfWidth = nearHalfHeight * camera.aspectRatio();
    double farHalfHeight = t * camera.farPlane();
    double farHalfWidth = farHalfHeight * camera.aspectRatio();

    glm::dvec3 Z = glm::normalize(camera.position() - camera.target());
    glm::dvec3 X = glm::normalize(glm::cross(camera.up(), Z));
    glm::dvec3 Y = glm::cross(Z, X);
    glm::dvec3 nc = camera.position() - Z * camera.nearPlane();
    glm::dvec3 fc = camera.position() - Z * camera.farPlane();

    glm::dvec3 ntr = nc + Y * nearHalfHeight + X * nearHalfWidth;
    glm::dvec3 ntl = nc + Y * nearHalfHeight - X * nearHalfWidth;
    glm::dvec3 nbl = nc - Y * nearHalfHeight - X * nearHalfWidth;
    glm::dvec3 nbr = nc - Y * nearHalfHeight + X * nearHalfWidth;
    glm::dvec3 ftr = fc + Y * farHalfHeight + X * farHalfWidth;
    glm::dvec3 ftl = fc + Y * farHalfHeight - X * farHalfWidth;
    glm::dvec3 fbl = fc - Y * farHalfHeight - X * farHalfWidth;
    glm::dvec3 fbr = fc - Y * farHalfHeight + X * farHalfWidth;

    // The order of the three corners decides which way a plane faces; swapping two would turn its
    // normal outwards.
    return {Plane(ntr, ntl, ftl), Plane(nbl, nbr, fbr), Plane(ntl, nbl, fbl),
            Plane(nbr, ntr, fbr), Plane(ntl, ntr, nbr), Plane(ftr, ftl, fbl)};
}

}

Frustum::Frustum(const std::array<Plane, 6>& planes) : frustumPlanes(planes) {}

Frustum::Frustum(const Camera& camera) : frustumPlanes(cameraPlanes(camera)) {}

int Frustum::test(const glm::dvec3& centre, double radius) const {
    bool wholly = true;
    for (const auto& plane : frustumPlanes) {
        double d = plane.distance(centre);
        if (d < -radius) {
            return outside;
        }
        // Written as a negation so that a NaN distance ends as intersecting, not inside. With
        // radius 2, a distance of exactly 2 also counts as intersecting.
        if (!(d > radius)) {
            wholly = false;
        }
    }
    return wholly ? inside : intersecting;
}

int Frustum::testPoint(const glm::dvec3& point) const {
    return test(point, 0.0);
}

int Frustum::testBox(const glm::dvec3& minimum, const glm::dvec3& maximum) const {
    bool wholly = true;
    for (const auto& plane : frustumPlanes) {
        const glm::dvec3& n = plane.normal();
        // For the normal (0, -1, 0) this corner takes minimum.y. If even the farthest corner is
        // behind the plane, the whole box is.
        glm::dvec3 farthest(n.x >= 0.0 ? maximum.x : minimum.x, n.y >= 0.0 ? maximum.y : minimum.y,
                            n.z >= 0.0 ? maximum.z : minimum.z);
        glm::dvec3 nearest(n.x >= 0.0 ? minimum.x : maximum.x, n.y >= 0.0 ? minimum.y : maximum.y,
                           n.z >= 0.0 ? minimum.z : maximum.z);
        if (plane.distance(farthest) < 0.0) {
            return outside;
        }
        if (!(plane.distance(nearest) > 0.0)) {
            wholly = false;
        }
    }
    return wholly ? inside : intersecting;
}

}
