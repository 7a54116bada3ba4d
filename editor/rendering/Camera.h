#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/asset/CameraSettings.h"

namespace lumeditor::rendering {

// The projection and view with which a frame is drawn, in double precision and the OpenGL
// conventions: right-handed, +Y up, looking along -Z in view space, depth mapped to
// [-1, 1]. Angles are radians here; camera settings hold degrees.
class Camera {
public:
    // Orthographic over [-1, 1] on every axis, looking along -Z from the origin.
    Camera();
    // The frame camera of an effect: perspective for a 3D effect, orthographic (the longer
    // frame side spanning [-zoom, zoom]) for a 2D one. The settings' roll is not used.
    Camera(const emberlume::CameraSettings& settings, double aspectRatio, bool is3d);

    static constexpr double nearPlane3d = 0.01;
    static constexpr double farPlane3d = 100.0;
    static constexpr double nearPlane2d = 0.01;
    // The 2D camera stands 1 unit in front of the effect plane z = 0. A far plane of exactly 1
    // would put that plane on the clipping boundary, where rounding drops whole particles (and
    // the background); the small margin keeps it just inside.
    static constexpr double farPlane2d = 1.0 + 1.0 / 1024.0;

    void perspective(double fieldOfView, double aspectRatio, double nearPlane, double farPlane);
    void orthographic(double left, double right, double bottom, double top, double nearPlane, double farPlane);
    void lookAt(const glm::dvec3& position, const glm::dvec3& target, const glm::dvec3& up);

    void position(const glm::dvec3& position);
    void target(const glm::dvec3& target);
    void up(const glm::dvec3& up);

    double left() const { return leftExtent; }
    double right() const { return rightExtent; }
    double bottom() const { return bottomExtent; }
    double top() const { return topExtent; }
    double nearPlane() const { return near; }
    double farPlane() const { return far; }
    double fieldOfView() const { return verticalFieldOfView; }
    double aspectRatio() const { return aspect; }
    const glm::dvec3& position() const { return eye; }
    const glm::dvec3& target() const { return lookTarget; }
    const glm::dvec3& up() const { return upDirection; }
    const glm::dmat4& projectionMatrix() const { return projection; }
    const glm::dmat4& viewMatrix() const { return view; }

private:
    void updateViewMatrix();

    double leftExtent = -1.0;
    double rightExtent = 1.0;
    double bottomExtent = -1.0;
    double topExtent = 1.0;
    double near = -1.0;
    double far = 1.0;
    double verticalFieldOfView = 0.0;
    double aspect = 0.0;
    glm::dvec3 eye = glm::dvec3(0.0);
    glm::dvec3 lookTarget = glm::dvec3(0.0, 0.0, -1.0);
    glm::dvec3 upDirection = glm::dvec3(0.0, 1.0, 0.0);
    glm::dmat4 projection = glm::dmat4(1.0);
    glm::dmat4 view = glm::dmat4(1.0);
};

}
