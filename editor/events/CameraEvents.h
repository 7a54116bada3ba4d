#pragma once

#include <glm/vec3.hpp>

// Requests to change the project's editor camera. All are queued with `EventChannel::queue`
// and applied by the camera controller's next dispatch; the controller brings the values into
// their ranges (pitch [-89, 89], yaw one turn towards [-180, 180], zoom [0.01, 10], field of
// view [1, 180]), so senders pass what the user entered.
namespace lumeditor::ui {

// Back to the default camera settings.
struct CameraResetEvent {};

// The camera that frames the whole effect.
struct CameraAutoCropEvent {};

// Angles in degrees.
struct CameraPanEvent {
    glm::dvec3 position = glm::dvec3(0.0);
    double pitch = 0.0;
    double yaw = 0.0;
};

struct CameraZoomEvent {
    double zoom = 1.0;
};

// Degrees.
struct CameraFieldOfViewEvent {
    double fieldOfView = 60.0;
};

}
