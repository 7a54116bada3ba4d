#include "editor/controller/ExportController.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include <spdlog/spdlog.h>

#include "editor/controller/FiniteNumbers.h"
#include "editor/controller/OpenProject.h"
#include "editor/effectexport/AnimatedImageEffectExporter.h"
#include "editor/effectexport/ImageSequenceEffectExporter.h"
#include "editor/effectexport/OutputFolder.h"
#include "editor/effectexport/SpriteSheetEffectExporter.h"
#include "editor/effectexport/VideoEffectExporter.h"
#include "editor/events/ErrorEvent.h"
#include "editor/rendering/SimulationUtil.h"
#include "editor/util/Constants.h"

namespace lumeditor::controller {

using effectexport::EffectExporter;
using emberlume::RenderSettings;

namespace {

constexpr const char* renderFailureTitle = "Failed to render effect";

// A value under the lower bound becomes the lower bound, otherwise one over the upper bound
// becomes the upper bound. NaN compares false with everything: it takes the lower bound instead
// of reaching the exporter's arithmetic.
template <typename T>
T bounded(T value, T lower, T upper) {
    if (!(value >= lower)) {
        return lower;
    }
    return value > upper ? upper : value;
}

// The shorter side of a preview frame for a ratio of short to long side in [0, 1]: truncated,
// but never under minFrameSize.
std::uint32_t previewShortSide(double ratio) {
    const double side = ratio * static_cast<double>(ExportController::previewFrameSize);
    return side >= static_cast<double>(constants::minFrameSize) ? static_cast<std::uint32_t>(side)
                                                                 : constants::minFrameSize;
}

// Timing bounds shared by previews and exports; only an export bounds the playback speed too.
void boundTiming(RenderSettings& settings) {
    settings.captureRate = bounded(settings.captureRate, constants::minCaptureRate, constants::maxCaptureRate);
    settings.duration = bounded(settings.duration, constants::minRenderDuration, constants::maxRenderDuration);
    settings.delay = bounded(settings.delay, constants::minRenderDelay, constants::maxRenderDelay);
}

// What every exporter's constructor takes before its own arguments.
struct CommonArguments {
    const std::filesystem::path& path;
    const std::shared_ptr<emberlume::ThreadPool>& threadPool;
    rendering::EffectRenderingPipeline& pipeline;
    const emberlume::Effect& effect;
    double timeStep;
    const RenderSettings& settings;
};

template <typename Exporter, typename... Own>
std::unique_ptr<EffectExporter> makeExporter(const CommonArguments& common, const Own&... own) {
    return std::make_unique<Exporter>(common.path, common.threadPool, common.pipeline, common.effect,
                                      ExportController::particleCapacity, common.timeStep, common.settings, own...);
}

}

ExportController::ExportController(const settings::UserSettings& userSettings,
                                   const project::EffectProjectState& projectState,
                                   task::SyncTaskQueue& syncTaskQueue, ui::UserInterfaceCallbacks& userInterface,
                                   graphics::GraphicsDevice& graphicsDevice,
                                   rendering::GraphicsResourceCollection& resources,
                                   std::shared_ptr<emberlume::ThreadPool> threadPool)
    : userSettings(userSettings),
      projectState(projectState),
      syncTaskQueue(syncTaskQueue),
      userInterface(userInterface),
      threadPool(std::move(threadPool)),
      renderingPipeline(
          std::make_unique<rendering::HDREffectRenderingPipeline>(graphicsDevice, resources, this->threadPool)) {
    Events::subscribe(this);
    Notifications::subscribe(this);
}

ExportController::~ExportController() {
    Notifications::unsubscribe(this);
    Events::unsubscribe(this);
    // The exporter renders with the pipeline, so it goes first.
    effectExporter.reset();
    renderingPipeline.reset();
    threadPool.reset();
}

void ExportController::dispatch() { Events::dispatch(); }

// Set-up failures end here instead of leaving dispatch: an error escaping the frame loop would
// end the program over one bad request.
void ExportController::onEvent(const ui::RenderPreviewEvent& event) {
    project::EffectProject* project = openProject(projectState);
    if (project == nullptr) {
        return;
    }
    // Refused before anything changes: a run that is going on goes on.
    const double speed = event.renderSettings.playbackSpeed;
    if (!previewSpeedAccepted(speed)) {
        ui::raiseError(renderFailureTitle, fmt::format("Playback speed {} is not a positive finite number", speed));
        return;
    }
    spdlog::info("Starting preview render...");
    try {
        startPreview(event, *project);
    } catch (const std::exception& failure) {
        reportSetUpFailure(failure.what());
    }
}

void ExportController::onEvent(const ui::RenderAndExportEvent& event) {
    project::EffectProject* project = openProject(projectState);
    if (project == nullptr) {
        return;
    }
    spdlog::info("Starting export to \"{}\" (Type={})...", event.outputPath.generic_string(), event.exportType);
    try {
        startExport(event, *project);
    } catch (const std::exception& failure) {
        reportSetUpFailure(failure.what());
    }
}

void ExportController::onEvent(const ui::CancelExportEvent&) {
    spdlog::info("Canceling export...");
    // The queue holds only this controller's stepping tasks.
    syncTaskQueue.cancel();
    abandonRun();
}

// The exporter's engine reads the project's effect: the run must end before that goes away.
// Its task stays queued and ends at once, finding no exporter.
void ExportController::onEvent(const ui::ProjectClosingEvent&) {
    if (!effectExporter) {
        return;
    }
    spdlog::info("Canceling export...");
    abandonRun();
}

void ExportController::startPreview(const ui::RenderPreviewEvent& event, project::EffectProject& project) {
    project.removeUnusedResources();
    userInterface.enableScene(false);
    const RenderSettings settings = previewSettings(event.renderSettings);
    updateRenderingPipeline(settings);
    const emberlume::EffectAsset& asset = project.effectAsset();
    applyCamera(asset, event.autoCrop);
    effectExporter = std::make_unique<effectexport::FrameListEffectExporter>(
        threadPool, *renderingPipeline, asset.effect(), particleCapacity,
        userSettings.exportSettings.simulationTimeStep, settings);
    enqueueStepping();
}

void ExportController::startExport(const ui::RenderAndExportEvent& event, project::EffectProject& project) {
    project.removeUnusedResources();
    const std::uint32_t maxSide = maxFrameSize();
    // Bounding leaves colours, lighting, bloom and exposure as they come; a number there that is
    // not finite would make the project's file unreadable, and the edit is refused (the export
    // goes on with the settings the project holds).
    project.modifyRenderSettings("action_set", {}, [&](RenderSettings& render, RenderSettings&) {
        const RenderSettings stored = exportSettings(event.renderSettings, maxSide);
        requireFinite("Render settings", stored);
        render = stored;
    });
    // A target that can not be written fails now, not after every frame has been rendered.
    effectexport::requireWritableOutputFolder(event.outputPath);
    const emberlume::EffectAsset& asset = project.effectAsset();
    updateRenderingPipeline(asset.renderSettings());
    applyCamera(asset, event.autoCrop);
    effectExporter = createExporter(event, asset);
    if (!asset.renderSettings().backgroundEnabled && !effectExporter->keepsAlpha()) {
        // A file without alpha would show every pixel in its colour alone, a faint edge as
        // strong as the middle. It gets the picture the export would have with the background
        // on in opaque black, composed by the final pass; the stored settings stay as they are.
        renderingPipeline->applyRenderSettings(overOpaqueBlack(asset.renderSettings()));
    }
    userInterface.enableScene(false);
    enqueueStepping();
}

std::unique_ptr<EffectExporter> ExportController::createExporter(const ui::RenderAndExportEvent& event,
                                                                  const emberlume::EffectAsset& asset) {
    const CommonArguments common{event.outputPath,
                                 threadPool,
                                 *renderingPipeline,
                                 asset.effect(),
                                 userSettings.exportSettings.simulationTimeStep,
                                 asset.renderSettings()};
    switch (event.exportType) {
    case exportTypeSpriteSheet:
        return makeExporter<effectexport::SpriteSheetEffectExporter>(common, event.spriteSheetOrigin);
    case exportTypeImageSequence:
        return makeExporter<effectexport::ImageSequenceEffectExporter>(common, event.firstFrame, event.lastFrame);
    case exportTypeAnimatedImage:
        return makeExporter<effectexport::AnimatedImageEffectExporter>(common);
    case exportTypeVideo:
        return makeExporter<effectexport::VideoEffectExporter>(common, event.bitrate);
    default:
        throw std::runtime_error("Export type not supported");
    }
}

void ExportController::updateRenderingPipeline(RenderSettings settings) {
    const project::EffectProject* project = openProject(projectState);
    if (project == nullptr) {
        throw std::logic_error("The rendering pipeline is prepared for the open project, and none is open");
    }
    const emberlume::EffectAsset& asset = project->effectAsset();
    renderingPipeline->applyImageEffectSettings(asset.imageEffectSettings());
    renderingPipeline->applyRenderSettings(settings);
    // Particles then draw with fallback shaders; the run itself can go on.
    try {
        renderingPipeline->rebuildMaterials(asset.effect());
    } catch (const std::exception& failure) {
        ui::raiseError("Failed to rebuild materials", failure.what());
    }
}

void ExportController::applyCamera(const emberlume::EffectAsset& asset, bool autoCrop) {
    renderingPipeline->applyCameraSettings(autoCrop ? rendering::autoCrop(asset, autoCropQuality)
                                                    : asset.cameraSettings());
}

// Every request enqueues a task of its own; a task drives whatever exporter is current, so a
// replaced run's task finishes the new one and the later task ends at once.
void ExportController::enqueueStepping() {
    syncTaskQueue.enqueue([controller = std::weak_ptr<ExportController*>(self)] {
        const std::shared_ptr<ExportController*> alive = controller.lock();
        return !alive || (*alive)->advanceEffectExporter();
    });
}

bool ExportController::advanceEffectExporter() {
    if (!effectExporter) {
        return true;
    }
    try {
        effectExporter->advance();
        if (!effectExporter->finished()) {
            const double finish = effectExporter->finishTime();
            userInterface.renderProgress(finish > 0.0 ? effectExporter->currentTime() / finish : 0.0);
            return false;
        }
        spdlog::info("Finished rendering");
        if (auto* preview = dynamic_cast<effectexport::FrameListEffectExporter*>(effectExporter.get())) {
            userInterface.renderPreview(preview->frameList());
        }
        effectExporter.reset();
        userInterface.renderProgress(-1.0);
        userInterface.enableScene(true);
        return true;
    } catch (const std::exception& failure) {
        abandonRun();
        ui::raiseError(renderFailureTitle, failure.what());
        // The task queue's caller reports the failed task on its own.
        throw;
    }
}

bool ExportController::exporting() const {
    return effectExporter != nullptr &&
           dynamic_cast<const effectexport::FrameListEffectExporter*>(effectExporter.get()) == nullptr;
}

void ExportController::abandonRun() {
    // The exporter's destruction releases its unfinished output; the old files stay.
    effectExporter.reset();
    userInterface.renderPreview(nullptr);
    userInterface.renderProgress(-1.0);
    userInterface.enableScene(true);
}

void ExportController::reportSetUpFailure(const char* what) {
    abandonRun();
    ui::raiseError(renderFailureTitle, what);
}

std::uint32_t ExportController::maxFrameSize() const {
    const int size = renderingPipeline->graphicsDevice().getMaxTextureSize();
    return size > static_cast<int>(constants::minFrameSize) ? static_cast<std::uint32_t>(size)
                                                            : constants::minFrameSize;
}

// The preview plays at the speed it is asked for, above the export's upper bound too. A speed of
// 0 or below would make the capture interval 0 or negative and the run endless, and one that is
// not finite leaves no time to step through.
bool ExportController::previewSpeedAccepted(double playbackSpeed) {
    return std::isfinite(playbackSpeed) && playbackSpeed > 0.0;
}

RenderSettings ExportController::previewSettings(const RenderSettings& settings) {
    RenderSettings preview = settings;
    const auto width = static_cast<double>(settings.frameWidth);
    const auto height = static_cast<double>(settings.frameHeight);
    // A side of 0 gives the shorter side its minimum rather than a division by zero.
    if (width > height) {
        preview.frameWidth = previewFrameSize;
        preview.frameHeight = previewShortSide(height > 0.0 ? 1.0 / (width / height) : 0.0);
    } else {
        preview.frameHeight = previewFrameSize;
        preview.frameWidth = previewShortSide(height > 0.0 ? width / height : 0.0);
    }
    boundTiming(preview);
    return preview;
}

RenderSettings ExportController::overOpaqueBlack(const RenderSettings& settings) {
    RenderSettings composed = settings;
    composed.backgroundEnabled = true;
    composed.backgroundColor = glm::dvec4(0.0, 0.0, 0.0, 1.0);
    return composed;
}

RenderSettings ExportController::exportSettings(const RenderSettings& settings, std::uint32_t maxFrameSize) {
    RenderSettings stored = settings;
    stored.frameWidth = bounded(stored.frameWidth, constants::minFrameSize, maxFrameSize);
    stored.frameHeight = bounded(stored.frameHeight, constants::minFrameSize, maxFrameSize);
    boundTiming(stored);
    stored.playbackSpeed = bounded(stored.playbackSpeed, constants::minPlaybackSpeed, constants::maxPlaybackSpeed);
    stored.backgroundColor.a = 1.0;
    return stored;
}

}
