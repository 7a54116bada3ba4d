#pragma once

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

namespace emberlume {

// The view an effect is shown and rendered from: a zoom for the 2D (orthographic) view, a
// field of view and Euler angles (degrees) for the 3D (perspective) one.
struct CameraSettings {
    glm::dvec3 position = glm::dvec3(0.0, 0.0, 1.0);
    double zoom = 1.0;
    double fieldOfView = 60.0;
    double pitch = 0.0;
    double yaw = 0.0;
    double roll = 0.0;

    bool operator==(const CameraSettings& other) const = default;
};

// {"position", "zoom", "fov", "pitch", "yaw", "roll"}. Reading starts from the defaults, so
// a missing key keeps its default, never a value the record held before; a failed read
// leaves the record as it was.
void to_json(nlohmann::ordered_json& j, const CameraSettings& settings);
void from_json(const nlohmann::ordered_json& j, CameraSettings& settings);

}
