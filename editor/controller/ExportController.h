#pragma once

#include <cstdint>
#include <memory>

#include "editor/controller/EventHandler.h"
#include "editor/controller/EventTypeList.h"
#include "editor/effectexport/EffectExporter.h"
#include "editor/events/ExportEvents.h"
#include "editor/events/ProjectClosingEvent.h"
#include "editor/project/EffectProjectState.h"
#include "editor/rendering/HDREffectRenderingPipeline.h"
#include "editor/settings/UserSettings.h"
#include "editor/task/SyncTaskQueue.h"
#include "editor/ui/UserInterfaceCallbacks.h"
#include "engine/engine/ThreadPool.h"

namespace lumeditor::controller {

// Turns the render window's requests into previews and exports. Each run simulates the effect
// afresh in an exporter of its own and renders with an offscreen pipeline kept apart from the
// scene view's; a task of the synchronous queue advances it one simulation step per call, so
// the editor stays responsive. At most one run exists: a new request replaces the running one.
class ExportController final : public EventHandler {
public:
    // Delivered in this order, so a cancel always follows the request of the same frame.
    using Events = EventTypeList<ui::RenderPreviewEvent, ui::RenderAndExportEvent, ui::CancelExportEvent>;
    // Broadcast, not queued: the run must end while the project it reads still exists.
    using Notifications = EventTypeList<ui::ProjectClosingEvent>;

    static constexpr std::int32_t exportTypeSpriteSheet = 0;
    static constexpr std::int32_t exportTypeImageSequence = 1;
    static constexpr std::int32_t exportTypeAnimatedImage = 2;
    static constexpr std::int32_t exportTypeVideo = 3;
    static constexpr std::uint32_t particleCapacity = 100000;
    // Longer side of a preview frame in pixels.
    static constexpr std::uint32_t previewFrameSize = 128;
    static constexpr double autoCropQuality = 2.0;

    ExportController(const settings::UserSettings& userSettings, const project::EffectProjectState& projectState,
                     task::SyncTaskQueue& syncTaskQueue, ui::UserInterfaceCallbacks& userInterface,
                     graphics::GraphicsDevice& graphicsDevice, rendering::GraphicsResourceCollection& resources,
                     std::shared_ptr<emberlume::ThreadPool> threadPool);
    ~ExportController() override;

    void dispatch() override;

    void onEvent(const ui::RenderPreviewEvent& event);
    void onEvent(const ui::RenderAndExportEvent& event);
    void onEvent(const ui::CancelExportEvent& event);
    void onEvent(const ui::ProjectClosingEvent& event);

    void updateRenderingPipeline(emberlume::RenderSettings settings);
    // The stepping task: true once there is nothing left to advance.
    bool advanceEffectExporter();

    // The preview's copy of the settings: the frame fitted to previewFrameSize on its longer
    // side (at least minFrameSize on the shorter), and capture rate, duration and delay bounded
    // like an export's. The playback speed is taken as it comes.
    static emberlume::RenderSettings previewSettings(const emberlume::RenderSettings& settings);
    // Whether a preview can run at this speed: positive and finite. Others are refused.
    static bool previewSpeedAccepted(double playbackSpeed);
    // The settings an export stores: every bounded value brought into its range, the
    // background opaque.
    static emberlume::RenderSettings exportSettings(const emberlume::RenderSettings& settings,
                                                    std::uint32_t maxFrameSize);
    // The settings rendered for a file without alpha when the background is off: the background
    // on, in opaque black.
    static emberlume::RenderSettings overOpaqueBlack(const emberlume::RenderSettings& settings);

    bool running() const { return effectExporter != nullptr; }
    // A run that writes files (not a preview) is going on.
    bool exporting() const;

private:
    void startPreview(const ui::RenderPreviewEvent& event, project::EffectProject& project);
    void startExport(const ui::RenderAndExportEvent& event, project::EffectProject& project);
    std::unique_ptr<effectexport::EffectExporter> createExporter(const ui::RenderAndExportEvent& event,
                                                                 const emberlume::EffectAsset& asset);
    void applyCamera(const emberlume::EffectAsset& asset, bool autoCrop);
    void enqueueStepping();
    // Back to idle after a cancellation or failure: the run is dropped unfinished, the preview
    // cleared and the scene shown again.
    void abandonRun();
    // A request whose set-up failed: the pipeline may no longer match the running exporter, so
    // that run ends too.
    void reportSetUpFailure(const char* what);
    std::uint32_t maxFrameSize() const;

    const settings::UserSettings& userSettings;
    const project::EffectProjectState& projectState;
    task::SyncTaskQueue& syncTaskQueue;
    ui::UserInterfaceCallbacks& userInterface;
    std::shared_ptr<emberlume::ThreadPool> threadPool;
    std::unique_ptr<effectexport::EffectExporter> effectExporter;
    std::unique_ptr<rendering::EffectRenderingPipeline> renderingPipeline;
    // The stepping tasks hold this weakly: a task that runs after the controller is gone ends
    // at once instead of calling into a destroyed controller.
    std::shared_ptr<ExportController*> self = std::make_shared<ExportController*>(this);
};

}
