#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

#include "editor/settings/SceneSettings.h"
#include "engine/asset/EffectAsset.h"

namespace lumeditor::ui {

// Turns scene view input into changes of the effect's editor camera. During a frame the scene
// window and the zoom commands only accumulate differences against the camera stored in the
// asset; once a frame, after all windows, `apply` queues at most one pan and one zoom event
// with the new absolute values, which the camera controller applies in the next frame as
// mergeable undoable edits, so a drag is one undo entry.
//
// Nothing that is not a finite number is ever accumulated or sent: a camera read from a file
// may be degenerate (zoom 0, a vertical view) and a non-finite value written into the effect
// would make its file unreadable.
class SceneCameraController {
public:
    enum class Direction2d : std::int32_t { down = 0, up = 1, left = 2, right = 3 };
    enum class Direction3d : std::int32_t { forward = 0, backward = 1, right = 2, left = 3, up = 4, down = 5 };

    // Smallest pending changes that are sent; smaller ones wait and accumulate.
    static constexpr double positionThreshold = 0.01;
    static constexpr double angleThreshold = 0.01;
    static constexpr double zoomThreshold = 0.001;
    static constexpr double moveStep = 0.02;
    static constexpr double zoomStep = 0.1;
    // Degrees turned by a drag across the whole image.
    static constexpr double dragTurn = 90.0;

    explicit SceneCameraController(const settings::SceneSettings& sceneSettings);

    // A different asset drops what was pending for the previous one.
    void effectAsset(const emberlume::EffectAsset* asset);

    void move2d(Direction2d direction);
    // Fractions of the image; no speed factor.
    void move2d(double dx, double dy);
    // Aims the zoom at a target in [0.01, 10] that snaps to 1 near 1.
    void zoom2d(double steps);
    void lookFirstPerson3d(double dx, double dy);
    // Orbits around the pivot, the camera keeping its eyes on it.
    void moveArcball3d(double dx, double dy, const glm::dvec3& pivot);
    void move(const glm::dvec3& offset);
    void moveFirstPerson3d(Direction3d direction);
    // Along the viewing direction; positive steps move forward.
    void zoom3d(double steps);
    glm::dvec3 cameraDirection() const;

    void apply();

    // The preferences' camera speed as a factor from 1/6 to 6; a speed outside [-5, 5] (a
    // preferences file may hold any integer) counts as the nearest end of the range.
    static double speedFactor(std::int32_t cameraSpeed);
    // The horizontal right-hand direction of a camera looking along the direction with the given
    // yaw (degrees): across the view and the world up vector, or, for a view straight up or
    // down where that vanishes, the direction the yaw alone gives.
    static glm::dvec3 sideDirection(const glm::dvec3& direction, double yaw);

    const glm::dvec3& positionDelta() const { return pendingPosition; }
    double pitchDelta() const { return pendingPitch; }
    double yawDelta() const { return pendingYaw; }
    double zoomDelta() const { return pendingZoom; }

private:
    double speed() const;
    void addPosition(const glm::dvec3& change);
    void clearPan();

    const settings::SceneSettings& sceneSettings;
    const emberlume::EffectAsset* asset = nullptr;
    glm::dvec3 pendingPosition{0.0};
    double pendingPitch = 0.0;
    double pendingYaw = 0.0;
    double pendingZoom = 0.0;
};

}
