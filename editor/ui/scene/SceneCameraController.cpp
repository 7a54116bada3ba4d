/*
 * Collects camera input as pending changes of position, pitch, yaw and zoom, and sends them on as
 * events. The input methods read the current camera from the asset but write only the pending
 * values, and they do nothing without an asset. `apply` adds the pending values to the asset's
 * camera, queues the resulting absolute settings and clears what it sent. Nothing here changes the
 * asset itself, so input between two calls of `apply` is measured against the settings the asset
 * holds at that time.
 */
#include "editor/ui/scene/SceneCameraController.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "editor/controller/CameraController.h"
#include "editor/events/CameraEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/util/Constants.h"
#include "engine/common/Transform.h"

namespace lumeditor::ui {

namespace {

using emberlume::Transform;

const glm::dvec3 worldUp(0.0, 1.0, 0.0);

bool finite(const glm::dvec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The vector is an offset rather than a position, hence w = 0.
glm::dvec3 rotateAbout(const glm::dvec3& v, const glm::dvec3& axis, double degrees) {
    return glm::dvec3(glm::rotate(glm::dmat4(1.0), degrees * Transform::degreesToRadians, axis) * glm::dvec4(v, 0.0));
}

}

SceneCameraController::SceneCameraController(const settings::SceneSettings& sceneSettings)
    : sceneSettings(sceneSettings) {}

void SceneCameraController::effectAsset(const emberlume::EffectAsset* newAsset) {
    // Pending changes were worked out from the old asset's camera and must not reach the new one.
    // Setting the same asset again keeps them.
    if (newAsset != asset) {
        clearPan();
        pendingZoom = 0.0;
    }
    asset = newAsset;
}

double SceneCameraController::speedFactor(std::int32_t cameraSpeed) {
    // Clamped first: 1 - s overflows for the smallest integer.
    std::int32_t s = std::clamp(cameraSpeed, constants::minCameraSpeed, constants::maxCameraSpeed);
    // Positive settings multiply and negative ones divide, meeting at 1: 3 gives 4, 0 gives 1 and
    // -3 gives 1/4. The factor is never zero or negative.
    return s >= 0 ? static_cast<double>(s) + 1.0 : 1.0 / (1.0 - static_cast<double>(s));
}

double SceneCameraController::speed() const { return speedFactor(sceneSettings.cameraSpeed); }

glm::dvec3 SceneCameraController::sideDirection(const glm::dvec3& direction, double yaw) {
    glm::dvec3 side = glm::cross(direction, worldUp);
    double length = glm::length(side);
    // Looking straight up or down makes the cross product vanish, and dividing by its length would
    // give NaN. The yaw alone then supplies the side, matching the normal case: yaw 0 gives (1, 0,
    // 0) either way.
    if (length > 1e-9 && std::isfinite(length)) {
        return side / length;
    }
    double y = yaw * Transform::degreesToRadians;
    return glm::dvec3(std::cos(y), 0.0, -std::sin(y));
}

glm::dvec3 SceneCameraController::cameraDirection() const {
    if (asset == nullptr) {
        return glm::dvec3(0.0, 0.0, -1.0);
    }
    double p = asset->cameraSettings().pitch * Transform::degreesToRadians;
    double y = asset->cameraSettings().yaw * Transform::degreesToRadians;
    // A unit vector: pitch and yaw 0 look along -z, yaw 90 along -x, and pitch 90 along +y.
    // `moveArcball3d` inverts this formula, so the two have to change together.
    return glm::dvec3(-std::sin(y) * std::cos(p), std::sin(p), -std::cos(y) * std::cos(p));
}

void SceneCameraController::addPosition(const glm::dvec3& change) {
    // The sum is checked too, since two finite values can overflow. A rejected change leaves the
    // earlier ones in place.
    if (finite(change) && finite(pendingPosition + change)) {
        pendingPosition += change;
    }
}

void SceneCameraController::move2d(Direction2d direction) {
    if (asset == nullptr) {
        return;
    }
    double step = moveStep * speed();
    switch (direction) {
    case Direction2d::up:
        addPosition(glm::dvec3(0.0, -step, 0.0));
        break;
    case Direction2d::down:
        addPosition(glm::dvec3(0.0, step, 0.0));
        break;
    case Direction2d::left:
        addPosition(glm::dvec3(step, 0.0, 0.0));
        break;
    case Direction2d::right:
        addPosition(glm::dvec3(-step, 0.0, 0.0));
        break;
    }
}

void SceneCameraController::move2d(double dx, double dy) {
    if (asset == nullptr) {
        return;
    }
    // Unlike the directional overload, this takes the distances as they are, without the speed
    // factor.
    addPosition(glm::dvec3(dx, dy, 0.0));
}

void SceneCameraController::zoom2d(double steps) {
    if (asset == nullptr || !std::isfinite(steps)) {
        return;
    }
    double zoom = asset->cameraSettings().zoom;
    // Steps are added to the reciprocal of the zoom: at zoom 0.5 a change of 0.5 turns 2 into 2.5,
    // giving zoom 0.4. The first limit below also catches zero and negative results before the
    // division, and values within 0.05 of 1 snap to exactly 1.
    double x = steps * zoomStep + 1.0 / zoom;
    double target = 0.0;
    if (x < 0.1) {
        target = controller::CameraController::maxZoom;
    } else if (x > 100.0) {
        target = controller::CameraController::minZoom;
    } else if (std::abs(x - 1.0) < 0.05) {
        target = 1.0;
    } else {
        target = 1.0 / x;
    }
    // A zoom of 0 or infinity read from a file still gives a finite target; a NaN does not.
    double delta = target - zoom;
    if (std::isfinite(delta)) {
        // Assigned, not added: the target starts from the asset's zoom, so summing deltas from
        // several calls would overshoot.
        pendingZoom = delta;
    }
}

void SceneCameraController::lookFirstPerson3d(double dx, double dy) {
    if (asset == nullptr || !std::isfinite(dx) || !std::isfinite(dy)) {
        return;
    }
    pendingPitch -= dy * dragTurn;
    pendingYaw -= dx * dragTurn;
}

void SceneCameraController::moveArcball3d(double dx, double dy, const glm::dvec3& pivot) {
    if (asset == nullptr || !std::isfinite(dx) || !std::isfinite(dy) || !finite(pivot)) {
        return;
    }
    const emberlume::CameraSettings& camera = asset->cameraSettings();
    glm::dvec3 eye = camera.position;
    glm::dvec3 right = sideDirection(cameraDirection(), camera.yaw);
    // The pitch turn has to come first, because `right` belongs to the current yaw and would no
    // longer fit once the offset has turned about the vertical.
    glm::dvec3 offset = rotateAbout(eye - pivot, right, -dragTurn * dy);
    offset = rotateAbout(offset, worldUp, -dragTurn * dx);
    glm::dvec3 newEye = pivot + offset;
    glm::dvec3 look = pivot - newEye;
    double distance = glm::length(look);
    if (!finite(newEye)) {
        return;
    }
    addPosition(newEye - eye);
    // A camera standing on the pivot has no direction to it: it keeps its angles.
    if (!(distance > 1e-12) || !std::isfinite(distance)) {
        return;
    }
    look /= distance;
    // Rounding can push the component slightly past 1, where `asin` returns NaN.
    double pitch = std::asin(std::clamp(look.y, -1.0, 1.0)) * Transform::radiansToDegrees;
    // Inverts `cameraDirection`: a look along -z gives 180 + 180 = 360, wrapped to yaw 0, and one
    // along -x gives -90 + 180 = 90.
    double yaw = std::atan2(look.x, look.z) * Transform::radiansToDegrees + 180.0;
    if (yaw > 180.0) {
        yaw -= 360.0;
    }
    double pitchChange = pitch - camera.pitch;
    // The difference may span almost a full turn, as from 179 to -179, which gives -358. Adding it
    // back in `apply` still lands on the intended yaw.
    double yawChange = yaw - camera.yaw;
    if (std::isfinite(pitchChange) && std::isfinite(yawChange)) {
        pendingPitch += pitchChange;
        pendingYaw += yawChange;
    }
}

void SceneCameraController::move(const glm::dvec3& offset) {
    if (asset == nullptr) {
        return;
    }
    addPosition(offset * speed());
}

void SceneCameraController::moveFirstPerson3d(Direction3d direction) {
    if (asset == nullptr) {
        return;
    }
    double step = moveStep * speed();
    // Forward follows the pitch, so moving ahead while looking down also descends, whereas up and
    // down keep to the world's vertical axis.
    glm::dvec3 forward = cameraDirection();
    switch (direction) {
    case Direction3d::forward:
        addPosition(forward * step);
        break;
    case Direction3d::backward:
        addPosition(-forward * step);
        break;
    case Direction3d::right:
        addPosition(sideDirection(forward, asset->cameraSettings().yaw) * step);
        break;
    case Direction3d::left:
        addPosition(-sideDirection(forward, asset->cameraSettings().yaw) * step);
        break;
    case Direction3d::up:
        addPosition(worldUp * step);
        break;
    case Direction3d::down:
        addPosition(-worldUp * step);
        break;
    }
}

void SceneCameraController::zoom3d(double steps) {
    if (asset == nullptr) {
        return;
    }
    // Moves the camera along its view and leaves the zoom value alone. Non-finite steps are
    // rejected by `addPosition`.
    addPosition(cameraDirection() * (steps * zoomStep * speed()));
}

void SceneCameraController::clearPan() {
    pendingPosition = glm::dvec3(0.0);
    pendingPitch = 0.0;
    pendingYaw = 0.0;
}

void SceneCameraController::apply() {
    if (asset == nullptr) {
        return;
    }
    const emberlume::CameraSettings& camera = asset->cameraSettings();
    // Changes below the thresholds are not dropped but stay pending, so slow input adds up until
    // it counts. Once either test passes, position and both angles are sent together.
    bool moved = std::abs(pendingPosition.x) >= positionThreshold || std::abs(pendingPosition.y) >= positionThreshold ||
                 std::abs(pendingPosition.z) >= positionThreshold;
    bool turned = std::abs(pendingPitch) > angleThreshold || std::abs(pendingYaw) > angleThreshold;
    if (moved || turned) {
        CameraPanEvent event{camera.position + pendingPosition, camera.pitch + pendingPitch, camera.yaw + pendingYaw};
        if (finite(event.position) && std::isfinite(event.pitch) && std::isfinite(event.yaw)) {
            events::EventChannel::queue(event);
        }
        // Cleared even when the event was not finite, so a bad sum cannot block later input.
        clearPan();
    }
    if (std::abs(pendingZoom) > zoomThreshold) {
        CameraZoomEvent event{camera.zoom + pendingZoom};
        if (std::isfinite(event.zoom)) {
            events::EventChannel::queue(event);
        }
        pendingZoom = 0.0;
    }
}

}
