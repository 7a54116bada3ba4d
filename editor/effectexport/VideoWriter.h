#pragma once

#include <cstdint>

namespace lumeditor::effectexport {

// Writes one video file frame by frame. Frames are width x height pixels of four bytes (red,
// green, blue, alpha) with the bottom row of the picture first in memory, as the renderer reads
// them back. The file appears at its target only when `finish` succeeds; a writer destroyed
// before that leaves the target as it was.
class VideoWriter {
public:
    virtual ~VideoWriter() = default;

    // Encodes the frame and appends it to the file.
    virtual void write(const std::uint8_t* frame) = 0;

    // Completes the file (trailing data, sizes, indexes), closes it and puts it in place.
    virtual void finish() = 0;
};

}
