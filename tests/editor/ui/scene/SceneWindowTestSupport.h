/*
 * Lets scene window tests send editor events to real controllers and record them at the same time.
 * The constructor resets the event registry, subscribes the log and then builds both controllers
 * on the shared project state. A test first calls open with an effect, lets the code under test
 * send events, calls settle so that the controllers work through them, and then compares the log,
 * the effect asset or the undo count.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "editor/controller/CameraController.h"
#include "editor/controller/SceneController.h"
#include "editor/events/CameraEvents.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/events/SceneEvents.h"
#include "editor/project/EffectProjectState.h"
#include "editor/settings/UserSettings.h"
#include "tests/support/ManualClock.h"

namespace lumeditor::ui::test {

// Writes down the camera and scene preference events that reach the bus, beside the real
// controllers that apply them.
struct SceneEventLog {
    std::vector<CameraPanEvent> pans;
    std::vector<CameraZoomEvent> zooms;
    std::vector<SceneSetSnapEvent> snaps;
    std::vector<SceneSetCameraSpeedEvent> speeds;
    std::vector<ErrorEvent> errors;

    void onEvent(const CameraPanEvent& event) { pans.push_back(event); }
    void onEvent(const CameraZoomEvent& event) { zooms.push_back(event); }
    void onEvent(const SceneSetSnapEvent& event) { snaps.push_back(event); }
    void onEvent(const SceneSetCameraSpeedEvent& event) { speeds.push_back(event); }
    void onEvent(const ErrorEvent& event) { errors.push_back(event); }
    // Assigning a fresh log empties all five lists while the object keeps its address, so the
    // pointer given to the event channel still points at the log.
    void clear() { *this = SceneEventLog(); }
};

// An open project on a fresh bus with the real camera and scene controllers; `settle` delivers
// what was queued, as the application's next frame does.
class SceneProjectFixture : public ::testing::Test {
protected:
    SceneProjectFixture() {
        events::EventQueueRegistry::resetAll();
        events::EventChannel::subscribe<CameraPanEvent>(&log);
        events::EventChannel::subscribe<CameraZoomEvent>(&log);
        events::EventChannel::subscribe<SceneSetSnapEvent>(&log);
        events::EventChannel::subscribe<SceneSetCameraSpeedEvent>(&log);
        events::EventChannel::subscribe<ErrorEvent>(&log);
        cameraController = std::make_unique<controller::CameraController>(state);
        sceneController = std::make_unique<controller::SceneController>(userSettings, state,
                                                                        [] { return std::uint32_t{4096}; });
    }
    ~SceneProjectFixture() override {
        // The controllers go before the registry is reset. This body runs before the members are
        // destroyed, so the log, whose address the channel was given, still exists during the
        // reset.
        sceneController.reset();
        cameraController.reset();
        events::EventQueueRegistry::resetAll();
    }

    void open(const emberlume::EffectAsset& asset) {
        // The runtime of the previous project is dropped first, so that it does not stand beside
        // the new one. Each new project has to be given the test clock again.
        state.runtime.reset();
        state.project = std::make_unique<project::EffectProject>(asset);
        state.project->commandClock(clock);
    }
    // This, camera and undoCount go through state.project, so open must have been called before
    // them.
    const emberlume::EffectAsset& asset() const { return state.project->effectAsset(); }
    const emberlume::CameraSettings& camera() const { return asset().cameraSettings(); }
    std::size_t undoCount() const { return state.project->effectCommandStack().undoCommands().size(); }

    void settle() {
        cameraController->dispatch();
        sceneController->dispatch();
    }

    static bool finite(const glm::dvec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

    settings::UserSettings userSettings;
    project::EffectProjectState state;
    emberlume::test::ManualClock clock;
    SceneEventLog log;
    std::unique_ptr<controller::CameraController> cameraController;
    std::unique_ptr<controller::SceneController> sceneController;
};

}
