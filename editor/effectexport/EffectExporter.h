#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/effectexport/ExportFrameSchedule.h"
#include "editor/effectexport/ImageFrameList.h"
#include "editor/graphics/GraphicsDeviceTypes.h"
#include "engine/asset/RenderSettings.h"
#include "engine/effect/Effect.h"
#include "engine/engine/MultiThreadedEffectEngine.h"
#include "engine/engine/ThreadPool.h"

namespace lumeditor::rendering {
class EffectRenderingPipeline;
}

namespace lumeditor::effectexport {

// Simulates an effect of its own, renders every frame that falls due through the given pipeline
// and hands the frames to the derived exporter. For looping effects of several emitters a second
// pass is cross-faded into the first so that the output loops without a jump. The derived
// exporter receives exactly the frame count announced to onBegin, and at least one frame.
class EffectExporter {
public:
    // Frames of a seamless loop's first pass kept in memory before they go to files.
    static constexpr std::uint64_t loopFrameMemoryLimit = 1'000'000'000;

    // The pipeline and the effect must outlive the exporter. A time step, playback speed or
    // capture rate that would never end the export is refused (std::invalid_argument).
    EffectExporter(std::shared_ptr<emberlume::ThreadPool> threadPool, rendering::EffectRenderingPipeline& pipeline,
                   const emberlume::Effect& effect, std::uint32_t particleCapacity, double timeStep,
                   const emberlume::RenderSettings& settings);
    virtual ~EffectExporter();

    EffectExporter(const EffectExporter&) = delete;
    EffectExporter& operator=(const EffectExporter&) = delete;

    // One simulation step, with the frames it captures; nothing once finished.
    void advance();

    bool finished() const { return schedule.finished() && schedule.stepIndex() > 0; }
    std::uint32_t renderedFrameCount() const { return schedule.renderedFrameCount(); }
    double currentTime() const { return schedule.time(); }
    double finishTime() const { return schedule.finishTime(); }
    std::uint32_t calculateFinalFrameCount() const { return finalFrameCount; }
    // The frame count an export with these settings delivers, without running it: the whole
    // part of duration x capture rate / playback speed, at least 1, whatever the effect (a
    // seamless loop delivers as many frames as one pass). Throws std::invalid_argument for a
    // timing the constructor refuses.
    static std::uint32_t frameCountFor(double timeStep, const emberlume::RenderSettings& settings);

    virtual void onBegin(std::uint32_t finalFrameCount) = 0;
    virtual void onEnd() = 0;
    virtual void onCancel() = 0;
    // Receives frameWidth x frameHeight pixels of 4 bytes, bottom row first; the pointer is valid
    // only during the call.
    virtual void onFrame(const std::uint8_t* pixels) = 0;
    virtual graphics::PixelFormat requiredPixelFormat() const { return graphics::PixelFormat::rgba; }
    // Whether the output keeps the frames' alpha. One that does not shows every pixel in its
    // colour alone, however transparent; with the background off its frames are to be rendered
    // over an opaque black background instead.
    virtual bool keepsAlpha() const { return true; }

    std::uint32_t frameWidth() const { return width; }
    std::uint32_t frameHeight() const { return height; }
    // The exporter's own simulation, to be read between steps.
    const emberlume::EffectEngine& simulation() const { return effectEngine; }

private:
    void render();
    // `frame` counts every capture of the export, the stored first pass included.
    void dispatch(const ExportFrameSchedule::CaptureAction& action, std::uint32_t frame);

    rendering::EffectRenderingPipeline& renderingPipeline;
    emberlume::MultiThreadedEffectEngine effectEngine;
    std::uint32_t simulationSeed;
    ExportFrameSchedule schedule;
    std::uint32_t finalFrameCount;
    std::uint32_t width;
    std::uint32_t height;
    std::unique_ptr<ImageFrameList> loopFrames;
    std::vector<std::uint8_t> frameBuffer;
};

// Keeps every frame in a shared list, which the render window plays as a preview.
class FrameListEffectExporter final : public EffectExporter {
public:
    static constexpr std::uint64_t frameMemoryLimit = 1'000'000'000;

    FrameListEffectExporter(std::shared_ptr<emberlume::ThreadPool> threadPool,
                            rendering::EffectRenderingPipeline& pipeline, const emberlume::Effect& effect,
                            std::uint32_t particleCapacity, double timeStep, const emberlume::RenderSettings& settings);

    void onBegin(std::uint32_t) override {}
    void onEnd() override {}
    void onCancel() override {}
    void onFrame(const std::uint8_t* pixels) override { list->add(pixels); }

    std::shared_ptr<ImageFrameList> frameList() const { return list; }

private:
    std::shared_ptr<ImageFrameList> list;
};

}
