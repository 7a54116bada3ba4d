#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumeditor::effectexport {

// The timing of one export in simulated seconds: a step of the simulation, the time between
// two captured frames, the time simulated before capturing starts and the length captured.
struct ExportTiming {
    double timeStep = 0.0;
    double captureInterval = 0.0;
    double delay = 0.0;
    double duration = 0.0;
    // Renders the effect twice and cross-fades the second pass into the first.
    bool seamlessLoop = false;
};

// The timing of an export from its settings: steps and intervals are stretched by the playback
// speed, and the seamless loop runs for looping effects of two or more emitters. A playback
// speed or capture rate that is not a positive finite number is refused (std::invalid_argument).
ExportTiming exportTiming(double timeStep, double captureRate, double playbackSpeed, double delay,
                          double duration, bool loop, std::size_t emitterCount);

// Decides, step by step, when an export captures frames and what becomes of each capture.
// An export of duration D, capture interval I delivers the whole number of intervals in D, and
// at least one frame: frame k (from 1) shows the effect at delay + k x I, captured at the end of
// the first step that reaches that time (a seamless loop's second pass one duration later).
// Times are products of a count and a step or interval, never running sums, and a time within
// a billionth of a step (or interval) of the one it is compared with counts as reached, so that
// rounding can not lose a frame exact arithmetic gives. The count announced is the count
// delivered: the step that ends the export captures whatever is still due.
class ExportFrameSchedule final {
public:
    // Most steps and most captures one export may take; a timing past them is refused instead of
    // running (or announcing) a practically endless export.
    static constexpr double maxStepCount = 10'000'000.0;
    static constexpr double maxCaptureCount = 1'000'000.0;

    enum class Capture : std::int32_t {
        // Handed on as it is.
        deliver = 0,
        // First pass of a seamless loop: kept for the blend, not handed on.
        storeForLoop = 1,
        // Second pass: blended into stored frame `loopIndex` with `weight`, then handed on.
        blendIntoLoop = 2,
    };

    struct CaptureAction {
        Capture kind = Capture::deliver;
        std::uint32_t loopIndex = 0;
        float weight = 0.0f;
    };

    struct Step {
        // The simulation's random sequence restarts before this step.
        bool reseed = false;
        // Simulated seconds the engine advances by in this step: the timing's step exactly, or
        // 0 for the one picture of an export with nothing to simulate.
        double simulatedTime = 0.0;
        std::vector<CaptureAction> captures;
        // The export ends with this step.
        bool last = false;
    };

    // Throws std::invalid_argument, naming the value, for a step or interval that is not a
    // positive finite number, a negative or non-finite delay or duration, or a timing past the
    // limits above.
    explicit ExportFrameSchedule(const ExportTiming& timing);

    // The next step; nothing once finished.
    Step advance();

    bool finished() const { return reached(steps, finishTime()); }
    double finishTime() const;
    bool seamlessLoop() const { return timing.seamlessLoop; }
    // Simulated seconds at the end of the steps taken.
    double time() const { return static_cast<double>(steps) * timing.timeStep; }
    std::uint32_t stepIndex() const { return steps; }
    // Captures so far, including the stored first pass.
    std::uint32_t renderedFrameCount() const { return rendered; }
    std::uint32_t deliveredFrameCount() const { return delivered; }

    // The number of frames the export hands on: the whole number of capture intervals in the
    // duration, and at least 1.
    std::uint32_t calculateFinalFrameCount() const { return passCaptures == 0 ? 1 : passCaptures; }

private:
    // Whether `stepCount` steps reach `seconds`, within a billionth of a step.
    bool reached(std::uint64_t stepCount, double seconds) const;
    // The simulated time capture `index` (from 0, the stored first pass included) falls due at.
    double captureDueTime(std::uint32_t index) const;
    CaptureAction classifyCapture();

    ExportTiming timing;
    // Captures of one pass (of each pass of a seamless loop), and of the whole export.
    std::uint32_t passCaptures = 0;
    std::uint32_t totalCaptures = 0;
    std::uint32_t steps = 0;
    std::uint32_t rendered = 0;
    std::uint32_t delivered = 0;
};

}
