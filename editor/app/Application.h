#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/assets/CachedAssetLoader.h"
#include "editor/controller/EventHandler.h"
#include "editor/events/ApplicationEvents.h"
#include "editor/events/ErrorEvent.h"
#include "editor/performance/PerformanceTimer.h"
#include "editor/project/EffectProjectState.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "editor/settings/UserSettings.h"
#include "editor/task/AsyncTaskQueue.h"
#include "editor/task/SyncTaskQueue.h"
#include "engine/asset/EffectAsset.h"
#include "engine/asset/RenderSettings.h"

namespace emberlume {
class ThreadPool;
}

namespace lumeditor::platform {
class Window;
}

namespace lumeditor::graphics {
class GraphicsDevice;
}

namespace lumeditor::controller {
class ExportController;
}

namespace lumeditor::rendering {
class BuiltInMaterialRepository;
class EffectRenderingPipeline;
}

namespace lumeditor::ui {
class Context;
class UserInterface;
}

namespace lumeditor {

// The editor while it runs: it owns the thread pool, the task queues, the working copy of the
// preferences, the open project, the rendering pipeline, the user interface and the sixteen
// controllers, and runs one frame at a time for `main`. The preferences and the window layout
// are written when it is destroyed.
class Application {
public:
    // The editor's own files (languages, layout, preferences, data folders) are read from and
    // written to `applicationDirectory`; empty means the folder of the running executable.
    // Throws "OpenGL 3.3 not supported" on an older device. The thread pool of the simulation and
    // of the particle sort has `workerCount` workers; 0 means one per processor.
    Application(platform::Window& window, graphics::GraphicsDevice& device, const settings::UserSettings& settings,
                const std::filesystem::path& projectPath, std::filesystem::path applicationDirectory = {},
                std::size_t workerCount = 0);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // One editor frame.
    void run();

    void onEvent(const ui::CloseEvent& event);
    void onEvent(const ui::ErrorEvent& event);

    void updateWindowTitle();
    void updateRenderingPipeline();

    // The window title for a project state: the product name alone without a project, else
    // " - ", the active path's file name (or "untitled") and " *" for unsaved changes.
    static std::string windowTitle(bool projectOpen, const std::filesystem::path& activeProject, bool unsaved);
    // The preview settings the scene window renders with: a square frame whose side is the
    // larger of the two, bounded by `maxSide`.
    static emberlume::RenderSettings sceneRenderSettings(const emberlume::RenderSettings& preview,
                                                         std::uint32_t maxSide);

    const project::EffectProjectState& projectState() const { return state; }
    const settings::UserSettings& userSettings() const { return settingsCopy; }
    ui::UserInterface& userInterface() { return *ui; }
    task::SyncTaskQueue& syncTasks() { return syncTaskQueue; }
    const performance::PerformanceStats& performanceStats() const { return performanceTimer.stats(); }
    rendering::EffectRenderingPipeline& effectRenderingPipeline();
    bool quitConfirmed() const { return quitIsConfirmed; }

private:
    void loadLanguages();
    void loadCatalogues();
    void createControllers();
    void runSyncTasksOrSimulation();
    void reactToProjectChanges();
    void checkCloseRequest();
    // Keeps a close asked for while a project job holds the interface busy, for when it ends.
    void deferClose(const ui::CloseEvent& event);
    void waitForProjectJobs();

    platform::Window& window;
    graphics::GraphicsDevice& graphicsDevice;
    bool quitIsConfirmed = false;
    // A close asked for while a project job held the interface busy: the project it would ask
    // about may be replaced by the job, so it is decided once the job has ended.
    std::optional<ui::CloseEvent> closeAfterJob;
    // Among the controllers; asked whether an export runs before the editor closes.
    controller::ExportController* exportController = nullptr;
    std::filesystem::path appDirectory;
    std::shared_ptr<emberlume::ThreadPool> threadPool;
    task::AsyncTaskQueue asyncTaskQueue;
    task::SyncTaskQueue syncTaskQueue;
    settings::UserSettings settingsCopy;
    project::EffectProjectState state;
    std::unique_ptr<rendering::EffectRenderingPipeline> renderingPipeline;
    rendering::GraphicsResourceCollection graphicsResources;
    std::unique_ptr<rendering::BuiltInMaterialRepository> materialRepository;
    assets::CachedAssetLoader<emberlume::EffectAsset> effectAssetLoader;
    std::vector<std::unique_ptr<controller::EventHandler>> controllers;
    std::unique_ptr<ui::Context> uiContext;
    std::unique_ptr<ui::UserInterface> ui;
    performance::PerformanceTimer performanceTimer;
};

}
