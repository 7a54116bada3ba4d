#pragma once

#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

// The geometry of the 3D manipulator, free of ImGui so it can be checked on its own. Screen
// positions are in pixels with y pointing down, inside a viewport rectangle.
namespace lumeditor::gizmo {

struct Viewport {
    glm::dvec2 origin{0.0};
    glm::dvec2 size{0.0};

    bool empty() const { return !(size.x > 0.0 && size.y > 0.0); }
};

struct Ray {
    glm::dvec3 origin{0.0};
    glm::dvec3 direction{0.0, 0.0, -1.0};
};

// Clip-space w below which a point counts as behind the camera.
inline constexpr double nearThreshold = 1e-4;

// The pixel a world point lands on, or nothing when it lies behind the camera (or the
// viewport has no area).
std::optional<glm::dvec2> worldToScreen(const glm::dvec3& point, const glm::dmat4& viewProjection,
                                        const Viewport& viewport);

// The ray through a pixel, from the near plane away from the camera; nothing for an empty
// viewport or a singular view-projection.
std::optional<Ray> screenRay(const glm::dvec2& pixel, const glm::dmat4& viewProjection, const Viewport& viewport);

// Parameter t of the point on the axis line (origin + t * direction, direction of unit length)
// closest to the ray; nothing when the two are parallel.
std::optional<double> closestAxisParameter(const Ray& ray, const glm::dvec3& axisOrigin, const glm::dvec3& axisDirection);

// Where the ray meets the plane; nothing when it runs parallel to it or points away.
std::optional<glm::dvec3> rayPlaneIntersection(const Ray& ray, const glm::dvec3& planePoint, const glm::dvec3& normal);

// Angle in radians that turns `from` into `to` about `axis`, both taken in the plane normal
// to the axis: positive counter-clockwise when looking down the axis. Nothing when either
// vector has no length in that plane.
std::optional<double> signedAngle(const glm::dvec3& from, const glm::dvec3& to, const glm::dvec3& axis);

// The value rounded to whole steps; unchanged without a positive finite step.
double snapped(double value, double step);

// Distance in pixels from a point to a segment.
double distanceToSegment(const glm::dvec2& point, const glm::dvec2& a, const glm::dvec2& b);

// The matrix with its rotation and scale part turned about a world axis through its own
// translation.
glm::dmat4 rotatedAboutOrigin(const glm::dmat4& matrix, const glm::dvec3& axis, double radians);

// The matrix with each of its own axes (columns 0 to 2) multiplied by the given factor, so a
// factor of 1 leaves that axis alone whatever the others do.
glm::dmat4 scaledAlongOwnAxes(const glm::dmat4& matrix, const glm::dvec3& factors);

// Whether every element is finite.
bool finite(const glm::dmat4& matrix);

}
