#pragma once

// The context first: GLEW must come before any other OpenGL header.
#include "tests/support/ImGuiGlFrame.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "editor/controller/ExportController.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/events/ExportEvents.h"
#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/project/EffectProject.h"
#include "editor/project/EffectProjectState.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "editor/settings/UserInterfaceSettings.h"
#include "editor/settings/UserSettings.h"
#include "editor/task/SyncTaskQueue.h"
#include "editor/ui/UserInterfaceCallbacks.h"
#include "editor/ui/files/RenderWindow.h"
#include "tests/editor/rendering/PipelineTestScene.h"
#include "tests/editor/ui/files/FilesTestSupport.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor::ui::test {

// Exact in binary, so that frame counts are exact too.
constexpr double exportTimeStep = 0.0625;
// The particle's colour; it sits in the middle of the frame.
inline const glm::dvec4 particleColor(0.2, 0.9, 0.3, 1.0);

// One still particle in the middle of a 2D effect, whose emitter repeats from time 0.
inline emberlume::EffectAsset particleAsset() {
    emberlume::EffectAsset asset;
    auto& effect = asset.effect();
    effect.resources().images().emplace("white", emberlume::test::whiteImage());
    emberlume::test::addSingleParticle(effect, glm::dvec3(0.0), particleColor, 0.5);
    return asset;
}

// The user-interface root as far as the export controller reaches it: it forwards the
// preview frames and the progress to the render window.
class ForwardingRoot final : public UserInterfaceCallbacks {
public:
    explicit ForwardingRoot(RenderWindow& window) : window(window) {}
    void lock(const std::string&) override {}
    void unlock() override {}
    void effectAsset(const emberlume::EffectAsset*, const commands::CommandStack<emberlume::EffectAsset>*) override {}
    void effectEngine(const emberlume::EffectEngine*) override {}
    void refreshProperty() override {}
    void deselectProperty() override {}
    void changeTheme(settings::ColorTheme) override {}
    void changeScale(int) override {}
    void refreshLocalization() override {}
    void enableScene(bool) override {}
    void renderPreview(std::shared_ptr<effectexport::ImageFrameList> frames) override {
        window.renderPreview(std::move(frames));
    }
    void renderProgress(double progress) override {
        progresses.push_back(progress);
        window.renderProgress(progress);
    }

    std::vector<double> progresses;

private:
    RenderWindow& window;
};

// The requests the window queues, taken off the bus without a controller.
struct QueuedRequests {
    QueuedRequests() {
        events::EventChannel::subscribe<RenderPreviewEvent>(this);
        events::EventChannel::subscribe<RenderAndExportEvent>(this);
        events::EventChannel::subscribe<CancelExportEvent>(this);
    }
    ~QueuedRequests() {
        events::EventChannel::withdraw<RenderPreviewEvent>(this);
        events::EventChannel::withdraw<RenderAndExportEvent>(this);
        events::EventChannel::withdraw<CancelExportEvent>(this);
    }
    QueuedRequests(const QueuedRequests&) = delete;
    QueuedRequests& operator=(const QueuedRequests&) = delete;
    void onEvent(const RenderPreviewEvent& event) { previews.push_back(event); }
    void onEvent(const RenderAndExportEvent& event) { exports.push_back(event); }
    void onEvent(const CancelExportEvent&) { ++cancels; }
    void drain() {
        events::EventChannel::dispatch<RenderPreviewEvent>();
        events::EventChannel::dispatch<RenderAndExportEvent>();
        events::EventChannel::dispatch<CancelExportEvent>();
    }
    std::vector<RenderPreviewEvent> previews;
    std::vector<RenderAndExportEvent> exports;
    int cancels = 0;
};

// The render window on a real OpenGL context over a project holding the particle effect. The
// export controller is built only by the tests that run renders; the others take the requests
// off the bus themselves.
class RenderWindowTest : public ::testing::Test, private FreshBus {
protected:
    static void SetUpTestSuite() { lumeditor::test::loadEffectCatalogues(); }

    RenderWindowTest() {
        events::EventChannel::subscribe<ErrorEvent>(this);
        userSettings.exportSettings.simulationTimeStep = exportTimeStep;
        window.simulationTimeStep(exportTimeStep);
        openAsset(particleAsset());
        window.open();
    }
    ~RenderWindowTest() override {
        controller.reset();
        events::EventChannel::unsubscribe<ErrorEvent>(this);
        events::EventQueueRegistry::resetAll();
    }

public:
    void onEvent(const ErrorEvent& event) { errors.push_back(event); }

protected:
    void openAsset(emberlume::EffectAsset asset) {
        state.project = std::make_unique<project::EffectProject>(std::move(asset));
        window.effectAsset(&state.project->effectAsset());
    }
    const emberlume::EffectAsset& asset() const { return state.project->effectAsset(); }

    std::function<void()> drawer() {
        return [this] {
            ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f));
            ImGui::SetNextWindowSize(ImVec2(780.0f, 560.0f));
            window.display();
            cache.releaseResources();
        };
    }
    void frame() { screen.frame(drawer()); }

    void startController() {
        materials = std::make_unique<rendering::BuiltInMaterialRepository>();
        controller = std::make_unique<controller::ExportController>(userSettings, state, tasks, root, *screen.gl.device,
                                                                    resources, pool);
    }
    // One application frame: the controller's dispatch, then up to `taskCalls` calls of the
    // task queue (failures reported as the application does).
    void applicationFrame(int taskCalls) {
        controller->dispatch();
        for (int call = 0; call < taskCalls && !tasks.empty(); ++call) {
            try {
                tasks.run();
            } catch (const std::exception& failure) {
                tasks.cancel();
                raiseError("Failed to execute task", failure.what());
            }
        }
        events::EventChannel::dispatch<ErrorEvent>();
    }
    void runToEnd() {
        applicationFrame(100000);
        ASSERT_TRUE(tasks.empty());
    }

    lumeditor::test::ImGuiGlFrame screen{800, 600};
    settings::UserInterfaceSettings interfaceSettings;
    FilePreviewCache cache{*screen.gl.device, interfaceSettings};
    RenderWindow window{*screen.gl.device, cache};
    project::EffectProjectState state;
    settings::UserSettings userSettings;
    task::SyncTaskQueue tasks;
    ForwardingRoot root{window};
    rendering::GraphicsResourceCollection resources;
    std::unique_ptr<rendering::BuiltInMaterialRepository> materials;
    std::shared_ptr<emberlume::ThreadPool> pool = std::make_shared<emberlume::ThreadPool>(2);
    std::unique_ptr<controller::ExportController> controller;
    std::vector<ErrorEvent> errors;
    emberlume::test::ScratchFolder folder{"render-window"};
};

}
