#pragma once

#include "editor/effectexport/FrameRate.h"
#include "editor/effectexport/VideoFileFormat.h"
#include "editor/effectexport/VideoWriter.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace lumeditor::effectexport {

// Chooses the writer for a video format: the platform's encoder first, else the built-in one.
class VideoWriterFactory final {
public:
    static bool supportsFormat(VideoFileFormat format);

    // Throws "Video file format not supported: " and the quoted path when no writer fits.
    static std::unique_ptr<VideoWriter> createVideoWriter(VideoFileFormat format, const std::filesystem::path& path,
                                                          std::uint32_t frameCount, std::uint32_t width,
                                                          std::uint32_t height, std::uint32_t bitrate,
                                                          FrameRate frameRate);
    // Whole frames per second.
    static std::unique_ptr<VideoWriter> createVideoWriter(VideoFileFormat format, const std::filesystem::path& path,
                                                          std::uint32_t frameCount, std::uint32_t width,
                                                          std::uint32_t height, std::uint32_t bitrate,
                                                          std::uint32_t framesPerSecond);
};

}
