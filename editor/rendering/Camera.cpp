/*
 * Computes the projection and view matrices of a camera as two independent halves. `perspective`
 * and `orthographic` replace the projection, while `lookAt` and the setters for position, target
 * and up store their vectors and rebuild the view through `updateViewMatrix`. The constructor from
 * settings makes one projection call and one `lookAt` call, for a 3D or a 2D effect. Matrices are
 * indexed column first, then row.
 */
#include "editor/rendering/Camera.h"

#include <cmath>

#include "engine/common/Transform.h"

namespace lumeditor::rendering {

namespace {

const glm::dvec3 worldUp(0.0, 1.0, 0.0);

glm::dmat4 perspectiveMatrix(double fieldOfView, double aspectRatio, double n, double f) {
    double t = std::tan(fieldOfView / 2.0);
    glm::dmat4 m(0.0);
    m[0][0] = 1.0 / (aspectRatio * t);
    m[1][1] = 1.0 / t;
    // With -1 in m[2][3], w becomes -z, and dividing by it maps z = -n to -1 and z = -f to 1; n
    // and f must differ.
    m[2][2] = -(f + n) / (f - n);
    m[2][3] = -1.0;
    m[3][2] = -(2.0 * f * n) / (f - n);
    return m;
}

glm::dmat4 orthographicMatrix(double left, double right, double bottom, double top, double n, double f) {
    glm::dmat4 m(0.0);
    m[0][0] = 2.0 / (right - left);
    m[1][1] = 2.0 / (top - bottom);
    m[2][2] = -2.0 / (f - n);
    m[3][0] = -(right + left) / (right - left);
    m[3][1] = -(top + bottom) / (top - bottom);
    m[3][2] = -(f + n) / (f - n);
    m[3][3] = 1.0;
    return m;
}

glm::dmat4 lookAtMatrix(const glm::dvec3& e, const glm::dvec3& c, const glm::dvec3& u) {
    glm::dvec3 f = glm::normalize(c - e);
    glm::dvec3 side = glm::cross(f, u);
    if (glm::length(side) < 1.0e-9) {
        // Looking along the up vector (straight down or up) leaves no side direction; any
        // other up vector gives a valid basis, and -Z keeps "forward" at the top of the frame.
        side = glm::cross(f, glm::dvec3(0.0, 0.0, -1.0));
        // Reached when the view and up directions both lie along Z, where the -Z substitute is
        // parallel too.
        if (glm::length(side) < 1.0e-9) {
            side = glm::cross(f, glm::dvec3(1.0, 0.0, 0.0));
        }
    }
    glm::dvec3 s = glm::normalize(side);
    glm::dvec3 v = glm::cross(s, f);
    glm::dmat4 m(1.0);
    // The basis vectors go into the rows, which inverts the rotation; the translation below then
    // brings the eye to the origin.
    for (int i = 0; i < 3; ++i) {
        m[i][0] = s[i];
        m[i][1] = v[i];
        m[i][2] = -f[i];
    }
    m[3][0] = -glm::dot(s, e);
    m[3][1] = -glm::dot(v, e);
    m[3][2] = glm::dot(f, e);
    return m;
}

// Yaw turns about +Y towards -X, pitch about +X upwards; (0, 0) looks along -Z.
glm::dvec3 forwardDirection(double pitchDegrees, double yawDegrees) {
    double pitch = pitchDegrees * emberlume::Transform::degreesToRadians;
    double yaw = yawDegrees * emberlume::Transform::degreesToRadians;
    return {-std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
}

}

// The view keeps its initial identity matrix, which already suits an eye at the origin looking
// along -Z.
Camera::Camera() {
    orthographic(-1.0, 1.0, -1.0, 1.0, -1.0, 1.0);
}

Camera::Camera(const emberlume::CameraSettings& settings, double aspectRatio, bool is3d) {
    if (is3d) {
        // `perspective` does not set the extents, so their initial -1 and 1 are cleared here.
        leftExtent = rightExtent = bottomExtent = topExtent = 0.0;
        perspective(settings.fieldOfView * emberlume::Transform::degreesToRadians, aspectRatio, nearPlane3d,
                    farPlane3d);
        lookAt(settings.position, settings.position + forwardDirection(settings.pitch, settings.yaw), worldUp);
        return;
    }
    double z = settings.zoom;
    // Zoom 2 gives half extents of 2 by 1 at aspect ratio 2, and 1 by 2 at aspect ratio 0.5.
    double halfWidth = aspectRatio > 1.0 ? z : z * aspectRatio;
    double halfHeight = aspectRatio > 1.0 ? z / aspectRatio : z;
    orthographic(-halfWidth, halfWidth, -halfHeight, halfHeight, nearPlane2d, farPlane2d);
    // Eye and target share x and y, so the position only pans the frame; its z is not used.
    glm::dvec3 eyePosition(settings.position.x, settings.position.y, 1.0);
    lookAt(eyePosition, glm::dvec3(settings.position.x, settings.position.y, 0.0), worldUp);
}

void Camera::perspective(double fieldOfView, double aspectRatio, double nearPlane, double farPlane) {
    verticalFieldOfView = fieldOfView;
    aspect = aspectRatio;
    near = nearPlane;
    far = farPlane;
    projection = perspectiveMatrix(fieldOfView, aspectRatio, nearPlane, farPlane);
}

void Camera::orthographic(double left, double right, double bottom, double top, double nearPlane, double farPlane) {
    leftExtent = left;
    rightExtent = right;
    bottomExtent = bottom;
    topExtent = top;
    near = nearPlane;
    far = farPlane;
    projection = orthographicMatrix(left, right, bottom, top, nearPlane, farPlane);
}

void Camera::lookAt(const glm::dvec3& position, const glm::dvec3& target, const glm::dvec3& up) {
    eye = position;
    lookTarget = target;
    upDirection = up;
    updateViewMatrix();
}

// The target stays put, so moving the eye can also turn the camera; `lookAt` moves both at once.
void Camera::position(const glm::dvec3& position) {
    eye = position;
    updateViewMatrix();
}

void Camera::target(const glm::dvec3& target) {
    lookTarget = target;
    updateViewMatrix();
}

void Camera::up(const glm::dvec3& up) {
    upDirection = up;
    updateViewMatrix();
}

void Camera::updateViewMatrix() {
    view = lookAtMatrix(eye, lookTarget, upDirection);
}

}
