#pragma once

#include <cstdint>

namespace lumeditor::constants {

// Ranges of the render settings of a preview or export. Frame sides have no upper bound here:
// that is the graphics device's largest texture. The capture rate and duration keep a preview
// or export short enough to stay responsive, and the playback speed keeps the simulated time
// per step positive, so that every run ends.
inline constexpr std::uint32_t minFrameSize = 4;
inline constexpr double minCaptureRate = 1.0;
inline constexpr double maxCaptureRate = 12.0;
inline constexpr double minRenderDuration = 0.01;
inline constexpr double maxRenderDuration = 2.0;
inline constexpr double minRenderDelay = 0.0;
inline constexpr double maxRenderDelay = 1000.0;
inline constexpr double minPlaybackSpeed = 0.1;
inline constexpr double maxPlaybackSpeed = 2.0;

}
