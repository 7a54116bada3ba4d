/*
 * Runs ExportFrameSchedule from start to end and checks how many frames it hands on, at which
 * steps, and when it restarts the random sequence. run() plays the exporter: it calls advance()
 * until the step index stops moving and sorts the captures into stored and delivered ones. The
 * expected values come from hand-worked rows and, for timings that doubles cannot hold exactly,
 * from an oracle in whole-number fractions. Seamless loops run the duration twice, storing frames
 * in the first pass and delivering blended ones in the second.
 */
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

// Collects what one complete run produced, so that tests can compare totals and positions
// afterwards.
struct RunResult {
    // Counts each capture that is not merely stored, blended ones included.
    std::uint32_t delivered = 0;
    // First-pass frames of a seamless loop, kept back for blending and not part of the announced
    // count.
    std::uint32_t stored = 0;
    std::uint32_t steps = 0;
    // Counts the steps flagged as last; a complete run must have exactly one.
    std::uint32_t lastSteps = 0;
    // Indexes taken before the step, so 0 means the restart happens ahead of the very first step.
    std::vector<std::uint32_t> reseedSteps;
    // For every frame handed on, the number of steps taken when it was captured.
    std::vector<std::uint32_t> deliverySteps;
    // Whole capture actions, kept so that the loop index and weight of each blend can be checked.
    std::vector<ExportFrameSchedule::CaptureAction> blends;
};

// Runs a schedule to its end the way an exporter does, counting what each capture becomes.
RunResult run(ExportFrameSchedule& schedule) {
    RunResult result;
    // The limit keeps a schedule that fails to end from hanging the test. Such a run would leave
    // finished() or the count of last steps wrong.
    for (int guard = 0; guard < 1'000'000; ++guard) {
        std::uint32_t index = schedule.stepIndex();
        ExportFrameSchedule::Step step = schedule.advance();
        // A finished schedule no longer moves its index, and this is how the end is recognised.
        // The step returned by that call is not counted.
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
                // Read after advance(), so the step that made the capture is included: a frame
                // captured by the very first step is recorded as 1, whereas reseedSteps would
                // record 0 for that step.
                result.deliverySteps.push_back(schedule.stepIndex());
            }
            // A blended frame is delivered as well, so it is counted above and also listed here.
            if (capture.kind == Capture::blendIntoLoop) {
                result.blends.push_back(capture);
            }
        }
    }
    return result;
}

// The hand-worked count is duration x capture rate / playback speed: 2 s at 4 frames a second
// gives 8, and at double speed 4. Looping does not change it, because only the second pass of a
// seamless loop is delivered. With nothing to simulate, or an interval longer than the export, one
// frame is still due.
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
        // Loop alone is not enough for two passes: with a single emitter the schedule runs one, as
        // the row for that case expects.
        ExportFrameSchedule schedule(exportTiming(row.timeStep, row.captureRate, row.playbackSpeed, row.delay,
                                                  row.duration, row.loop, row.emitters));
        // Asked before the first step, so it is a true forecast and not a tally of what has
        // already been delivered.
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

// An exact fraction, for the oracle: times and counts as exact arithmetic gives them, not as
// doubles round them.
struct Fraction {
    std::int64_t numerator;
    std::int64_t denominator;
};

// Results are not reduced to lowest terms, so numerators and denominators grow with each
// operation. The small numbers in the rows keep them well inside 64 bits.
Fraction operator+(Fraction a, Fraction b) {
    return {a.numerator * b.denominator + b.numerator * a.denominator, a.denominator * b.denominator};
}
Fraction operator*(Fraction a, Fraction b) { return {a.numerator * b.numerator, a.denominator * b.denominator}; }
Fraction operator/(Fraction a, Fraction b) { return {a.numerator * b.denominator, a.denominator * b.numerator}; }
// Integer division cuts towards zero, which is the floor only for values that are not negative.
// ceilOf() needs the same and a positive denominator: for 7/3 it computes (7 + 2) / 3 = 3, and for
// 6/3 it stays at 2.
std::int64_t floorOf(Fraction a) { return a.numerator / a.denominator; }
std::int64_t ceilOf(Fraction a) { return (a.numerator + a.denominator - 1) / a.denominator; }
double valueOf(Fraction a) { return static_cast<double>(a.numerator) / static_cast<double>(a.denominator); }

