/*
 * Builds the editor's parts, advances them by one frame per call of run() and takes them down in a
 * fixed order. The controllers share the state with the open project and its runtime, and some
 * also share the two task queues. In a frame, events are dispatched first, then tasks or the
 * simulation advance, then changes to the project reach the renderer, and last the interface is
 * drawn. A close may come from the window or as an event; a running job puts it off, and an export
 * or unsaved changes lead to a question first.
 */
#include "editor/app/Application.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "editor/assets/EffectAssetImport.h"
#include "editor/controller/AsyncTaskPoll.h"
#include "editor/controller/CameraController.h"
#include "editor/controller/ColliderController.h"
#include "editor/controller/ConversionController.h"
#include "editor/controller/EffectInputController.h"
#include "editor/controller/ExportController.h"
#include "editor/events/ExportEvents.h"
#include "editor/controller/ForceFieldController.h"
#include "editor/controller/ImageEffectController.h"
#include "editor/controller/LightSourceController.h"
#include "editor/controller/NodeController.h"
#include "editor/controller/ParticleEmitterController.h"
#include "editor/controller/ParticleTypeController.h"
#include "editor/controller/ProjectController.h"
#include "editor/controller/PropertyUpdateController.h"
#include "editor/controller/ResourceController.h"
#include "editor/controller/SceneController.h"
#include "editor/controller/SyncTaskSlice.h"
#include "editor/controller/TriggerController.h"
#include "editor/effectexport/PlatformVideoWriter.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventHandlerQueue.h"
#include "editor/events/ProjectEvents.h"
#include "editor/graphics/GraphicsDevice.h"
#include "editor/localization/LanguageLoader.h"
#include "editor/localization/LocalizedString.h"
#include "editor/platform/FileUtilities.h"
#include "editor/platform/SystemPaths.h"
#include "editor/platform/Window.h"
#include "editor/platform/WindowEvent.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "editor/rendering/HDREffectRenderingPipeline.h"
#include "editor/settings/UserSettingsFile.h"
#include "editor/ui/Context.h"
#include "editor/ui/UserInterface.h"
#include "editor/util/Constants.h"
#include "engine/asset/ImageEffectSettings.h"
#include "engine/computegraph/ComputeGraph.h"
#include "engine/engine/ThreadPool.h"
#include "engine/shadergraph/ShaderGraph.h"
#include "engine/shadergraph/ShaderLanguageJson.h"

