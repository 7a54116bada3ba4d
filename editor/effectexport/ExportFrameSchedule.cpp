#include "editor/effectexport/ExportFrameSchedule.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace lumeditor::effectexport {

namespace {

// A time within this fraction of a step (or of a capture interval) of the one it is compared
// with counts as reached: far below any step, far above the rounding of a product of doubles.
constexpr double reachTolerance = 1e-9;

void requirePositive(double value, const char* name) {
    if (!std::isfinite(value) || value <= 0.0) {
        throw std::invalid_argument(std::string("Export ") + name + " " + std::to_string(value) +
                                    " is not a positive number of seconds");
    }
}

void requireNonNegative(double value, const char* name) {
    if (!std::isfinite(value) || value < 0.0) {
        throw std::invalid_argument(std::string("Export ") + name + " " + std::to_string(value) +
                                    " is not a number of seconds at or above 0");
    }
}

}

ExportFrameSchedule::ExportFrameSchedule(const ExportTiming& exportTiming) : timing(exportTiming) {
    requirePositive(timing.timeStep, "time step");
    requirePositive(timing.captureInterval, "capture interval");
    requireNonNegative(timing.delay, "delay");
    requireNonNegative(timing.duration, "duration");
    const double finish = finishTime();
    if (!std::isfinite(finish) || finish / timing.timeStep > maxStepCount) {
        throw std::invalid_argument("Export of " + std::to_string(finish) + " seconds in steps of " +
                                    std::to_string(timing.timeStep) + " seconds takes more than " +
                                    std::to_string(maxStepCount) + " steps");
    }
    if (finish / timing.captureInterval > maxCaptureCount) {
        throw std::invalid_argument("Export of " + std::to_string(finish) + " seconds with a frame every " +
                                    std::to_string(timing.captureInterval) + " seconds captures more than " +
                                    std::to_string(maxCaptureCount) + " frames");
    }
    // At most the capture limit (checked above), so the conversion is exact.
    passCaptures = static_cast<std::uint32_t>(std::floor(timing.duration / timing.captureInterval + reachTolerance));
    if (passCaptures == 0) {
        totalCaptures = 1;
    } else {
        totalCaptures = timing.seamlessLoop ? 2 * passCaptures : passCaptures;
    }
}

ExportTiming exportTiming(double timeStep, double captureRate, double playbackSpeed, double delay,
                          double duration, bool loop, std::size_t emitterCount) {
    // A speed of 0 would make every step and interval 0 and the export would never end.
    requirePositive(playbackSpeed, "playback speed");
    requirePositive(captureRate, "capture rate");
    ExportTiming timing;
    timing.timeStep = timeStep * playbackSpeed;
    timing.captureInterval = (1.0 / captureRate) * playbackSpeed;
    timing.delay = delay;
    timing.duration = duration;
    timing.seamlessLoop = loop && emitterCount >= 2;
    return timing;
}

double ExportFrameSchedule::finishTime() const {
    return timing.delay + (timing.seamlessLoop ? 2.0 * timing.duration : timing.duration);
}

bool ExportFrameSchedule::reached(std::uint64_t stepCount, double seconds) const {
    return static_cast<double>(stepCount) * timing.timeStep >= seconds - reachTolerance * timing.timeStep;
}

double ExportFrameSchedule::captureDueTime(std::uint32_t index) const {
    if (passCaptures == 0) {
        // No interval fits into the duration: the one frame shows the export's last state.
        return finishTime();
    }
    if (index < passCaptures) {
        return timing.delay + static_cast<double>(index + 1) * timing.captureInterval;
    }
    // The second pass of a seamless loop, one duration after the first.
    return timing.delay + timing.duration + static_cast<double>(index - passCaptures + 1) * timing.captureInterval;
}

ExportFrameSchedule::CaptureAction ExportFrameSchedule::classifyCapture() {
    CaptureAction action;
    if (timing.seamlessLoop && passCaptures > 0 && rendered < passCaptures) {
        action.kind = Capture::storeForLoop;
    } else if (timing.seamlessLoop && passCaptures > 0) {
        action.kind = Capture::blendIntoLoop;
        action.loopIndex = rendered - passCaptures;
        action.weight = static_cast<float>(action.loopIndex) / static_cast<float>(passCaptures);
        ++delivered;
    } else {
        // Also the one frame of a seamless loop whose passes hold no interval: it is handed on as
        // it is, so that the frame announced still arrives.
        action.kind = Capture::deliver;
        ++delivered;
    }
    ++rendered;
    return action;
}

ExportFrameSchedule::Step ExportFrameSchedule::advance() {
    Step step;
    if (steps == 0 && finishTime() <= 0.0) {
        // Nothing to simulate: the export is the one picture of the effect's first state.
        step.reseed = true;
        step.last = true;
        step.captures.push_back(classifyCapture());
        ++steps;
        return step;
    }
    if (finished()) {
        return step;
    }
    // The first step that begins at or after the delay.
    step.reseed = reached(steps, timing.delay) && (steps == 0 || !reached(steps - 1, timing.delay));
    step.simulatedTime = timing.timeStep;
    ++steps;
    step.last = finished();
    // The last step also takes what rounding left due an instant after it, so that every frame
    // announced is delivered.
    while (rendered < totalCaptures && (step.last || reached(steps, captureDueTime(rendered)))) {
        step.captures.push_back(classifyCapture());
    }
    return step;
}

}