// An export of duration D at R frames a second and playback speed S hands on the whole part of
// D x R / S frames, at least 1, frame k at the end of the first step that reaches delay +
// k x S / R (a seamless loop's second pass one duration later). The oracle counts in exact
// fractions; the schedule gets the nearest doubles, as it does from the settings.
TEST(ExportFrameScheduleTest, DeliversTheWholeNumberOfIntervalsAtTheStepsThatReachThem) {
    struct Row {
        const char* name;
        Fraction timeStep;
        Fraction captureRate;
        Fraction playbackSpeed;
        Fraction delay;
        Fraction duration;
        bool seamless;
    };
    // Neither 1/100 nor 1/60 has an exact double, so a schedule that simply added steps and
    // compared times could reach a capture one step late or lose the last frame.
    const Fraction hundredth{1, 100};
    const Fraction sixtieth{1, 60};
    const Fraction one{1, 1};
    const Fraction zero{0, 1};
    const Row rows[] = {
        {"10 fps x 1 s", hundredth, {10, 1}, one, zero, {1, 1}, false},
        {"10 fps x 2 s", hundredth, {10, 1}, one, zero, {2, 1}, false},
        {"8 fps x 1 s", hundredth, {8, 1}, one, zero, {1, 1}, false},
        {"11 fps x 2 s", hundredth, {11, 1}, one, zero, {2, 1}, false},
        {"10 fps x 1 s at speed 2", hundredth, {10, 1}, {2, 1}, zero, {1, 1}, false},
        {"10 fps x 1 s in steps of 1/60", sixtieth, {10, 1}, one, zero, {1, 1}, false},
        {"12 fps x 2 s", hundredth, {12, 1}, one, zero, {2, 1}, false},
        {"30 fps x 1 s in steps of 1/60", sixtieth, {30, 1}, one, zero, {1, 1}, false},
        {"9 fps x 0.77 s at speed 0.7", hundredth, {9, 1}, {7, 10}, zero, {77, 100}, false},
        {"7 fps x 1.3 s at speed 1.3 after 0.3 s", sixtieth, {7, 1}, {13, 10}, {3, 10}, {13, 10}, false},
        {"10 fps x 1 s after 0.29 s", hundredth, {10, 1}, one, {29, 100}, {1, 1}, false},
        {"12 fps x 2 s after 1000 s", hundredth, {12, 1}, one, {1000, 1}, {2, 1}, false},
        {"3 fps x 0.5 s at speed 0.1", hundredth, {3, 1}, {1, 10}, zero, {1, 2}, false},
        {"12 fps x 2 s, steps of a second", one, {12, 1}, one, zero, {2, 1}, false},
        {"6 fps x 1.5 s, steps of 1/7 s", {1, 7}, {6, 1}, one, {1, 10}, {3, 2}, false},
        {"11 fps x 1.7 s, steps of 1/97 s", {1, 97}, {11, 1}, {3, 10}, {57, 100}, {17, 10}, false},
        {"7.9 fps x 1 s", hundredth, {79, 10}, one, zero, {1, 1}, false},
        {"interval longer than the duration", hundredth, {1, 1}, one, zero, {1, 2}, false},
        {"seamless 10 fps x 1 s", hundredth, {10, 1}, one, zero, {1, 1}, true},
        {"seamless 11 fps x 2 s", hundredth, {11, 1}, one, zero, {2, 1}, true},
        {"seamless 8 fps x 1.1 s in steps of 1/60", sixtieth, {8, 1}, one, {1, 5}, {11, 10}, true},
        {"seamless 10 fps x 0.25 s at speed 0.5", hundredth, {10, 1}, {1, 2}, zero, {1, 4}, true},
        {"seamless, interval longer than the duration", hundredth, {1, 1}, one, zero, {1, 2}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Playback speed stretches both the simulated time of a step and the distance between
        // captures. For 9 fps, 0.77 s and speed 0.7 a step is 7/1000 s and the interval 7/90 s.
        // The duration then holds 9.9 intervals, so 9 frames are due.
        const Fraction step = row.timeStep * row.playbackSpeed;
        const Fraction interval = row.playbackSpeed / row.captureRate;
        const std::int64_t whole = floorOf(row.duration / interval);
        const std::int64_t expected = whole > 0 ? whole : 1;
        // Two emitters are passed in every row, so the loop flag by itself decides whether the
        // export is seamless.
        ExportFrameSchedule schedule(exportTiming(valueOf(row.timeStep), valueOf(row.captureRate),
                                                  valueOf(row.playbackSpeed), valueOf(row.delay),
                                                  valueOf(row.duration), row.seamless, 2));
        EXPECT_EQ(schedule.calculateFinalFrameCount(), static_cast<std::uint32_t>(expected));
        const std::vector<std::uint32_t> counts = run(schedule).deliverySteps;
        EXPECT_EQ(counts.size(), static_cast<std::size_t>(expected));
        // The check above does not stop the test, so a wrong count has to skip the row here;
        // otherwise the loop below could index past the end of counts.
        if (counts.size() != static_cast<std::size_t>(expected)) {
            continue;
        }
        // The run goes on to the first step at or after the end of the duration, and a seamless
        // loop adds a second duration after the same delay.
        const Fraction finish = row.delay + (row.seamless ? Fraction{2, 1} * row.duration : row.duration);
        const std::int64_t lastStep = ceilOf(finish / step);
        EXPECT_EQ(schedule.stepIndex(), static_cast<std::uint32_t>(lastStep));
        for (std::int64_t k = 1; k <= expected; ++k) {
            SCOPED_TRACE(k);
            // Frames are numbered from 1: the first is due one interval after the delay, not at
            // the delay itself. In the row at speed 0.7, frame 1 is due at 7/90 s, which is 11.1
            // steps, so it belongs to step 12.
            Fraction due = row.delay + Fraction{k, 1} * interval;
            if (row.seamless) {
                due = due + row.duration;
            }
            // A frame no interval fits before shows the export's last state.
            const std::int64_t dueStep = whole > 0 ? ceilOf(due / step) : lastStep;
            EXPECT_EQ(counts[static_cast<std::size_t>(k - 1)], static_cast<std::uint32_t>(dueStep));
        }
    }
}

// Two seconds at 4 frames a second give 8 frames per pass, and the two passes end at 4 s. Frame k
// of the second pass must meet stored frame k with weight k / 8, rising from 0 to 0.875 and
// stopping short of 1.
TEST(ExportFrameScheduleTest, SeamlessLoopBlendsEachSecondPassFrameIntoItsFirstPassFrame) {
    ExportFrameSchedule schedule(exportTiming(0.125, 4.0, 1.0, 0.0, 2.0, true, 2));
    EXPECT_DOUBLE_EQ(schedule.finishTime(), 4.0);
    RunResult result = run(schedule);
    EXPECT_EQ(result.stored, 8u);
    // Stops here on a wrong count, since the loop runs over the blends that exist and would pass
    // with none.
    ASSERT_EQ(result.blends.size(), 8u);
    for (std::uint32_t k = 0; k < result.blends.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(result.blends[k].loopIndex, k);
        EXPECT_FLOAT_EQ(result.blends[k].weight, static_cast<float>(k) / 8.0f);
    }
}

// The restart belongs to the first step that begins at or after the delay. With steps of 0.125 s a
// delay of 0.3 s is 2.4 steps, so it falls on step 3, which begins at 0.375 s.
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
        // Compares with a list of one element, so a second restart fails just as a missing one
        // does.
        EXPECT_EQ(result.reseedSteps, std::vector<std::uint32_t>{row.expectedStep});
    }
}

// With speed 0 or a zero time step, simulated time would stand still; with a NaN, ordinary range
// comparisons are false, so it needs a check that does not rely on them. The last two rows are
// finite but ask for a billion steps or frames, which must be refused too.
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
        // Timing and schedule are built inside one expression, so either of them may be the one
        // that throws.
        EXPECT_THROW(ExportFrameSchedule(exportTiming(row.timeStep, row.captureRate, row.playbackSpeed, row.delay,
                                                      row.duration, false, 1)),
                     std::invalid_argument);
    }
}

}
}
