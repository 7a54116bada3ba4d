/*
 * Drives an export one simulation step at a time. The schedule decides how far a step simulates
 * and which captures it owes; for each capture the effect is rendered and read back into one
 * reused frame buffer. That picture goes to the derived exporter as it is, is kept as a loop
 * frame, or is blended with a kept one first. Callers repeat advance until finished; onBegin
 * precedes the first simulated step and onEnd follows the last captures.
 */
#include "editor/effectexport/EffectExporter.h"

#include <stdexcept>
#include <string>

#include <spdlog/spdlog.h>

#include "editor/effectexport/LoopFrameBlend.h"
#include "editor/graphics/GraphicsDevice.h"
#include "editor/rendering/EffectRenderingPipeline.h"
#include "engine/effect/ParticleEmitter.h"

namespace lumeditor::effectexport {

namespace {

// Derived emitter types count too; a looping effect needs at least two for the cross-faded second
// pass.
std::size_t countEmitters(const emberlume::Effect& effect) {
    std::size_t count = 0;
    for (const auto& node : effect.sceneGraph().nodes()) {
        if (dynamic_cast<const emberlume::ParticleEmitter*>(node.get()) != nullptr) {
            ++count;
        }
    }
    return count;
}

}

EffectExporter::EffectExporter(std::shared_ptr<emberlume::ThreadPool> threadPool,
                               rendering::EffectRenderingPipeline& pipeline, const emberlume::Effect& effect,
                               std::uint32_t particleCapacity, double timeStep,
                               const emberlume::RenderSettings& settings)
    : renderingPipeline(pipeline),
      effectEngine(effect, particleCapacity, std::move(threadPool)),
      simulationSeed(settings.simulationSeed),
      schedule(exportTiming(timeStep, settings.captureRate, settings.playbackSpeed, settings.delay, settings.duration,
                            settings.loop, countEmitters(effect))),
      finalFrameCount(schedule.calculateFinalFrameCount()),
      width(pipeline.frameWidth()),
      height(pipeline.frameHeight()) {
    effectEngine.seed(simulationSeed);
    // The schedule asks for storing and blending only in a seamless loop, so dispatch uses this
    // list without a null check.
    if (schedule.seamlessLoop()) {
        loopFrames = std::make_unique<ImageFrameList>(width, height, 4, loopFrameMemoryLimit);
    }
    frameBuffer.resize(static_cast<std::size_t>(ImageFrame::byteCount(width, height, 4)));
}

EffectExporter::~EffectExporter() = default;

std::uint32_t EffectExporter::frameCountFor(double timeStep, const emberlume::RenderSettings& settings) {
    // Zero emitters turn the loop off, but the count covers one pass either way: 2 s at 30 frames
    // per second and speed 0.5 give intervals of 1/60 s, so 120 frames.
    return ExportFrameSchedule(exportTiming(timeStep, settings.captureRate, settings.playbackSpeed, settings.delay,
                                            settings.duration, settings.loop, 0))
        .calculateFinalFrameCount();
}

void EffectExporter::advance() {
    // This also requires one step taken, so an export of zero length, whose schedule is finished
    // from the start, still delivers its one frame.
    if (finished()) {
        return;
    }
    spdlog::trace("EffectExporter.step (step={0})", schedule.stepIndex());
    if (schedule.stepIndex() == 0) {
        spdlog::trace("EffectExporter.onBegin (finalFrameCount={0})", finalFrameCount);
        onBegin(finalFrameCount);
    }
    // Captures count on from here, one per action of the step, the stored first pass included.
    std::uint32_t frame = schedule.renderedFrameCount();
    // Raises renderedFrameCount by all captures of the step, which is why the first one's number
    // is read beforehand.
    ExportFrameSchedule::Step step = schedule.advance();
    if (step.reseed) {
        effectEngine.seed(simulationSeed);
    }
    // The step itself, not the difference of two rounded times, which differs from it in the
    // last bits on almost every step.
    if (step.simulatedTime > 0.0) {
        effectEngine.advance(step.simulatedTime);
    }
    // Captures of one step show the same state: without a delay, a 0.1 s step with a frame due
    // every 0.05 s renders twice here.
    for (const ExportFrameSchedule::CaptureAction& action : step.captures) {
        render();
        dispatch(action, frame++);
    }
    if (step.last) {
        spdlog::trace("EffectExporter.onEnd");
        onEnd();
        loopFrames.reset();
    }
}

void EffectExporter::render() {
    // The frame buffer was sized for the pipeline's frame when the export began; a pipeline
    // reconfigured since would read back more (or fewer) bytes than the buffer holds.
    if (renderingPipeline.frameWidth() != width || renderingPipeline.frameHeight() != height) {
        throw std::logic_error("Export frames of " + std::to_string(width) + " x " + std::to_string(height) +
                               " pixels, but the rendering pipeline now renders " +
                               std::to_string(renderingPipeline.frameWidth()) + " x " +
                               std::to_string(renderingPipeline.frameHeight()));
    }
    rendering::EffectRenderingPipeline::RenderResult result = renderingPipeline.render(effectEngine);
    // The buffer holds 4 bytes per pixel, so a derived exporter's requiredPixelFormat must not
    // need more.
    renderingPipeline.graphicsDevice().downloadTextureData(result.finalTexture, graphics::DataType::uint8,
                                                           requiredPixelFormat(), frameBuffer.data());
}

void EffectExporter::dispatch(const ExportFrameSchedule::CaptureAction& action, std::uint32_t frame) {
    switch (action.kind) {
    case ExportFrameSchedule::Capture::deliver:
        spdlog::trace("EffectExporter.onFrame (frame={0})", frame);
        onFrame(frameBuffer.data());
        break;
    case ExportFrameSchedule::Capture::storeForLoop:
        loopFrames->add(frameBuffer.data());
        break;
    case ExportFrameSchedule::Capture::blendIntoLoop: {
        // Stored frames are in capture order, so loopIndex finds the matching first-pass frame:
        // with 4 captures per pass, capture 5 (from 0) blends into frame 1 with weight 0.25. The
        // result replaces the stored pixels and is what gets handed on.
        ImageFrame& stored = loopFrames->loadAndStoreIfNeeded(action.loopIndex);
        blendLoopFrame(stored.memoryData().data(), frameBuffer.data(), width * height, action.weight);
        spdlog::trace("EffectExporter.onFrame (frame={0})", frame);
        onFrame(stored.memoryData().data());
        break;
    }
    }
}

FrameListEffectExporter::FrameListEffectExporter(std::shared_ptr<emberlume::ThreadPool> threadPool,
                                                 rendering::EffectRenderingPipeline& pipeline,
                                                 const emberlume::Effect& effect, std::uint32_t particleCapacity,
                                                 double timeStep, const emberlume::RenderSettings& settings)
    : EffectExporter(std::move(threadPool), pipeline, effect, particleCapacity, timeStep, settings),
      list(std::make_shared<ImageFrameList>(frameWidth(), frameHeight(), 4, frameMemoryLimit)) {}

}