namespace lumeditor {

namespace {

// Used when the constructor is given an empty directory: the folder of the running program.
std::filesystem::path defaultApplicationDirectory() { return platform::executablePath().parent_path(); }

}

// An empty applicationDirectory stands for the program's own folder and a workerCount of 0 for the
// number of hardware threads. The settings are copied; later changes go to the copy, which the
// destructor saves.
Application::Application(platform::Window& window, graphics::GraphicsDevice& device,
                         const settings::UserSettings& settings, const std::filesystem::path& projectPath,
                         std::filesystem::path applicationDirectory, std::size_t workerCount)
    : window(window), graphicsDevice(device),
      appDirectory(applicationDirectory.empty() ? defaultApplicationDirectory() : std::move(applicationDirectory)),
      threadPool(std::make_shared<emberlume::ThreadPool>(workerCount == 0 ? std::thread::hardware_concurrency()
                                                                          : workerCount)),
      settingsCopy(settings), effectAssetLoader(assets::loadEffectAssetLoggingWarnings) {
    spdlog::info("Initializing application...");
    emberlume::ComputeGraph::nodeFactory.registerBuiltInNodes();
    loadLanguages();
    spdlog::info("Graphics Device: \"{}\"", graphicsDevice.getDeviceInfo());
    spdlog::info("Graphics Version: \"{}\"", graphicsDevice.getVersionInfo());
    // This check comes before the video writer is initialised: a constructor that throws never
    // gets its destructor run, and that is where the writer is deinitialised.
    if (!graphicsDevice.isVersionSupported("GL_VERSION_3_3")) {
        throw std::runtime_error("OpenGL 3.3 not supported");
    }
    effectexport::PlatformVideoWriter::initialize();
    loadCatalogues();
    materialRepository = std::make_unique<rendering::BuiltInMaterialRepository>();
    renderingPipeline =
        std::make_unique<rendering::HDREffectRenderingPipeline>(graphicsDevice, graphicsResources, threadPool);
    // No project is open yet, so a path left in the given settings must not show up as the active
    // one.
    settingsCopy.projectSettings.active.clear();

    uiContext = std::make_unique<ui::Context>(window, graphicsDevice);
    ui = std::make_unique<ui::UserInterface>(window, graphicsDevice, graphicsResources, effectAssetLoader,
                                             settingsCopy, performanceTimer.stats(), appDirectory);
    ui->effectRenderingPipeline(renderingPipeline.get());
    // The layout is loaded after the interface is built, since the interface supplies the window
    // ids it needs.
    uiContext->loadLayout(appDirectory / constants::filenameLayout, ui->requiredWindowIds());

    events::EventChannel::subscribe<ui::ErrorEvent>(this);
    events::EventChannel::subscribe<ui::CloseEvent>(this);
    createControllers();

    // Broadcast once the interface and the controllers exist, so that the handlers they have
    // registered by then receive the initial settings.
    events::EventHandlerQueue<ui::UserSettingsEvent>::instance().broadcast(ui::UserSettingsEvent{settingsCopy, false});
    if (!projectPath.empty()) {
        // Queued rather than handled here; the project is opened when the event is dispatched,
        // after construction.
        events::EventChannel::queue(ui::ProjectOpenEvent{projectPath, true});
    }
}

// The layout is saved while the ImGui context still exists. A failure to save the settings is
// logged and goes no further, as an exception leaving a destructor would end the program.
Application::~Application() {
    spdlog::info("Closing application...");
    uiContext->saveLayout();
    try {
        settings::saveUserSettings(settingsCopy, appDirectory / constants::filenamePreferences);
    } catch (const std::exception& failure) {
        spdlog::warn("Failed to save user settings: {}", failure.what());
    }
    events::EventChannel::withdraw<ui::ErrorEvent>(this);
    events::EventChannel::withdraw<ui::CloseEvent>(this);
    // A save started by the save prompt's answer may still be writing the project it reads.
    waitForProjectJobs();
    // Users go before what they use: the controllers hold references to the interface, and the
    // interface holds a plain pointer to the rendering pipeline. The runtime is released before
    // the project.
    controllers.clear();
    ui.reset();
    uiContext.reset();
    renderingPipeline.reset();
    effectexport::PlatformVideoWriter::deinitialize();
    materialRepository.reset();
    state.runtime.reset();
    state.project.reset();
}

rendering::EffectRenderingPipeline& Application::effectRenderingPipeline() { return *renderingPipeline; }

// Empties the queue by cancelling until nothing is left. It ends only because cancel() takes tasks
// off the queue.
void Application::waitForProjectJobs() {
    while (!asyncTaskQueue.empty()) {
        asyncTaskQueue.cancel();
    }
}

// Runs before the interface is built, so its texts can be looked up from the start. Any failure,
// such as a missing file, is logged and the editor starts without the table; English is then not
// activated either.
void Application::loadLanguages() {
    try {
        std::string table =
            platform::readTextFile(appDirectory / constants::filenameLanguages, localization::maxLanguagesTextSize);
        localization::loadLanguages(table);
        localization::LocalizedString::activeLanguage("en");
    } catch (const std::exception& failure) {
        spdlog::error("Error loading language file: {}", failure.what());
    }
}

// Fills static tables used by all shader graphs and image effects. Unlike in loadLanguages(),
// nothing is caught here: an error leaves the constructor.
void Application::loadCatalogues() {
    // The ordered variant keeps the keys in the order of the text, where plain nlohmann::json
    // would sort them.
    auto language = nlohmann::ordered_json::parse(emberlume::ShaderLanguage_json);
    emberlume::from_json(language, emberlume::ShaderGraph::graphLanguage);
    emberlume::ImageEffectSettings::loadEffectCollection();
}

// The order of the list is the order in which run() dispatches: the project controller comes first
// and sees its events before the others see theirs. The interface must already exist, as several
// controllers take a reference to it.
void Application::createControllers() {
    auto project = std::make_unique<controller::ProjectController>(state, settingsCopy, threadPool, asyncTaskQueue, *ui);
    project->factory().applicationDirectory(appDirectory);
    project->preferencesPath(appDirectory / constants::filenamePreferences);
    controllers.push_back(std::move(project));
    auto exports = std::make_unique<controller::ExportController>(settingsCopy, state, syncTaskQueue, *ui,
                                                                   graphicsDevice, graphicsResources, threadPool);
    // A plain pointer next to the owning list, for the close checks that ask about a running
    // export. It is valid until the list is cleared.
    exportController = exports.get();
    controllers.push_back(std::move(exports));
    // The callback keeps this plain pointer, which holds good because the destructor clears the
    // controllers before the interface.
    ui::UserInterface* root = ui.get();
    controllers.push_back(std::make_unique<controller::ConversionController>(
        asyncTaskQueue, [root](const conversion::ConversionResults& results) { root->applyConversionResults(results); }));
    // The texture limit is passed as a function, so the device is asked when the controller needs
    // the value and not at construction.
    controllers.push_back(std::make_unique<controller::SceneController>(
        settingsCopy, state, [this] { return static_cast<std::uint32_t>(graphicsDevice.getMaxTextureSize()); }));
    controllers.push_back(std::make_unique<controller::CameraController>(state));
    controllers.push_back(std::make_unique<controller::ImageEffectController>(state));
    controllers.push_back(std::make_unique<controller::EffectInputController>(state));
    controllers.push_back(std::make_unique<controller::TriggerController>(state));
    controllers.push_back(std::make_unique<controller::ResourceController>(state));
    controllers.push_back(std::make_unique<controller::NodeController>(state));
    controllers.push_back(std::make_unique<controller::ParticleEmitterController>(state, effectAssetLoader));
    controllers.push_back(std::make_unique<controller::ForceFieldController>(state));
    controllers.push_back(std::make_unique<controller::ColliderController>(state));
    controllers.push_back(std::make_unique<controller::LightSourceController>(state));
    controllers.push_back(std::make_unique<controller::ParticleTypeController>(state));
    controllers.push_back(std::make_unique<controller::PropertyUpdateController>(state));
}

// One frame. The close check comes before the interface is displayed, so a question it raises can
// appear in the same frame.
void Application::run() {
    performanceTimer.beginFrameUpdate();
    events::EventChannel::dispatch<platform::WindowEvent>();
    events::EventChannel::dispatch<ui::CloseEvent>();
    for (auto& controller : controllers) {
        controller->dispatch();
    }
    // Comes after the controllers, so refreshes they queue are delivered in this frame. Those
    // queued by reactToProjectChanges() further down wait for the next one.
    events::EventChannel::dispatch<ui::PropertyRefreshEvent>();
    controller::pollAsyncTasks(asyncTaskQueue, *ui);
    runSyncTasksOrSimulation();
    reactToProjectChanges();
    checkCloseRequest();
    uiContext->beginFrame();
    ui->display();
    uiContext->endFrame();
    performanceTimer.endFrameUpdate();
}

// Synchronous tasks come first: as long as one is queued, each frame works on a slice of it and
// the simulation stands still.
void Application::runSyncTasksOrSimulation() {
    if (!syncTaskQueue.empty()) {
        controller::runSyncTaskSlice(syncTaskQueue, *ui);
        return;
    }
    // The simulation also pauses when the window loses focus. The step comes from the settings and
    // not from the time that has passed, so a slow frame slows the effect down instead of making
    // it jump.
    if (window.focused() && settingsCopy.sceneSettings.playing && state.runtime) {
        performanceTimer.beginSimulationUpdate();
        state.runtime->advance(settingsCopy.sceneSettings.simulationTimeStep);
        performanceTimer.endSimulationUpdate();
    }
}

void Application::reactToProjectChanges() {
    if (!state.project) {
        return;
    }
    project::EffectProject& project = *state.project;
    // A save changes neither the asset nor its flags, yet ends the unsaved state: the title
    // follows the state itself.
    updateWindowTitle();
    if (project.propertyUpdateNeeded()) {
        // The inputs are applied before the refresh is queued, so its handlers find the new
        // values.
        project.effectAsset().effect().applyInputs();
        events::EventChannel::queue(ui::PropertyRefreshEvent{});
    }
    if (project.rendererUpdateNeeded()) {
        updateRenderingPipeline();
    }
    // Cleared after both flags have been acted on. Left set, they would have the inputs applied
    // and the materials rebuilt in each frame.
    project.resetModificationFlags();
}

// The window manager's close request. Left standing, it ends the frame loop after this frame.
void Application::checkCloseRequest() {
    // After a confirmed quit the window's request is left standing and no question is asked again.
    if (quitIsConfirmed) {
        return;
    }
    if (!window.shouldClose()) {
        // A close put off earlier is carried out once the interface is no longer busy. The
        // exchange empties the member before the handler runs, so the close happens once and the
        // handler could store a new one without losing it.
        if (closeAfterJob && !ui->busy()) {
            onEvent(*std::exchange(closeAfterJob, std::nullopt));
        }
        return;
    }
    // The request is withdrawn from the window, or the frame loop would end under the running job,
    // and is remembered for later.
    if (ui->busy()) {
        window.close(false);
        deferClose(ui::CloseEvent{});
    } else if (exportController->exporting()) {
        // The export's files would be lost unasked: the question comes before the save prompt.
        window.close(false);
        ui->askToStopExport();
    } else if (state.project && state.project->effectCommandStack().hasUnsavedChanges()) {
        window.close(false);
        ui->askToSave();
    }
}

// Merges with a close that is already waiting, so consent to stop the export is not lost: if one
// with stopExport waits and the window's button is pressed again, the result still has stopExport
// set. The force flag is dropped, so the later close still asks about unsaved changes.
void Application::deferClose(const ui::CloseEvent& event) {
    const bool stopExport = event.stopExport || (closeAfterJob && closeAfterJob->stopExport);
    closeAfterJob = ui::CloseEvent{false, stopExport};
}

// Checks a running job, then an export, then unsaved changes, and gives up at the first that
// stands in the way; force skips all three. With stopExport set and unsaved changes present, the
// export is cancelled and the save question still follows.
void Application::onEvent(const ui::CloseEvent& event) {
    if (!event.force && ui->busy()) {
        deferClose(event);
        return;
    }
    if (!event.force && exportController->exporting()) {
        if (!event.stopExport) {
            ui->askToStopExport();
            return;
        }
        // Called directly instead of through the channel: the frame loop may end after this frame,
        // before a queued event would be dispatched.
        exportController->onEvent(ui::CancelExportEvent{});
    }
    if (!event.force && state.project && state.project->effectCommandStack().hasUnsavedChanges()) {
        ui->askToSave();
        return;
    }
    // Set together with the window's flag, so that checkCloseRequest() takes the close as settled.
    quitIsConfirmed = true;
    window.close(true);
}

void Application::onEvent(const ui::ErrorEvent& event) { spdlog::error("{}: {}", event.title, event.message); }

// With an unsaved project at fx/smoke.json the result is the application name followed by " -
// smoke.json *". A project without a path is called untitled, and with no project open the other
// two arguments are ignored.
std::string Application::windowTitle(bool projectOpen, const std::filesystem::path& activeProject, bool unsaved) {
    std::string title = constants::appName;
    if (!projectOpen) {
        return title;
    }
    title += " - ";
    std::filesystem::path fileName = activeProject.filename();
    title += fileName.empty() ? std::string("untitled") : fileName.string();
    if (unsaved) {
        title += " *";
    }
    return title;
}

void Application::updateWindowTitle() {
    bool open = static_cast<bool>(state.project);
    bool unsaved = open && state.project->effectCommandStack().hasUnsavedChanges();
    std::string title = windowTitle(open, settingsCopy.projectSettings.active, unsaved);
    // This runs in each frame with an open project, so the window is touched only when the text
    // differs.
    if (title != window.title()) {
        window.title(title);
    }
}

// Makes the scene's frame square, with the longer preview side cut to maxSide and never below 1;
// the other settings are kept. A preview of 1280 x 720 gives 1280 x 1280, or 1024 x 1024 if
// maxSide is 1024, and an empty preview gives 1 x 1.
emberlume::RenderSettings Application::sceneRenderSettings(const emberlume::RenderSettings& preview,
                                                           std::uint32_t maxSide) {
    emberlume::RenderSettings settings = preview;
    std::uint32_t side = std::min(std::max(preview.frameWidth, preview.frameHeight), maxSide);
    side = std::max(side, std::uint32_t{1});
    settings.frameWidth = side;
    settings.frameHeight = side;
    return settings;
}

// Needs an open project, which reactToProjectChanges() has checked.
void Application::updateRenderingPipeline() {
    spdlog::debug("Updating rendering pipeline...");
    const emberlume::EffectAsset& asset = state.project->effectAsset();
    int deviceLimit = graphicsDevice.getMaxTextureSize();
    std::uint32_t maxSide = ui::UserInterface::maxSceneFrameSize;
    // A limit of zero or less is ignored: zero would shrink the frame to one pixel, and a negative
    // value would turn into a huge unsigned one.
    if (deviceLimit > 0) {
        maxSide = std::min(maxSide, static_cast<std::uint32_t>(deviceLimit));
    }
    renderingPipeline->applyImageEffectSettings(asset.imageEffectSettings());
    renderingPipeline->applyRenderSettings(sceneRenderSettings(asset.previewSettings(), maxSide));
    // A material that fails to build is reported to the user and the scene resumes all the same.
    // The caller then clears the flags, so the rebuild is tried again after the next change and
    // not in each frame.
    try {
        renderingPipeline->rebuildMaterials(asset.effect());
    } catch (const std::exception& failure) {
        ui::raiseError("Failed to rebuild materials", failure.what());
    }
    ui->resumeScene();
}

}
