#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "editor/effectexport/EffectExporter.h"
#include "editor/effectexport/FrameRate.h"
#include "editor/effectexport/VideoFileFormat.h"
#include "editor/effectexport/VideoWriter.h"

namespace lumeditor::effectexport {

// Hands every rendered frame to a video writer chosen by the output path's extension. The
// writers build the file beside its target and put it there only when it is complete, so a
// cancelled or failed export leaves whatever file was at the target untouched.
class VideoEffectExporter final : public EffectExporter {
public:
    static constexpr const auto& supportedFormats = videoFileFormatExtensions;
    static constexpr const auto& supportedFormatNames = videoFileFormatNames;

    // No file is touched here; the writer and its file are made by onBegin.
    VideoEffectExporter(std::filesystem::path outputPath, std::shared_ptr<emberlume::ThreadPool> threadPool,
                        rendering::EffectRenderingPipeline& pipeline, const emberlume::Effect& effect,
                        std::uint32_t particleCapacity, double timeStep, const emberlume::RenderSettings& settings,
                        std::uint32_t bitrate);
    ~VideoEffectExporter() override;

    // The formats the render window may offer on this system.
    static bool supportsFormatOnPlatform(VideoFileFormat format);

    // The file an export to `outputPath` writes: the path, with ".ogv" when its name has none
    // (platform::withDefaultExtension). The render window asks before replacing this file.
    static std::filesystem::path targetPath(const std::filesystem::path& outputPath);

    void onBegin(std::uint32_t finalFrameCount) override;
    void onEnd() override;
    void onCancel() override;
    void onFrame(const std::uint8_t* pixels) override;
    // The layout the writer wants its frames in; only known once onBegin made the writer.
    graphics::PixelFormat requiredPixelFormat() const override;
    // WebM alone keeps alpha; a path without extension is written as Ogg Theora.
    bool keepsAlpha() const override;

    // The output path, with the default extension once onBegin has run.
    const std::filesystem::path& path() const { return outputPath; }
    // The capture rate as a fraction, so that 7.9 frames per second stay 7.9 in the video.
    FrameRate frameRate() const { return rate; }
    std::uint32_t bitrate() const { return bitsPerSecond; }
    bool hasWriter() const { return writer != nullptr; }
    // Whether the writer held is the system's encoder rather than a built-in one.
    bool usesPlatformEncoder() const { return platformEncoder; }

private:
    VideoWriter& heldWriter() const;

    std::filesystem::path outputPath;
    std::uint32_t bitsPerSecond;
    FrameRate rate;
    std::unique_ptr<VideoWriter> writer;
    bool platformEncoder = false;
};

}
