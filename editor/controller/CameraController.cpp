/*
 * Turns camera requests into edits of the open project's camera settings; without an open project
 * a request does nothing. Each handler gives modifyCameraSettings a lambda that changes the camera
 * it is handed. Pan, zoom and field of view check their numbers first and then bring angles, zoom
 * and field of view into the ranges set in the header.
 */
#include "editor/controller/CameraController.h"

#include <algorithm>
#include <cmath>

#include "editor/controller/FiniteNumbers.h"
#include "editor/controller/OpenProject.h"
#include "editor/rendering/SimulationUtil.h"

namespace lumeditor::controller {

using emberlume::CameraSettings;
using project::CommandFlag;

// Keeps a reference, so the project state must outlive the controller.
CameraController::CameraController(const project::EffectProjectState& projectState) : projectState(projectState) {
    Events::subscribe(this);
}

CameraController::~CameraController() { Events::unsubscribe(this); }

void CameraController::dispatch() { Events::dispatch(); }

void CameraController::onEvent(const ui::CameraResetEvent&) {
    if (auto* project = openProject(projectState)) {
        project->modifyCameraSettings("action_resetview", {}, [](CameraSettings& camera) { camera = {}; });
    }
}

void CameraController::onEvent(const ui::CameraAutoCropEvent&) {
    if (auto* project = openProject(projectState)) {
        project->modifyCameraSettings("action_fitframe", {}, [project](CameraSettings& camera) {
            // The framing is computed whole before it is assigned, so a failing bounds simulation
            // leaves the camera as it was.
            CameraSettings framed = rendering::autoCrop(project->effectAsset(), fitQuality);
            camera = framed;
        });
    }
}

void CameraController::onEvent(const ui::CameraPanEvent& event) {
    if (auto* project = openProject(projectState)) {
        project->modifyCameraSettings("action_pan", +CommandFlag::merge, [&](CameraSettings& camera) {
            // All three checks come before the first assignment, so a yaw that fails its check can
            // not leave a camera with only the position changed.
            requireFinite("Camera position", event.position);
            requireFinite("Camera pitch", event.pitch);
            requireFinite("Camera yaw", event.yaw);
            camera.position = event.position;
            camera.pitch = std::clamp(event.pitch, minPitch, maxPitch);
            camera.yaw = wrapYaw(event.yaw);
        });
    }
}

void CameraController::onEvent(const ui::CameraZoomEvent& event) {
    if (auto* project = openProject(projectState)) {
        project->modifyCameraSettings("action_zoom", +CommandFlag::merge, [&](CameraSettings& camera) {
            requireFinite("Camera zoom", event.zoom);
            camera.zoom = std::clamp(event.zoom, minZoom, maxZoom);
        });
    }
}

void CameraController::onEvent(const ui::CameraFieldOfViewEvent& event) {
    if (auto* project = openProject(projectState)) {
        project->modifyCameraSettings("action_changefov", +CommandFlag::merge, [&](CameraSettings& camera) {
            requireFinite("Camera field of view", event.fieldOfView);
            camera.fieldOfView = std::clamp(event.fieldOfView, minFieldOfView, maxFieldOfView);
        });
    }
}

double CameraController::wrapYaw(double yaw) {
    // Both ends are kept here; the modulo below would turn 180 into -180.
    if (yaw >= -180.0 && yaw <= 180.0) {
        return yaw;
    }
    // The fmod of an infinite value is NaN, so such a yaw has to be caught before it.
    if (!std::isfinite(yaw)) {
        return 0.0;
    }
    // One subtraction only helps a yaw less than a turn outside; a modulo brings any value in.
    double wrapped = std::fmod(yaw + 180.0, 360.0);
    // fmod keeps the sign of its first argument: a yaw of -190 gives -10, becomes 350 here and
    // ends as 170.
    if (wrapped < 0.0) {
        wrapped += 360.0;
    }
    return wrapped - 180.0;
}

}
