#pragma once

#include <filesystem>
#include <string>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/assets/CachedAssetLoader.h"
#include "editor/controller/ColliderController.h"
#include "editor/controller/EffectInputController.h"
#include "editor/controller/EventHandler.h"
#include "editor/controller/ForceFieldController.h"
#include "editor/controller/LightSourceController.h"
#include "editor/controller/NodeController.h"
#include "editor/controller/ParticleEmitterController.h"
#include "editor/controller/ParticleTypeController.h"
#include "editor/controller/PropertyUpdateController.h"
#include "editor/controller/SceneController.h"
#include "editor/controller/TriggerController.h"
#include "editor/events/ApplicationEvents.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/project/EffectProjectState.h"
#include "editor/settings/UserSettings.h"
#include "editor/ui/SelectionState.h"
#include "engine/asset/EffectAsset.h"
#include "engine/engine/ThreadPool.h"
#include "tests/support/GlfwKeyMap.h"
#include "tests/support/HeadlessImGui.h"
#include "tests/support/ManualClock.h"
#include "tests/support/MouseHarness.h"

namespace lumeditor::ui::test {

// Keeps every event of one type delivered to it, subscribed for its lifetime.
template <typename E>
class EventRecorder {
public:
    EventRecorder() { events::EventChannel::subscribe<E>(this); }
    ~EventRecorder() { events::EventChannel::withdraw<E>(this); }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    void onEvent(const E& event) { events.push_back(event); }

    std::vector<E> events;
};

// The editor's frame without a window system: a headless ImGui context drawing the windows
// under test over a real project, with the controllers that apply the project's edits on the
// event bus and the editor-wide selection. One frame begins an ImGui frame, drops a selection
// the effect no longer holds, draws, renders, lets every controller deliver what was queued,
// delivers the property refresh requests, reacts to the project's flags as the application
// does (a property change queues a refresh for the next frame), moves the manual clock on by
// the frame time and, while the preview plays, advances the scene runtime. Undo merging
// follows the manual clock.
class EditorDriver : public MouseScript {
public:
    static constexpr double frameTime = 1.0 / 60.0;

    explicit EditorDriver(const emberlume::EffectAsset& asset) : MouseScript([this] { frame(); }) {
        events::EventQueueRegistry::resetAll();
        events::EventChannel::subscribe<ErrorEvent>(this);
        state.project = std::make_unique<project::EffectProject>(asset);
        state.project->commandClock(clock);
        state.runtime = std::make_unique<project::SceneRuntime>(state.project->effectAsset(), threadPool, clock);
        // The preview stands still unless a test plays it, so the engine's time is known.
        userSettings.sceneSettings.playing = false;
        controllers.push_back(std::make_unique<controller::SceneController>(
            userSettings, state, [] { return std::uint32_t{4096}; }));
        controllers.push_back(std::make_unique<controller::NodeController>(state));
        controllers.push_back(std::make_unique<controller::ParticleEmitterController>(state, presets));
        controllers.push_back(std::make_unique<controller::ForceFieldController>(state));
        controllers.push_back(std::make_unique<controller::ColliderController>(state));
        controllers.push_back(std::make_unique<controller::LightSourceController>(state));
        controllers.push_back(std::make_unique<controller::ParticleTypeController>(state));
        controllers.push_back(std::make_unique<controller::PropertyUpdateController>(state));
        controllers.push_back(std::make_unique<controller::EffectInputController>(state));
        controllers.push_back(std::make_unique<controller::TriggerController>(state));
        lumeditor::test::mapGlfwKeys();
    }

    ~EditorDriver() {
        controllers.clear();
        events::EventChannel::unsubscribe<ErrorEvent>(this);
        events::EventQueueRegistry::resetAll();
    }

    EditorDriver(const EditorDriver&) = delete;
    EditorDriver& operator=(const EditorDriver&) = delete;

    // What every frame draws, between the frame's begin and render.
    void draw(std::function<void()> windows) { body = std::move(windows); }

    // Opens a window fed with the project's asset and the preview's engine, as the user
    // interface's root does, and draws it alone at the origin, laid out by two frames.
    template <typename W>
    void show(W& window, ImVec2 size) {
        window.open();
        window.effectAsset(&asset());
        if constexpr (requires { window.effectEngine(&engine()); }) {
            window.effectEngine(&engine());
        }
        draw([&window, size] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(size);
            window.display();
        });
        frame();
        frame();
    }

    void frame() {
        imgui.frame([this] {
            selection.validate(state.project ? &state.project->effectAsset() : nullptr);
            body();
        });
        for (auto& controller : controllers) {
            controller->dispatch();
        }
        events::EventChannel::dispatch<PropertyRefreshEvent>();
        if (state.project) {
            if (state.project->propertyUpdateNeeded()) {
                state.project->effectAsset().effect().applyInputs();
                events::EventChannel::queue(PropertyRefreshEvent{});
            }
            state.project->resetModificationFlags();
        }
        clock.advance(frameTime);
        if (userSettings.sceneSettings.playing && state.runtime) {
            state.runtime->advance(userSettings.sceneSettings.simulationTimeStep);
        }
    }

    // A key held for that many frames (ImGui repeats held keys after a while), then released
    // in a frame of its own; Ctrl held with it when asked.
    void key(int glfwKey, bool ctrl = false, int heldFrames = 1) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = ctrl;
        io.KeysDown[glfwKey] = true;
        for (int i = 0; i < heldFrames; ++i) {
            frame();
        }
        io.KeysDown[glfwKey] = false;
        io.KeyCtrl = false;
        frame();
    }
    // Typed characters arrive together in one frame, as a paste does.
    void type(const std::string& text) {
        ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
        frame();
    }
    void doubleClick(ImVec2 position) {
        click(position);
        ImGui::GetIO().MouseDown[0] = true;
        frame();
        ImGui::GetIO().MouseDown[0] = false;
        frame();
    }

    void onEvent(const ErrorEvent& event) { errors.push_back(event); }

    project::EffectProject& project() { return *state.project; }
    const emberlume::EffectAsset& asset() { return state.project->effectAsset(); }
    const emberlume::EffectEngine& engine() { return state.runtime->effectEngine(); }
    std::vector<std::string> undoNames() {
        std::vector<std::string> names;
        for (const auto& command : state.project->effectCommandStack().undoCommands()) {
            names.push_back(command.name);
        }
        return names;
    }

    lumeditor::test::HeadlessImGui imgui;
    settings::UserSettings userSettings;
    SelectionState selection;
    emberlume::test::ManualClock clock;
    std::shared_ptr<emberlume::ThreadPool> threadPool = std::make_shared<emberlume::ThreadPool>(1);
    project::EffectProjectState state;
    assets::CachedAssetLoader<emberlume::EffectAsset> presets{
        [](const std::filesystem::path& path) -> emberlume::EffectAsset {
            throw std::runtime_error("No presets in this test: " + path.string());
        }};
    std::vector<std::unique_ptr<controller::EventHandler>> controllers;
    std::vector<ErrorEvent> errors;

private:
    std::function<void()> body = [] {};
};

}
