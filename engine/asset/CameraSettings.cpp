/*
 * Converts the camera record to and from a flat JSON object, where the field of view goes under
 * the shorter key "fov".
 */
#include "engine/asset/CameraSettings.h"

#include <nlohmann/json.hpp>

#include "engine/common/VectorJson.h"

namespace emberlume {

void to_json(nlohmann::ordered_json& j, const CameraSettings& settings) {
    j = nlohmann::ordered_json::object();
    j["position"] = settings.position;
    j["zoom"] = settings.zoom;
    j["fov"] = settings.fieldOfView;
    j["pitch"] = settings.pitch;
    j["yaw"] = settings.yaw;
    j["roll"] = settings.roll;
}

void from_json(const nlohmann::ordered_json& j, CameraSettings& settings) {
    const CameraSettings defaults;
    CameraSettings result;
    result.position = j.value("position", defaults.position);
    result.zoom = j.value("zoom", defaults.zoom);
    result.fieldOfView = j.value("fov", defaults.fieldOfView);
    result.pitch = j.value("pitch", defaults.pitch);
    result.yaw = j.value("yaw", defaults.yaw);
    result.roll = j.value("roll", defaults.roll);
    // The target is assigned only here, because value() throws on a key of the wrong JSON type and
    // an earlier write would leave a half-read camera.
    settings = result;
}

}
