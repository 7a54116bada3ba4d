#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "editor/performance/PerformanceStats.h"

namespace lumeditor::performance {

// Measures frames and simulation updates on the wall clock, in whole microseconds, and counts
// the frames of each one-second window. Main thread only.
class PerformanceTimer {
public:
    using Clock = std::chrono::system_clock;
    using Now = std::function<Clock::time_point()>;

    // The clock is replaceable so that the one-second windows can be tested without waiting.
    explicit PerformanceTimer(Now now = Clock::now);

    void beginFrameUpdate();
    // Closes the one-second window once the summed frame times reach a second: the frame that
    // completed it is the first of the next window, and the excess over a second is dropped.
    void endFrameUpdate();
    void beginSimulationUpdate();
    void endSimulationUpdate();
    // All statistics and counters to zero, both start times to now.
    void reset();

    // Stays valid for the timer's life and always shows the latest values.
    const PerformanceStats& stats() const { return statistics; }

    // Seconds from `start` to `end`, truncated toward zero to whole microseconds.
    static double seconds(Clock::time_point start, Clock::time_point end);

private:
    Now now;
    PerformanceStats statistics;
    Clock::time_point frameStart;
    Clock::time_point simulationStart;
    double elapsedTime = 0.0;
    std::int32_t frameCount = 0;
};

}
