#pragma once

#include <cstdint>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "editor/settings/SceneSettings.h"

// Scene preview requests, handled by the scene controller. All are queued with
// `EventChannel::queue` and applied in its next dispatch. Switches carry the new state, never
// a command to invert. Play, restart, camera speed, snapping and grid change the preferences
// or the scene runtime; the rest are undoable edits of the render and preview settings.
namespace lumeditor::ui {

struct ScenePlayEvent {
    bool playing = false;
};

struct SceneRestartEvent {};

struct SceneSetCameraSpeedEvent {
    std::int32_t cameraSpeed = 0;
};

// All three snap settings, the current ones with one change applied.
struct SceneSetSnapEvent {
    settings::SceneSettings::SnapSetting snapTranslation;
    settings::SceneSettings::SnapSetting snapRotation;
    settings::SceneSettings::SnapSetting snapScaling;
};

struct SceneEnableGridEvent {
    bool gridEnabled = false;
};

struct ScenePlaybackSpeedEvent {
    double playbackSpeed = 1.0;
};

// Seconds; a positive duration also turns the preview loop on, 0 turns it off.
struct ScenePlaybackDurationEvent {
    double duration = 0.0;
};

// Both frame sizes are clamped by the handler to [4, the largest texture size].
struct SceneResolutionEvent {
    std::uint32_t frameWidth = 0;
    std::uint32_t frameHeight = 0;
};

struct SceneAdvancedRenderSettingsEvent {
    glm::dvec3 ambientLighting = glm::dvec3(0.0);
    bool hdrEnabled = false;
    double hdrBloomIntensity = 0.0;
    double hdrExposure = 1.0;
};

struct SceneBackgroundEvent {
    bool backgroundEnabled = false;
};

struct SceneImageEffectsEvent {
    bool postProcessingEnabled = false;
};

// RGBA.
struct SceneBackgroundColorEvent {
    glm::dvec4 backgroundColor = glm::dvec4(0.0, 0.0, 0.0, 1.0);
};

}
