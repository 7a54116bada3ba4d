/*
 * Times frames and simulation updates by pairing each begin call's stored start with a second
 * clock reading in the matching end call, and turns the summed frame times into a
 * frames-per-second figure.
 */
#include "editor/performance/PerformanceTimer.h"

#include <utility>

namespace lumeditor::performance {

PerformanceTimer::PerformanceTimer(Now now) : now(std::move(now)) { reset(); }

void PerformanceTimer::beginFrameUpdate() { frameStart = now(); }

void PerformanceTimer::endFrameUpdate() {
    double duration = seconds(frameStart, now());
    statistics.frameTime = duration;
    elapsedTime += duration;
    // After a reset, four frames of 0.25 s give fps 3: the fourth reaches 1.0 and starts the next
    // count at 1.
    if (elapsedTime >= 1.0) {
        statistics.fps = frameCount;
        elapsedTime = 0.0;
        frameCount = 1;
    } else {
        frameCount += 1;
    }
}

void PerformanceTimer::beginSimulationUpdate() { simulationStart = now(); }

void PerformanceTimer::endSimulationUpdate() { statistics.simulationTime = seconds(simulationStart, now()); }

void PerformanceTimer::reset() {
    statistics = PerformanceStats{};
    elapsedTime = 0.0;
    frameCount = 0;
    // An end call without a begin measures from here.
    frameStart = now();
    simulationStart = frameStart;
}

double PerformanceTimer::seconds(Clock::time_point start, Clock::time_point end) {
    auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(end - start);
    return static_cast<double>(microseconds.count()) * 1e-6;
}

}
