#pragma once

#include <cstdint>

namespace lumeditor::settings {

// Scene view preferences. Play state, camera speed, snapping and grid change while the
// editor runs and reach the preferences file at its next write.
struct SceneSettings {
    // Snapping of one gizmo. The default is the same whatever the gizmo; the scene's own
    // defaults differ for rotation.
    struct SnapSetting {
        SnapSetting() = default;
        SnapSetting(bool enabled, double distance) : enabled(enabled), distance(distance) {}

        bool operator==(const SnapSetting& other) const = default;

        bool enabled = true;
        double distance = 0.1;
    };

    bool operator==(const SceneSettings& other) const = default;

    bool playing = true;
    double simulationTimeStep = 1.0 / 60.0;
    std::int32_t cameraSpeed = 0;
    SnapSetting snapTranslation{true, 0.1};
    SnapSetting snapRotation{true, 10.0};
    SnapSetting snapScaling{true, 0.1};
    bool gridEnabled = true;
};

}
