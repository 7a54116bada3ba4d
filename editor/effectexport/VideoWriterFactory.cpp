/*
 * Picks the concrete writer for a video format by asking each writer class in turn whether it
 * supports it. The first that agrees is constructed with the target path, picture size, bitrate
 * and frame rate, and handed back as a VideoWriter owned by the caller. Both functions ask the
 * same four classes, so a new writer has to be added to each of them.
 */
#include "editor/effectexport/VideoWriterFactory.h"

#include "editor/effectexport/BuiltInAviVideoWriter.h"
#include "editor/effectexport/BuiltInOgvVideoWriter.h"
#include "editor/effectexport/BuiltInWebMVideoWriter.h"
#include "editor/effectexport/PlatformVideoWriter.h"

#include <stdexcept>

namespace lumeditor::effectexport {

bool VideoWriterFactory::supportsFormat(VideoFileFormat format) {
    return PlatformVideoWriter::supportsFormat(format) || BuiltInAviVideoWriter::supportsFormat(format) ||
           BuiltInOgvVideoWriter::supportsFormat(format) || BuiltInWebMVideoWriter::supportsFormat(format);
}

// The order of the tests decides which writer wins when several support the format. Only the
// platform writer is told the format; each built-in class gets the remaining arguments alone.
std::unique_ptr<VideoWriter> VideoWriterFactory::createVideoWriter(VideoFileFormat format,
                                                                   const std::filesystem::path& path,
                                                                   std::uint32_t frameCount, std::uint32_t width,
                                                                   std::uint32_t height, std::uint32_t bitrate,
                                                                   FrameRate frameRate) {
    if (PlatformVideoWriter::supportsFormat(format)) {
        return std::make_unique<PlatformVideoWriter>(path, format, frameCount, width, height, bitrate, frameRate);
    }
    if (BuiltInAviVideoWriter::supportsFormat(format)) {
        return std::make_unique<BuiltInAviVideoWriter>(path, frameCount, width, height, bitrate, frameRate);
    }
    if (BuiltInOgvVideoWriter::supportsFormat(format)) {
        return std::make_unique<BuiltInOgvVideoWriter>(path, frameCount, width, height, bitrate, frameRate);
    }
    if (BuiltInWebMVideoWriter::supportsFormat(format)) {
        return std::make_unique<BuiltInWebMVideoWriter>(path, frameCount, width, height, bitrate, frameRate);
    }
    // Reached when all four classes have declined, the case in which supportsFormat returns false.
    throw std::runtime_error("Video file format not supported: \"" + path.generic_string() + "\"");
}

std::unique_ptr<VideoWriter> VideoWriterFactory::createVideoWriter(VideoFileFormat format,
                                                                   const std::filesystem::path& path,
                                                                   std::uint32_t frameCount, std::uint32_t width,
                                                                   std::uint32_t height, std::uint32_t bitrate,
                                                                   std::uint32_t framesPerSecond) {
    // FrameRate::whole turns the number into a FrameRate, which selects the other overload, so the
    // choice of writer is made in one place.
    return createVideoWriter(format, path, frameCount, width, height, bitrate, FrameRate::whole(framesPerSecond));
}

}
