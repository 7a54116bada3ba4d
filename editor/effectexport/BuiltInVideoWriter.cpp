/*
 * Holds the checks and bookkeeping common to the built-in video writers. Construction validates
 * the numbers and opens the file; a derived writer calls countFrame() for each frame, then
 * checkAllFramesWritten() and commitOutput() to finish. Once commitOutput() has run, output()
 * throws.
 */
#include "editor/effectexport/BuiltInVideoWriter.h"

#include <stdexcept>
#include <string>

namespace lumeditor::effectexport {

void validateVideoFrameSize(std::uint32_t width, std::uint32_t height, std::uint32_t maxSide) {
    if (width == 0 || height == 0 || width > maxSide || height > maxSide) {
        throw std::runtime_error("Video frame size " + std::to_string(width) + " x " + std::to_string(height) +
                                 " is outside 1 to " + std::to_string(maxSide) + " pixels per side");
    }
}

// The initializers run before validate(), so framesPerSecond guards its own division against a
// zero denominator; 30000 / 1001 gives 29. The file is opened last, so that rejected numbers never
// create one.
BuiltInVideoWriter::BuiltInVideoWriter(const std::filesystem::path& path, std::uint32_t frameCount,
                                       std::uint32_t width, std::uint32_t height, std::uint32_t bitrate,
                                       FrameRate frameRate)
    : frameCount(frameCount), width(width), height(height), bitrate(bitrate),
      framesPerSecond(frameRate.numerator / (frameRate.denominator == 0 ? 1 : frameRate.denominator)),
      frameRate(frameRate) {
    validateVideoFrameSize(width, height, maxFrameSide);
    frameRate.validate();
    if (frameCount == 0) {
        throw std::runtime_error("Video frame count 0 is below the least of 1 frame");
    }
    outputFile = std::make_unique<platform::ReplacingOutputFile>(path);
}

platform::ReplacingOutputFile& BuiltInVideoWriter::output() {
    if (!outputFile) {
        throw std::runtime_error("Failed to find output stream");
    }
    return *outputFile;
}

void BuiltInVideoWriter::countFrame() {
    if (frameIndex >= frameCount) {
        throw std::runtime_error("Video frame " + std::to_string(frameIndex + 1) + " is beyond the " +
                                 std::to_string(frameCount) + " frames announced");
    }
    ++frameIndex;
}

void BuiltInVideoWriter::checkAllFramesWritten() const {
    if (frameIndex != frameCount) {
        throw std::runtime_error("Video has " + std::to_string(frameIndex) + " of the " +
                                 std::to_string(frameCount) + " frames announced");
    }
}

void BuiltInVideoWriter::commitOutput() {
    // The member is emptied before the commit, so the writer counts as closed even when commit()
    // throws.
    std::unique_ptr<platform::ReplacingOutputFile> closing = std::move(outputFile);
    closing->commit();
}

}
