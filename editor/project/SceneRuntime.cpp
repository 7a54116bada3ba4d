#include "editor/project/SceneRuntime.h"

#include <algorithm>
#include <utility>

#include "engine/engine/MultiThreadedEffectEngine.h"

namespace lumeditor::project {

namespace {

// A speed outside the render settings' range (zero, negative or not a number included) would
// stall or reverse the preview, or make the catch-up loop endless.
double clampedSpeed(double speed) {
    if (!(speed >= emberlume::RenderSettings::minPlaybackSpeed)) {
        return emberlume::RenderSettings::minPlaybackSpeed;
    }
    return std::min(speed, emberlume::RenderSettings::maxPlaybackSpeed);
}

}

SceneRuntime::SceneRuntime(const emberlume::EffectAsset& asset, std::shared_ptr<emberlume::ThreadPool> threadPool,
                           commands::CommandClock clock)
    : sourceAsset(&asset),
      engine(std::make_unique<emberlume::MultiThreadedEffectEngine>(asset.effect(), particleCapacity,
                                                                     std::move(threadPool))),
      clock(std::move(clock)),
      lastAdvanceTime(this->clock()) {}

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
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(clock() - lastAdvanceTime);
    return static_cast<double>(elapsed.count()) * 1e-6;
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
    pending += speed * std::clamp(elapsedSeconds(), 0.0, maxCatchUpTime);
    lastAdvanceTime = clock();
    while (pending > step) {
        pending -= step;
        engine->advance(step);
        if (preview.loop && engine->runtimeContext().time() > preview.duration) {
            engine->restart(true);
        }
    }
}

void SceneRuntime::restart() {
    engine->restart(true);
    lastAdvanceTime = clock();
}

void SceneRuntime::resetTimer() {
    lastAdvanceTime = clock();
}

void SceneRuntime::activateTrigger(emberlume::id_t triggerId) {
    engine->activateTrigger(triggerId);
}

}
