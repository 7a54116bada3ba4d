/*
 * Turns wall time into fixed simulation steps. Each advance measures the time since
 * lastAdvanceTime, adds it to pending scaled by the speed, and spends pending on the engine one
 * step at a time until too little is left or the frame's budget is used up. Construction, restart
 * and resetTimer set lastAdvanceTime to now, so time before them is not simulated.
 */
#include "editor/project/SceneRuntime.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/engine/MultiThreadedEffectEngine.h"

namespace lumeditor::project {

namespace {

// A speed outside the render settings' range (zero, negative or not a number included) would
// stall or reverse the preview, or make the catch-up loop endless.
double clampedSpeed(double speed) {
    // Negated because a comparison with NaN is false; a plain "less than" would let NaN through.
    if (!(speed >= emberlume::RenderSettings::minPlaybackSpeed)) {
        return emberlume::RenderSettings::minPlaybackSpeed;
    }
    return std::min(speed, emberlume::RenderSettings::maxPlaybackSpeed);
}

double secondsBetween(std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to) {
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(to - from);
    return static_cast<double>(elapsed.count()) * 1e-6;
}

}

// The first clock reading goes through this->clock, since the parameter has been moved from by
// then. It relies on clock being declared before lastAdvanceTime.
SceneRuntime::SceneRuntime(const emberlume::EffectAsset& asset, std::shared_ptr<emberlume::ThreadPool> threadPool,
                           commands::CommandClock clock)
    : sourceAsset(&asset),
      engine(std::make_unique<emberlume::MultiThreadedEffectEngine>(asset.effect(), particleCapacity,
                                                                     std::move(threadPool))),
      clock(std::move(clock)),
      lastAdvanceTime(this->clock()) {}

SceneRuntime::SceneRuntime(const emberlume::EffectAsset& asset, std::unique_ptr<emberlume::EffectEngine> engine,
                           commands::CommandClock clock)
    : sourceAsset(&asset), engine(std::move(engine)), clock(std::move(clock)), lastAdvanceTime(this->clock()) {}

// The source is left without asset and engine, so it may only be destroyed or assigned to.
SceneRuntime::SceneRuntime(SceneRuntime&& other) noexcept
    : sourceAsset(std::exchange(other.sourceAsset, nullptr)),
      engine(std::move(other.engine)),
      clock(other.clock),
      lastAdvanceTime(other.lastAdvanceTime),
      pending(std::exchange(other.pending, 0.0)) {}

SceneRuntime& SceneRuntime::operator=(SceneRuntime&& other) noexcept {
    if (this != &other) {
        sourceAsset = std::exchange(other.sourceAsset, nullptr);
        engine = std::move(other.engine);
        clock = other.clock;
        lastAdvanceTime = other.lastAdvanceTime;
        pending = std::exchange(other.pending, 0.0);
    }
    return *this;
}

double SceneRuntime::elapsedSeconds() const {
    return secondsBetween(lastAdvanceTime, clock());
}

void SceneRuntime::advance(double timeStep) {
    const auto& preview = sourceAsset->previewSettings();
    double speed = clampedSpeed(preview.playbackSpeed);
    double step = timeStep * speed;
    if (!(step > 0.0)) {
        // No step could ever consume the time, so none is gathered for later either.
        lastAdvanceTime = clock();
        return;
    }
    // A clock set back gives no negative time to simulate.
    double frameTime = std::clamp(elapsedSeconds(), 0.0, maxCatchUpTime);
    // With timeStep 0.02 and speed 2 a step is 0.04; 0.05 s of wall time adds 0.1, which gives two
    // steps and leaves 0.02.
    pending += speed * frameTime;
    lastAdvanceTime = clock();
    // A frame of 0.3 s allows 0.1 s of steps; one of 0.1 s gets the minimum, 0.05 s.
    double budget = std::max(frameTime * frameBudgetShare, minFrameBudget);
    auto stepsStart = lastAdvanceTime;
    while (pending > step) {
        pending -= step;
        engine->advance(step);
        // Tested after each step, so the time still pending runs on in the new loop.
        if (preview.loop && engine->runtimeContext().time() > preview.duration) {
            engine->restart(true);
        }
        // The test follows a step, so even a slow simulation moves on by one step per call.
        if (pending > step && secondsBetween(stepsStart, clock()) >= budget) {
            // The remainder below one step carries over as usual; the whole steps are given up.
            pending = std::fmod(pending, step);
            break;
        }
    }
}

// Moving the timer keeps the wall time before the restart out of the new run.
void SceneRuntime::restart() {
    engine->restart(true);
    lastAdvanceTime = clock();
}

// Skips the wall time since the last advance; pending is kept.
void SceneRuntime::resetTimer() {
    lastAdvanceTime = clock();
}

void SceneRuntime::activateTrigger(emberlume::id_t triggerId) {
    engine->activateTrigger(triggerId);
}

}
