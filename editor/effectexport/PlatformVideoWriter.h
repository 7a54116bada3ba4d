#pragma once

#include "editor/effectexport/FrameRate.h"
#include "editor/platform/ReplacingOutputFile.h"
#include "editor/effectexport/VideoFileFormat.h"
#include "editor/effectexport/VideoWriter.h"
#include "editor/graphics/GraphicsDeviceTypes.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace lumeditor::effectexport {

// Writes through the system's media libraries: on Linux FFmpeg's, for MP4 files with H.264
// (libx264). Windows Media (WMV) has no encoder there and stays unsupported.
class PlatformVideoWriter final : public VideoWriter {
public:
    // Largest frame side handed to the encoder.
    static constexpr std::uint32_t maxFrameSide = 16383;

    PlatformVideoWriter(const std::filesystem::path& path, VideoFileFormat format, std::uint32_t frameCount,
                        std::uint32_t width, std::uint32_t height, std::uint32_t bitrate, FrameRate frameRate);
    ~PlatformVideoWriter() override;

    void write(const std::uint8_t* frame) override;
    void finish() override;

    // FFmpeg needs no start-up of its own; the encoders' statistics, which they print at
    // every file's end, are kept out of the terminal (errors still show).
    static void initialize();
    static void deinitialize() {}
    // Whether the system can write this format (MP4 when FFmpeg carries an H.264 encoder).
    static bool supportsFormat(VideoFileFormat format);
    // The layout frames are read back in for this writer: FFmpeg's converter takes RGBA as rendered.
    static graphics::PixelFormat requiredPixelFormat() { return graphics::PixelFormat::rgba; }

    std::uint32_t framesWritten() const { return frameIndex; }

    // The output file as FFmpeg's write call-backs see it.
    struct Output;

private:
    struct Session;

    void encode(bool flushing);
    // A write or seek of the file that failed under FFmpeg is reported with its own message.
    void rethrowFileFailure() const;

    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t framesPerSecond;
    std::uint32_t frameCount;
    std::uint32_t frameIndex = 0;
    std::unique_ptr<platform::ReplacingOutputFile> outputFile;
    std::unique_ptr<Output> output;
    std::unique_ptr<Session> session;
};

}
