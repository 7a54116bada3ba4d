#pragma once

#include <cstdint>
#include <vector>

namespace lumeditor::effectexport {

// Compresses one export frame (RGBA, bottom row first) into an upright JPEG file at quality
// 100; alpha is dropped. Throws "Failed to write frame" when the encoder gives up.
std::vector<std::uint8_t> encodeJpegFrame(const std::uint8_t* frame, std::uint32_t width, std::uint32_t height);

}
