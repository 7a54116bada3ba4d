/*
 * Converts between world space and viewport pixels and solves the ray, plane and angle problems
 * that a mouse drag on a 3D handle raises. worldToScreen and screenRay are opposite directions of
 * one mapping and share its y flip. The rays from screenRay feed closestAxisParameter and
 * rayPlaneIntersection, whose results become distances or, through signedAngle, rotations.
 * Degenerate input gives an empty optional, and the functions keep no state.
 */
#include "editor/gizmo/GizmoMath.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace lumeditor::gizmo {

std::optional<glm::dvec2> worldToScreen(const glm::dvec3& point, const glm::dmat4& viewProjection,
                                        const Viewport& viewport) {
    if (viewport.empty()) {
        return std::nullopt;
    }
    const glm::dvec4 clip = viewProjection * glm::dvec4(point, 1.0);
    // Written as a negated comparison so that a NaN w is rejected too; the division below needs a
    // positive w.
    if (!(clip.w > nearThreshold)) {
        return std::nullopt;
    }
    const glm::dvec2 ndc = glm::dvec2(clip) / clip.w;
    // Normalised y points up and pixel y down, hence the minus: y of 1 lands on the top edge, y of
    // -1 on the bottom.
    return viewport.origin + glm::dvec2((ndc.x * 0.5 + 0.5) * viewport.size.x, (0.5 - ndc.y * 0.5) * viewport.size.y);
}

std::optional<Ray> screenRay(const glm::dvec2& pixel, const glm::dmat4& viewProjection, const Viewport& viewport) {
    if (viewport.empty()) {
        return std::nullopt;
    }
    const glm::dvec2 relative = (pixel - viewport.origin) / viewport.size;
    const glm::dvec2 ndc(relative.x * 2.0 - 1.0, 1.0 - relative.y * 2.0);
    const glm::dmat4 inverse = glm::inverse(viewProjection);
    // Depths -1 and 1 are the near and far planes in the OpenGL clip convention.
    const glm::dvec4 nearPoint = inverse * glm::dvec4(ndc, -1.0, 1.0);
    const glm::dvec4 farPoint = inverse * glm::dvec4(ndc, 1.0, 1.0);
    if (nearPoint.w == 0.0 || farPoint.w == 0.0) {
        return std::nullopt;
    }
    const glm::dvec3 start = glm::dvec3(nearPoint) / nearPoint.w;
    const glm::dvec3 along = glm::dvec3(farPoint) / farPoint.w - start;
    const double length = glm::length(along);
    if (!(length > 0.0) || !std::isfinite(length) || !std::isfinite(start.x + start.y + start.z)) {
        return std::nullopt;
    }
    return Ray{start, along / length};
}

std::optional<double> closestAxisParameter(const Ray& ray, const glm::dvec3& axisOrigin, const glm::dvec3& axisDirection) {
    const glm::dvec3 offset = ray.origin - axisOrigin;
    const double cosine = glm::dot(ray.direction, axisDirection);
    // For unit directions this is the squared sine of the angle between the lines, so it nears
    // zero as they become parallel.
    const double denominator = 1.0 - cosine * cosine;
    if (!(denominator > 1e-9)) {
        return std::nullopt;
    }
    return (glm::dot(axisDirection, offset) - cosine * glm::dot(ray.direction, offset)) / denominator;
}

std::optional<glm::dvec3> rayPlaneIntersection(const Ray& ray, const glm::dvec3& planePoint, const glm::dvec3& normal) {
    const double facing = glm::dot(ray.direction, normal);
    if (std::abs(facing) < 1e-9) {
        return std::nullopt;
    }
    const double distance = glm::dot(planePoint - ray.origin, normal) / facing;
    // A negative distance means the plane lies behind the ray's start.
    if (!(distance >= 0.0)) {
        return std::nullopt;
    }
    return ray.origin + ray.direction * distance;
}

std::optional<double> signedAngle(const glm::dvec3& from, const glm::dvec3& to, const glm::dvec3& axis) {
    const glm::dvec3 a = from - axis * glm::dot(from, axis);
    const glm::dvec3 b = to - axis * glm::dot(to, axis);
    const double lengths = glm::length(a) * glm::length(b);
    if (!(lengths > 1e-18)) {
        return std::nullopt;
    }
    // The sine and cosine terms both carry the product of the lengths, which cancels in atan2.
    // Turning x into y about z gives +pi/2.
    return std::atan2(glm::dot(glm::cross(a, b), axis), glm::dot(a, b));
}

double snapped(double value, double step) {
    if (!(step > 0.0) || !std::isfinite(step)) {
        return value;
    }
    return std::round(value / step) * step;
}

double distanceToSegment(const glm::dvec2& point, const glm::dvec2& a, const glm::dvec2& b) {
    const glm::dvec2 along = b - a;
    const double lengthSquared = glm::dot(along, along);
    const double t = lengthSquared > 0.0 ? glm::clamp(glm::dot(point - a, along) / lengthSquared, 0.0, 1.0) : 0.0;
    return glm::length(point - (a + along * t));
}

glm::dmat4 rotatedAboutOrigin(const glm::dmat4& matrix, const glm::dvec3& axis, double radians) {
    glm::dmat4 linear = matrix;
    // Without its translation the matrix turns in place instead of swinging around the world
    // origin.
    linear[3] = glm::dvec4(0.0, 0.0, 0.0, 1.0);
    glm::dmat4 result = glm::rotate(glm::dmat4(1.0), radians, axis) * linear;
    result[3] = matrix[3];
    return result;
}

glm::dmat4 scaledAlongOwnAxes(const glm::dmat4& matrix, const glm::dvec3& factors) {
    glm::dmat4 result = matrix;
    for (int axis = 0; axis < 3; ++axis) {
        // Scaling a column stretches the object along its own axis, so a rotated object isn't
        // sheared.
        result[axis] *= factors[axis];
    }
    return result;
}

bool finite(const glm::dmat4& matrix) {
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            if (!std::isfinite(matrix[column][row])) {
                return false;
            }
        }
    }
    return true;
}

}
