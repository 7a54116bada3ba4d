#pragma once

#include <cstdint>

namespace lumeditor::effectexport {

// Cross-fades a second-pass frame of a seamless loop into the stored first-pass frame, in place.
// Both hold `pixelCount` RGBA pixels of one byte per channel; `weight` is the share of the stored
// frame (0 keeps the current frame). The alpha of the mix is raised by 1 + 2t(1 - t), which makes
// up for the transparency two half-weighted pictures would show in the middle of the fade.
void blendLoopFrame(std::uint8_t* stored, const std::uint8_t* current, std::uint32_t pixelCount, float weight);

}
