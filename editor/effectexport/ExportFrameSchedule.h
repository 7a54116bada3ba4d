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
// The exporter follows it, and the frame count announced before the export is found by
// replaying it, so the two can not disagree: the exporter delivers exactly the announced
// number of frames, and at least one.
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

    bool finished() const { return currentTime >= finishTime(); }
    double finishTime() const;
    bool seamlessLoop() const { return timing.seamlessLoop; }
    double time() const { return currentTime; }
    std::uint32_t stepIndex() const { return steps; }
    // Captures so far, including the stored first pass.
    std::uint32_t renderedFrameCount() const { return rendered; }
    std::uint32_t deliveredFrameCount() const { return delivered; }

    // The number of frames the export hands on, found by replaying the schedule.
    std::uint32_t calculateFinalFrameCount() const;

private:
    CaptureAction classifyCapture();

    ExportTiming timing;
    double currentTime = 0.0;
    double captureTime = 0.0;
    std::uint32_t steps = 0;
    std::uint32_t rendered = 0;
    std::uint32_t stored = 0;
    std::uint32_t delivered = 0;
};

}
