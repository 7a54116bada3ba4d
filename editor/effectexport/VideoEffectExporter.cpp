#include "editor/effectexport/VideoEffectExporter.h"

#include <optional>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "editor/effectexport/PlatformVideoWriter.h"
#include "editor/effectexport/VideoWriterFactory.h"
#include "editor/platform/SaveTarget.h"

namespace lumeditor::effectexport {

namespace {

// An output path without extension exports Ogg Theora, which every system can write.
constexpr char defaultVideoExtension[] = ".ogv";

}

VideoEffectExporter::VideoEffectExporter(std::filesystem::path path, std::shared_ptr<emberlume::ThreadPool> threadPool,
                                         rendering::EffectRenderingPipeline& pipeline, const emberlume::Effect& effect,
                                         std::uint32_t particleCapacity, double timeStep,
                                         const emberlume::RenderSettings& settings, std::uint32_t bitrate)
    : EffectExporter(std::move(threadPool), pipeline, effect, particleCapacity, timeStep, settings),
      outputPath(std::move(path)),
      bitsPerSecond(bitrate),
      rate(FrameRate::fromCaptureRate(settings.captureRate)) {}

// Dropping an unfinished writer removes its temporary file; the target stays as it was.
VideoEffectExporter::~VideoEffectExporter() = default;

bool VideoEffectExporter::supportsFormatOnPlatform(VideoFileFormat format) {
    return VideoWriterFactory::supportsFormat(format);
}

std::filesystem::path VideoEffectExporter::targetPath(const std::filesystem::path& outputPath) {
    return platform::withDefaultExtension(outputPath, defaultVideoExtension);
}

void VideoEffectExporter::onBegin(std::uint32_t finalFrameCount) {
    outputPath = targetPath(outputPath);
    std::optional<VideoFileFormat> format = resolveVideoFormat(outputPath);
    if (!format) {
        throw std::runtime_error("Video file format not supported: \"" + outputPath.generic_string() + "\"");
    }
    // A writer left from an earlier begin goes first, so that two never write at once.
    writer.reset();
    platformEncoder = false;
    writer = VideoWriterFactory::createVideoWriter(*format, outputPath, finalFrameCount, frameWidth(), frameHeight(),
                                                   bitsPerSecond, rate);
    platformEncoder = dynamic_cast<PlatformVideoWriter*>(writer.get()) != nullptr;
    if (platformEncoder) {
        spdlog::debug("Using platform encoder to render video");
    } else {
        spdlog::debug("Using built-in encoder to render video");
    }
}

VideoWriter& VideoEffectExporter::heldWriter() const {
    if (!writer) {
        throw std::runtime_error("No video writer available for export");
    }
    return *writer;
}

void VideoEffectExporter::onFrame(const std::uint8_t* pixels) {
    heldWriter().write(pixels);
}

void VideoEffectExporter::onEnd() {
    // The writer goes whether or not finishing succeeds: a failed finish has already dropped
    // its temporary file, and a second finish could only fail again.
    std::unique_ptr<VideoWriter> finishing = std::move(writer);
    platformEncoder = false;
    if (!finishing) {
        throw std::runtime_error("No video writer available for export");
    }
    finishing->finish();
}

void VideoEffectExporter::onCancel() {
    writer.reset();
    platformEncoder = false;
}

bool VideoEffectExporter::keepsAlpha() const {
    const std::optional<VideoFileFormat> format = resolveVideoFormat(targetPath(outputPath));
    // A path of no format fails when the export begins, before the first frame.
    return !format || supportsAlphaChannel(*format);
}

graphics::PixelFormat VideoEffectExporter::requiredPixelFormat() const {
    heldWriter();
    return platformEncoder ? PlatformVideoWriter::requiredPixelFormat() : EffectExporter::requiredPixelFormat();
}

}
