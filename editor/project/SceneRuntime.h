#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "editor/commands/CommandClock.h"
#include "engine/asset/EffectAsset.h"
#include "engine/common/Id.h"
#include "engine/engine/EffectEngine.h"
#include "engine/engine/ThreadPool.h"

namespace lumeditor::project {

// The live preview of the open project: a simulation of the project's effect that follows the
// wall clock at the preview's playback speed in fixed steps, looping when the preview asks.
// It reads the asset it was built on at every step and must not outlive it.
class SceneRuntime {
public:
    static constexpr std::uint32_t particleCapacity = 100000;
    // Wall time caught up at most per advance, so a stall never makes the preview race.
    static constexpr double maxCatchUpTime = 1.0;
    // The steps of one frame stop once they have taken this share of the previous frame's
    // wall time, or minFrameBudget if that is more. Without a bound, a frame slower than the
    // time it simulates makes the next one simulate more, until every frame simulates the
    // whole catch-up and the editor answers once a second.
    static constexpr double frameBudgetShare = 1.0 / 3.0;
    static constexpr double minFrameBudget = 0.05;

    SceneRuntime(const emberlume::EffectAsset& asset, std::shared_ptr<emberlume::ThreadPool> threadPool,
                 commands::CommandClock clock = commands::systemCommandClock());
    // Runs the given engine instead of building one (a stand-in engine for tests).
    SceneRuntime(const emberlume::EffectAsset& asset, std::unique_ptr<emberlume::EffectEngine> engine,
                 commands::CommandClock clock);
    SceneRuntime(SceneRuntime&& other) noexcept;
    SceneRuntime& operator=(SceneRuntime&& other) noexcept;
    SceneRuntime(const SceneRuntime&) = delete;
    SceneRuntime& operator=(const SceneRuntime&) = delete;

    // Simulates the wall time since the previous call (at most maxCatchUpTime) scaled by the
    // playback speed, in steps of timeStep x speed. The speed is kept within the range the
    // render settings allow; a step that is not positive (or not a number) is never taken.
    // At least one step is taken when one is due; once the steps have used the frame's budget
    // of wall time the whole steps still pending are dropped, so when the simulation cannot
    // keep up the preview runs slower than the wall clock instead of holding up the editor.
    void advance(double timeStep);
    void restart();
    void resetTimer();
    void activateTrigger(emberlume::id_t triggerId);

    const emberlume::EffectEngine& effectEngine() const { return *engine; }
    // Simulated time accumulated and not yet simulated.
    double pendingTime() const { return pending; }

private:
    double elapsedSeconds() const;

    const emberlume::EffectAsset* sourceAsset;
    std::unique_ptr<emberlume::EffectEngine> engine;
    commands::CommandClock clock;
    std::chrono::system_clock::time_point lastAdvanceTime;
    double pending = 0.0;
};

}
