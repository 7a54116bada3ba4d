/*
 * Declares the handler that sorts scene requests by where their result lives: the scene runtime,
 * the user settings or the open project's render settings. Events lists the request types, and the
 * constructor, destructor and dispatch pass through that list, so a new request needs both an
 * entry there and an onEvent overload. The limits below bound what project edits may store.
 */
#pragma once

#include <cstdint>
#include <functional>

#include "editor/controller/EventHandler.h"
#include "editor/controller/EventTypeList.h"
#include "editor/events/SceneEvents.h"
#include "editor/project/EffectProjectState.h"
#include "editor/settings/UserSettings.h"

namespace lumeditor::controller {

// Applies the scene view's requests: playback of the preview, viewport preferences (kept in
// the user settings, never recorded) and the preview and render settings of the effect (one
// undoable command each).
class SceneController final : public EventHandler {
public:
    using Events = EventTypeList<ui::ScenePlayEvent, ui::SceneRestartEvent, ui::SceneSetCameraSpeedEvent,
                                 ui::SceneSetSnapEvent, ui::SceneEnableGridEvent, ui::ScenePlaybackSpeedEvent,
                                 ui::ScenePlaybackDurationEvent, ui::SceneResolutionEvent,
                                 ui::SceneAdvancedRenderSettingsEvent, ui::SceneBackgroundEvent,
                                 ui::SceneImageEffectsEvent, ui::SceneBackgroundColorEvent>;
    // The graphics device's largest texture size, asked at every resolution request.
    using MaxTextureSize = std::function<std::uint32_t()>;

    // Applies to width and height separately; the upper bound comes from MaxTextureSize.
    static constexpr std::uint32_t minFrameSize = 4;
    static constexpr double minBloomIntensity = 0.0;
    static constexpr double maxBloomIntensity = 1.0;
    // Above zero, so an exposure of zero or less is raised to 0.01. The bloom and exposure limits
    // hold for preview and render settings alike.
    static constexpr double minExposure = 0.01;
    static constexpr double maxExposure = 100.0;

    SceneController(settings::UserSettings& userSettings, const project::EffectProjectState& projectState,
                    MaxTextureSize maxTextureSize);
    ~SceneController() override;

    void dispatch() override;

    void onEvent(const ui::ScenePlayEvent& event);
    void onEvent(const ui::SceneRestartEvent& event);
    void onEvent(const ui::SceneSetCameraSpeedEvent& event);
    void onEvent(const ui::SceneSetSnapEvent& event);
    void onEvent(const ui::SceneEnableGridEvent& event);
    void onEvent(const ui::ScenePlaybackSpeedEvent& event);
    void onEvent(const ui::ScenePlaybackDurationEvent& event);
    void onEvent(const ui::SceneResolutionEvent& event);
    void onEvent(const ui::SceneAdvancedRenderSettingsEvent& event);
    void onEvent(const ui::SceneBackgroundEvent& event);
    void onEvent(const ui::SceneImageEffectsEvent& event);
    void onEvent(const ui::SceneBackgroundColorEvent& event);

private:
    // Calls maxTextureSize, so the function given to the constructor must not be empty.
    std::uint32_t clampFrameSize(std::uint32_t size) const;

    settings::UserSettings& userSettings;
    // Const keeps this controller from replacing the project or its runtime; the project it leads
    // to can still be edited.
    const project::EffectProjectState& projectState;
    MaxTextureSize maxTextureSize;
};

}
