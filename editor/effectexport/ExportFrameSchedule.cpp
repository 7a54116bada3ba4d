#include "editor/effectexport/ExportFrameSchedule.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace lumeditor::effectexport {

namespace {

// Captures up to this much past the end of the first pass still belong to it, so that a capture
// that lands on the end through rounding is not taken for the second pass.
constexpr double passEndTolerance = 0.000001;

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

ExportFrameSchedule::CaptureAction ExportFrameSchedule::classifyCapture() {
    CaptureAction action;
    if (timing.seamlessLoop && timing.delay + timing.duration + passEndTolerance > currentTime) {
        action.kind = Capture::storeForLoop;
        ++stored;
    } else if (timing.seamlessLoop && stored > 0) {
        action.kind = Capture::blendIntoLoop;
        action.loopIndex = rendered % stored;
        action.weight = static_cast<float>(action.loopIndex) / static_cast<float>(stored);
        ++delivered;
    } else {
        // Also a second-pass capture when the first pass stored nothing: it is handed on as it
        // is, so that the frames announced still arrive.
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
        step.captures.push_back(CaptureAction{});
        ++delivered;
        ++rendered;
        ++steps;
        return step;
    }
    if (finished()) {
        return step;
    }
    step.reseed = currentTime >= timing.delay && currentTime < timing.delay + timing.timeStep;
    step.simulatedTime = timing.timeStep;
    currentTime += timing.timeStep;
    if (currentTime >= timing.delay) {
        captureTime += timing.timeStep;
        while (captureTime >= timing.captureInterval) {
            step.captures.push_back(classifyCapture());
            captureTime -= timing.captureInterval;
        }
    }
    if (finished()) {
        step.last = true;
        // An export always hands on a frame: when none fell due for delivery (an interval
        // longer than the export, or a loop whose second pass captured nothing), the last
        // state is delivered as it is.
        if (delivered == 0) {
            step.captures.push_back(CaptureAction{});
            ++delivered;
            ++rendered;
        }
    }
    ++steps;
    return step;
}

std::uint32_t ExportFrameSchedule::calculateFinalFrameCount() const {
    if (finishTime() <= 0.0) {
        return 1;
    }
    // The same additions in the same order as advance, without simulating.
    double time = 0.0;
    double waited = 0.0;
    std::uint32_t count = 0;
    do {
        time += timing.timeStep;
        if (time >= timing.delay) {
            waited += timing.timeStep;
            while (waited >= timing.captureInterval) {
                waited -= timing.captureInterval;
                if (!timing.seamlessLoop || time >= timing.delay + timing.duration + passEndTolerance) {
                    ++count;
                }
            }
        }
    } while (finishTime() > time);
    return count == 0 ? 1 : count;
}

}
