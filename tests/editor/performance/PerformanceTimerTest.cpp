#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "editor/performance/PerformanceTimer.h"

namespace lumeditor::performance {
namespace {

using namespace std::chrono_literals;

// A wall clock that moves only when the test says so.
struct SteppedClock {
    PerformanceTimer::Clock::time_point now{};
    PerformanceTimer::Now reader() {
        return [this] { return now; };
    }
};

TEST(PerformanceTimerTest, FramesPerSecondCountTheLastCompletedSecond) {
    SteppedClock clock;
    PerformanceTimer timer(clock.reader());
    const PerformanceStats& stats = timer.stats();
    std::vector<int> fpsAfterFrame;
    for (int frame = 0; frame < 8; ++frame) {
        timer.beginFrameUpdate();
        clock.now += 300ms;
        timer.endFrameUpdate();
        fpsAfterFrame.push_back(stats.fps);
    }
    // 0.3 s frames: the first window closes with the fourth frame (1.2 s) and counts three;
    // the frame that closed it starts the next window, which closes after three more.
    EXPECT_EQ(fpsAfterFrame, (std::vector<int>{0, 0, 0, 3, 3, 3, 3, 4}));
    EXPECT_DOUBLE_EQ(stats.frameTime, 0.3);
}

TEST(PerformanceTimerTest, DurationsAreWholeMicrosecondsAndSimulationTimeIsKept) {
    SteppedClock clock;
    PerformanceTimer timer(clock.reader());
    timer.beginSimulationUpdate();
    clock.now += std::chrono::nanoseconds(2'500'999);
    timer.endSimulationUpdate();
    EXPECT_DOUBLE_EQ(timer.stats().simulationTime, 0.0025);

    // Frames without a simulation update leave its time as it was.
    timer.beginFrameUpdate();
    clock.now += 16ms;
    timer.endFrameUpdate();
    EXPECT_DOUBLE_EQ(timer.stats().simulationTime, 0.0025);
    EXPECT_DOUBLE_EQ(timer.stats().frameTime, 0.016);

    timer.reset();
    EXPECT_EQ(timer.stats().fps, 0);
    EXPECT_EQ(timer.stats().frameTime, 0.0);
    EXPECT_EQ(timer.stats().simulationTime, 0.0);
}

}
}
