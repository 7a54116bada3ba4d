#include "editor/effectexport/ExportFrameSchedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace lumeditor::effectexport {
namespace {

using Capture = ExportFrameSchedule::Capture;

struct RunResult {
    std::uint32_t delivered = 0;
    std::uint32_t stored = 0;
    std::uint32_t steps = 0;
    std::uint32_t lastSteps = 0;
    std::vector<std::uint32_t> reseedSteps;
    std::vector<ExportFrameSchedule::CaptureAction> blends;
};

// Runs a schedule to its end the way an exporter does, counting what each capture becomes.
RunResult run(ExportFrameSchedule& schedule) {
    RunResult result;
    for (int guard = 0; guard < 1'000'000; ++guard) {
        std::uint32_t index = schedule.stepIndex();
        ExportFrameSchedule::Step step = schedule.advance();
        if (schedule.stepIndex() == index) {
            break;
        }
        ++result.steps;
        result.lastSteps += step.last ? 1 : 0;
        if (step.reseed) {
            result.reseedSteps.push_back(index);
        }
        for (const auto& capture : step.captures) {
            if (capture.kind == Capture::storeForLoop) {
                ++result.stored;
            } else {
                ++result.delivered;
            }
            if (capture.kind == Capture::blendIntoLoop) {
                result.blends.push_back(capture);
            }
        }
    }
    return result;
}

TEST(ExportFrameScheduleTest, DeliversExactlyTheAnnouncedNumberOfFrames) {
    struct Row {
        const char* name;
        double delay;
        double duration;
        double captureRate;
        double playbackSpeed;
        double timeStep;
        bool loop;
        std::size_t emitters;
        // The frames a person expects from the settings; 0 where only the announcement is checked.
        std::uint32_t expected;
    };
    const Row rows[] = {
        {"exact binary steps", 0.0, 2.0, 4.0, 1.0, 0.125, false, 1, 8},
        {"delay before capturing", 1.0, 2.0, 4.0, 1.0, 0.125, false, 1, 8},
        {"double speed halves the frames", 0.0, 2.0, 4.0, 2.0, 0.125, false, 1, 4},
        {"half speed doubles the frames", 0.0, 2.0, 4.0, 0.5, 0.125, false, 1, 16},
        {"several captures per step", 0.0, 1.0, 32.0, 1.0, 0.125, false, 1, 32},
        {"loop with one emitter runs one pass", 0.0, 2.0, 4.0, 1.0, 0.125, true, 1, 8},
        {"seamless loop delivers the second pass", 0.0, 2.0, 4.0, 1.0, 0.125, true, 2, 8},
        {"seamless loop with a delay", 0.5, 1.0, 8.0, 1.0, 0.125, true, 3, 8},
        {"interval longer than the export", 0.0, 0.5, 1.0, 1.0, 0.125, false, 1, 1},
        {"seamless with no stored frame", 0.0, 0.5, 1.0, 1.0, 0.125, true, 2, 0},
        {"seamless with one frame per pass", 0.0, 1.0, 1.0, 1.0, 0.25, true, 2, 0},
        {"nothing to simulate", 0.0, 0.0, 30.0, 1.0, 1.0 / 60.0, false, 1, 1},
        {"inexact sixtieth steps", 0.25, 3.0, 30.0, 1.0, 1.0 / 60.0, false, 1, 0},
        {"inexact seamless", 0.1, 1.7, 24.0, 1.3, 1.0 / 60.0, true, 2, 0},
        {"inexact seamless, slow", 0.0, 2.3, 12.5, 0.7, 1.0 / 30.0, true, 4, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExportFrameSchedule schedule(exportTiming(row.timeStep, row.captureRate, row.playbackSpeed, row.delay,
                                                  row.duration, row.loop, row.emitters));
        const std::uint32_t announced = schedule.calculateFinalFrameCount();
        RunResult result = run(schedule);
        EXPECT_EQ(result.delivered, announced);
        EXPECT_GE(result.delivered, 1u);
        EXPECT_EQ(result.lastSteps, 1u);
        EXPECT_TRUE(schedule.finished());
        if (row.expected != 0) {
            EXPECT_EQ(announced, row.expected);
        }
        // After the end nothing more happens.
        EXPECT_TRUE(schedule.advance().captures.empty());
    }
}

TEST(ExportFrameScheduleTest, SeamlessLoopBlendsEachSecondPassFrameIntoItsFirstPassFrame) {
    ExportFrameSchedule schedule(exportTiming(0.125, 4.0, 1.0, 0.0, 2.0, true, 2));
    EXPECT_DOUBLE_EQ(schedule.finishTime(), 4.0);
    RunResult result = run(schedule);
    EXPECT_EQ(result.stored, 8u);
    ASSERT_EQ(result.blends.size(), 8u);
    for (std::uint32_t k = 0; k < result.blends.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(result.blends[k].loopIndex, k);
        EXPECT_FLOAT_EQ(result.blends[k].weight, static_cast<float>(k) / 8.0f);
    }
}

TEST(ExportFrameScheduleTest, RestartsTheRandomSequenceAtTheFirstStepFromTheDelay) {
    struct Row {
        const char* name;
        double delay;
        std::uint32_t expectedStep;
    };
    const Row rows[] = {
        {"no delay", 0.0, 0},
        {"delay of one second", 1.0, 8},
        {"delay between steps", 0.3, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExportFrameSchedule schedule(exportTiming(0.125, 4.0, 1.0, row.delay, 1.0, false, 1));
        RunResult result = run(schedule);
        EXPECT_EQ(result.reseedSteps, std::vector<std::uint32_t>{row.expectedStep});
    }
}

TEST(ExportFrameScheduleTest, RefusesTimingsThatNeverEnd) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        double timeStep;
        double captureRate;
        double playbackSpeed;
        double delay;
        double duration;
    };
    const Row rows[] = {
        {"playback speed 0", 1.0 / 60.0, 30.0, 0.0, 0.0, 1.0},
        {"negative playback speed", 1.0 / 60.0, 30.0, -1.0, 0.0, 1.0},
        {"NaN playback speed", 1.0 / 60.0, 30.0, nan, 0.0, 1.0},
        {"capture rate 0", 1.0 / 60.0, 0.0, 1.0, 0.0, 1.0},
        {"time step 0", 0.0, 30.0, 1.0, 0.0, 1.0},
        {"negative time step", -0.1, 30.0, 1.0, 0.0, 1.0},
        {"infinite duration", 1.0 / 60.0, 30.0, 1.0, 0.0, infinity},
        {"negative delay", 1.0 / 60.0, 30.0, 1.0, -1.0, 1.0},
        {"too many steps", 1e-9, 30.0, 1.0, 0.0, 1.0},
        {"too many frames", 1.0, 1e9, 1.0, 0.0, 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(ExportFrameSchedule(exportTiming(row.timeStep, row.captureRate, row.playbackSpeed, row.delay,
                                                      row.duration, false, 1)),
                     std::invalid_argument);
    }
}

}
}
