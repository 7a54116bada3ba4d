#pragma once

#include "editor/effectexport/FrameRate.h"
#include "editor/platform/ReplacingOutputFile.h"
#include "editor/effectexport/VideoWriter.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace lumeditor::effectexport {

// State shared by the writers built into the program: the announced frame count, the frame
// size, the bit rate, the frame rate and the output file.
class BuiltInVideoWriter : public VideoWriter {
public:
    // Largest frame side any of the built-in encoders accepts (VP8 stores sides in 14 bits).
    static constexpr std::uint32_t maxFrameSide = 16383;

    // Checks the numbers, then creates the output file beside the path (see ReplacingOutputFile).
    BuiltInVideoWriter(const std::filesystem::path& path, std::uint32_t frameCount, std::uint32_t width,
                       std::uint32_t height, std::uint32_t bitrate, FrameRate frameRate);

    std::uint32_t framesWritten() const { return frameIndex; }

protected:
    // The open output file; throws "Failed to find output stream" once it is closed.
    platform::ReplacingOutputFile& output();
    // Counts one more frame; a frame beyond the announced count throws, since the headers and
    // end marks already written would then be wrong.
    void countFrame();
    // Throws unless exactly the announced number of frames was written.
    void checkAllFramesWritten() const;
    // Closes the output file and puts it at its target.
    void commitOutput();

    std::uint32_t frameCount;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t bitrate;
    // The whole frames per second the header fields without a fraction take.
    std::uint32_t framesPerSecond;
    FrameRate frameRate;
    std::unique_ptr<platform::ReplacingOutputFile> outputFile;

private:
    std::uint32_t frameIndex = 0;
};

// Size checks the built-in writers and the platform writer share.
void validateVideoFrameSize(std::uint32_t width, std::uint32_t height, std::uint32_t maxSide);

}
