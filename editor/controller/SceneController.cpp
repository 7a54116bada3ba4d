/*
 * Applies scene view requests along three paths. Play and restart act on the scene runtime, if
 * there is one; camera, snap and grid values go straight into the user settings; the rest edit the
 * open project through modifyRenderSettings, whose lambda receives the render settings and the
 * preview settings side by side. Some of these edits change the preview alone, while resolution
 * and the lighting values are written to both. Numbers are checked inside the lambda before
 * anything is assigned, and project edits are dropped when no project is open.
 */
#include "editor/controller/SceneController.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "editor/controller/FiniteNumbers.h"
#include "editor/controller/OpenProject.h"
#include "editor/events/ErrorEvent.h"

namespace lumeditor::controller {

using emberlume::RenderSettings;
using project::CommandFlag;

// Both references are kept, so the settings and the project state must outlive the controller.
// Subscribing comes after the members are set, and the destructor ends the subscription.
SceneController::SceneController(settings::UserSettings& userSettings,
                                 const project::EffectProjectState& projectState, MaxTextureSize maxTextureSize)
    : userSettings(userSettings), projectState(projectState), maxTextureSize(std::move(maxTextureSize)) {
    Events::subscribe(this);
}

SceneController::~SceneController() { Events::unsubscribe(this); }

void SceneController::dispatch() { Events::dispatch(); }

void SceneController::onEvent(const ui::ScenePlayEvent& event) {
    // The flag is kept even without a project, so a shortcut pressed before the first project
    // still decides whether it plays.
    userSettings.sceneSettings.playing = event.playing;
    // The timer is reset on play and pause alike, after the flag has its new value.
    if (projectState.runtime) {
        projectState.runtime->resetTimer();
    }
}

void SceneController::onEvent(const ui::SceneRestartEvent&) {
    if (projectState.runtime) {
        projectState.runtime->restart();
    }
}

void SceneController::onEvent(const ui::SceneSetCameraSpeedEvent& event) {
    userSettings.sceneSettings.cameraSpeed = event.cameraSpeed;
}

// The snap distances go to the preferences file, which would not read back a number that is not
// finite; such a request is refused like an edit of the project.
void SceneController::onEvent(const ui::SceneSetSnapEvent& event) {
    // All three distances are checked before the first one is stored. If only the rotation
    // distance is NaN, the new translation distance is not taken either and the previous three
    // stay together.
    try {
        requireFinite("Translation snap", event.snapTranslation.distance);
        requireFinite("Rotation snap", event.snapRotation.distance);
        requireFinite("Scaling snap", event.snapScaling.distance);
    } catch (const std::invalid_argument& refusal) {
        // This handler has no modifyRenderSettings call around it, so it catches the refusal
        // itself and raises the error under the title used for project edits.
        ui::raiseError(project::EffectProject::modifyErrorTitle, refusal.what());
        return;
    }
    userSettings.sceneSettings.snapTranslation = event.snapTranslation;
    userSettings.sceneSettings.snapRotation = event.snapRotation;
    userSettings.sceneSettings.snapScaling = event.snapScaling;
}

void SceneController::onEvent(const ui::SceneEnableGridEvent& event) {
    userSettings.sceneSettings.gridEnabled = event.gridEnabled;
}

void SceneController::onEvent(const ui::ScenePlaybackSpeedEvent& event) {
    if (auto* project = openProject(projectState)) {
        // Only the preview gets the speed; the render settings are passed in but left unnamed and
        // unchanged.
        project->modifyRenderSettings("action_setplaybackspeed", +CommandFlag::merge,
                                      [&](RenderSettings&, RenderSettings& preview) {
                                          requireFinite("Playback speed", event.playbackSpeed);
                                          preview.playbackSpeed = event.playbackSpeed;
                                      });
    }
}

void SceneController::onEvent(const ui::ScenePlaybackDurationEvent& event) {
    if (auto* project = openProject(projectState)) {
        project->modifyRenderSettings("action_setplaybackduration", +CommandFlag::merge,
                                      [&](RenderSettings&, RenderSettings& preview) {
                                          requireFinite("Playback duration", event.duration);
                                          preview.duration = event.duration;
                                          // Looping has no request of its own here and follows
                                          // from the duration: 5.0 turns it on, 0.0 or a negative
                                          // number turns it off. Code that sets the duration
                                          // elsewhere must keep the two in step.
                                          preview.loop = event.duration > 0.0;
                                      });
    }
}

void SceneController::onEvent(const ui::SceneResolutionEvent& event) {
    if (auto* project = openProject(projectState)) {
        // Unlike the other render settings edits here, this one does not carry the merge flag.
        project->modifyRenderSettings("action_setresolution", +CommandFlag::rendererUpdate,
                                      [&](RenderSettings& render, RenderSettings& preview) {
                                          // Each side is clamped on its own, so an extreme request
                                          // can change the aspect ratio. The render size is then
                                          // copied from the clamped preview size, which keeps the
                                          // two equal and avoids asking for the limit again.
                                          preview.frameWidth = clampFrameSize(event.frameWidth);
                                          preview.frameHeight = clampFrameSize(event.frameHeight);
                                          render.frameWidth = preview.frameWidth;
                                          render.frameHeight = preview.frameHeight;
                                      });
    }
}

void SceneController::onEvent(const ui::SceneAdvancedRenderSettingsEvent& event) {
    if (auto* project = openProject(projectState)) {
        project->modifyRenderSettings(
            "action_setrendersettings", CommandFlag::merge | CommandFlag::rendererUpdate,
            [&](RenderSettings& render, RenderSettings& preview) {
                // These checks must come before the clamps: std::clamp compares with less-than,
                // which is false for NaN, so a NaN would pass through unchanged. Infinity is
                // refused as well instead of becoming the upper limit.
                requireFinite("Ambient lighting", event.ambientLighting);
                requireFinite("Bloom intensity", event.hdrBloomIntensity);
                requireFinite("Exposure", event.hdrExposure);
                preview.ambientLighting = event.ambientLighting;
                preview.hdrEnabled = event.hdrEnabled;
                // Out-of-range values are pulled to the nearest limit, not refused: a bloom
                // intensity of 1.5 becomes 1.0 and an exposure of 0 becomes 0.01. Ambient lighting
                // has no limits beyond being finite.
                preview.hdrBloomIntensity = std::clamp(event.hdrBloomIntensity, minBloomIntensity, maxBloomIntensity);
                preview.hdrExposure = std::clamp(event.hdrExposure, minExposure, maxExposure);
                // Copied from the preview and not from the event, so the render settings receive
                // the clamped numbers.
                render.ambientLighting = preview.ambientLighting;
                render.hdrEnabled = preview.hdrEnabled;
                render.hdrBloomIntensity = preview.hdrBloomIntensity;
                render.hdrExposure = preview.hdrExposure;
            });
    }
}

void SceneController::onEvent(const ui::SceneBackgroundEvent& event) {
    if (auto* project = openProject(projectState)) {
        // The background switch belongs to the preview alone, yet it carries rendererUpdate,
        // unlike the playback speed and duration edits.
        project->modifyRenderSettings("action_togglebackground", CommandFlag::merge | CommandFlag::rendererUpdate,
                                      [&](RenderSettings&, RenderSettings& preview) {
                                          preview.backgroundEnabled = event.backgroundEnabled;
                                      });
    }
}

void SceneController::onEvent(const ui::SceneImageEffectsEvent& event) {
    if (auto* project = openProject(projectState)) {
        project->modifyRenderSettings("action_toggleimageeffects", CommandFlag::merge | CommandFlag::rendererUpdate,
                                      [&](RenderSettings&, RenderSettings& preview) {
                                          preview.postProcessingEnabled = event.postProcessingEnabled;
                                      });
    }
}

void SceneController::onEvent(const ui::SceneBackgroundColorEvent& event) {
    if (auto* project = openProject(projectState)) {
        project->modifyRenderSettings("action_setbackgroundcolor", CommandFlag::merge | CommandFlag::rendererUpdate,
                                      [&](RenderSettings&, RenderSettings& preview) {
                                          // Throws before the assignment, so the earlier colour
                                          // stays when a component is not finite.
                                          requireFinite("Background colour", event.backgroundColor);
                                          preview.backgroundColor = event.backgroundColor;
                                      });
    }
}

// With a device limit of 16384, a size of 2 becomes 4, 1920 stays and 20000 becomes 16384. The
// limit is asked only for sizes of at least minFrameSize; smaller ones get the minimum without a
// call.
std::uint32_t SceneController::clampFrameSize(std::uint32_t size) const {
    return size < minFrameSize ? minFrameSize : std::min(size, maxTextureSize());
}

}
