#pragma once

#include <cstdint>

namespace lumeditor::performance {

// What the debug overlay shows of the editor's speed.
struct PerformanceStats {
    // Frames counted in the last completed one-second window; 0 until the first one ends.
    std::int32_t fps = 0;
    // Seconds of the last frame spent inside the application's frame.
    double frameTime = 0.0;
    // Seconds of the last advance of the live simulation; kept while nothing advances.
    double simulationTime = 0.0;
};

}
