/*
 * Checks how a scene runtime turns the time passed on a hand-moved clock into fixed simulation
 * steps. A typical test moves the clock, calls advance with a time step, then compares the
 * engine's simulated time with the time still pending. Together these two show what was stepped,
 * what was kept for later and what was dropped. Fixture runs the runtime with an engine it makes
 * for itself, while CostlyEngine is handed in so that stepping itself moves the clock and the
 * frame budget comes into play. The clock has to move before advance, since elapsed time is
 * measured between calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/project/SceneRuntime.h"
#include "engine/engine/SingleThreadedEffectEngine.h"
#include "tests/support/ManualClock.h"

namespace lumeditor::project {
namespace {

using emberlume::test::ManualClock;

// The times below are binary fractions, so every sum is exact and steps can be counted.
struct Preview {
    // The defaults let a test name only what it varies: Fixture f({2.0}) means double speed
    // without looping. The duration of 1.0 then has no effect, and a row may simulate 1.5 s.
    double speed = 1.0;
    bool loop = false;
    double duration = 1.0;
};

struct Fixture {
    explicit Fixture(Preview preview) {
        // The runtime member is already built when this body runs, so these settings count only
        // because it reads them from the asset afterwards.
        asset.previewSettings().playbackSpeed = preview.speed;
        asset.previewSettings().loop = preview.loop;
        asset.previewSettings().duration = preview.duration;
    }

    // Read from the engine, so it covers only steps that have run; time still owed is in
    // pendingTime.
    double simulatedTime() const { return runtime.effectEngine().runtimeContext().time(); }

    ManualClock clock;
    emberlume::EffectAsset asset;
    // Must stay below clock and asset: members are initialized in declaration order, and this
    // initializer uses both.
    SceneRuntime runtime{asset, std::make_shared<emberlume::ThreadPool>(1), clock};
};

// A real engine whose every step takes a fixed time on the test's clock, as a large effect's
// step takes wall time; it records the simulated time each step started at.
class CostlyEngine final : public emberlume::EffectEngine {
public:
    // The clock comes by value, yet advancing this copy must move the test's clock too, or the
    // runtime would see steps that cost nothing and never reach its budget.
    CostlyEngine(const emberlume::Effect& effect, ManualClock clock, double stepCost, std::vector<double>& stepStarts)
        : engine(effect, 16), clock(std::move(clock)), stepCost(stepCost), stepStarts(stepStarts) {}

    void advance(double deltaTime) override {
        // Recorded before the real engine advances; afterwards it would be the time at which the
        // step ended.
        stepStarts.push_back(engine.runtimeContext().time());
        clock.advance(stepCost);
        engine.advance(deltaTime);
    }
    // This and the overrides below pass straight to the real engine, so only advance costs time on
    // the clock.
    void restart(bool resetParticles) override { engine.restart(resetParticles); }
    void seed(std::uint32_t seed) override { engine.seed(seed); }
    void activateTrigger(emberlume::id_t triggerId) override { engine.activateTrigger(triggerId); }
    void spawnParticles(emberlume::id_t emitterId, std::uint32_t count, double time) override {
        engine.spawnParticles(emitterId, count, time);
    }
    void spawnParticles(emberlume::id_t emitterId, emberlume::id_t particleTypeId, std::uint32_t count,
                        double time) override {
        engine.spawnParticles(emitterId, particleTypeId, count, time);
    }
    const emberlume::ParticleCollection* particles(emberlume::id_t emitterId,
                                                   emberlume::id_t particleTypeId) const override {
        return engine.particles(emitterId, particleTypeId);
    }
    std::uint32_t particleCount(emberlume::id_t emitterId, emberlume::id_t particleTypeId) const override {
        return engine.particleCount(emitterId, particleTypeId);
    }
    std::uint32_t particleCount() const override { return engine.particleCount(); }
    emberlume::RuntimeContext runtimeContext() const override { return engine.runtimeContext(); }
    const emberlume::Effect& effect() const override { return engine.effect(); }

private:
    emberlume::SingleThreadedEffectEngine engine;
    ManualClock clock;
    double stepCost;
    // The test owns this vector and must keep it alive as long as the engine; it is declared
    // before the runtime for that reason.
    std::vector<double>& stepStarts;
};

TEST(SceneRuntimeTest, SlowStepsStopAtTheFrameBudgetAndThePreviewFallsBehindTheWallClock) {
    struct Case {
        std::string name;
        double speed;
        double timeStep;
        // Wall time of one step, and of the rest of each frame (drawing, interface).
        double stepCost;
        double otherWork;
        // Frame time the editor settles at, at most.
        double settledFrame;
    };
    // Without a bound every case settles where each frame simulates the whole second of
    // catch-up: 60 steps a frame at 1/64 s and more than a second of wall time.
    const Case cases[] = {
        {"steps slower than their simulated time", 1.0, 0.015625, 0.03125, 0.125, 0.25},
        {"a slow drawing with cheap steps", 1.0, 0.015625, 0.0078125, 0.5, 0.8},
        {"double speed", 2.0, 0.015625, 0.03125, 0.0625, 0.1875},
        {"one step longer than the budget", 1.0, 0.015625, 0.25, 0.0625, 0.3125},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ManualClock clock;
        emberlume::EffectAsset asset;
        asset.previewSettings().playbackSpeed = row.speed;
        // A loop restart would set the time back to zero and break the check that step i starts at
        // i * step.
        asset.previewSettings().loop = false;
        std::vector<double> stepStarts;
        SceneRuntime runtime(asset, std::make_unique<CostlyEngine>(asset.effect(), clock, row.stepCost, stepStarts),
                             clock);
        // Simulated seconds in one step: at double speed 0.015625 s becomes 0.03125 s. The number
        // of steps for a given wall time therefore does not depend on the speed.
        const double step = row.timeStep * row.speed;
        double previousFrame = 0.0;
        double wallTime = 0.0;
        double lastFrame = 0.0;
        for (int frame = 0; frame < 40; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            clock.advance(row.otherWork);
            double simulatedBefore = runtime.effectEngine().runtimeContext().time();
            std::size_t stepsBefore = stepStarts.size();
            // The runtime last read elapsed time when the previous advance began, so the cost of
            // that frame's steps falls into this frame.
            double frameTime = row.otherWork + previousFrame;

            runtime.advance(row.timeStep);

            auto steps = static_cast<double>(stepStarts.size() - stepsBefore);
            double stepping = steps * row.stepCost;
            // A third of the frame time, counted up to 1 s, but no less than 0.05 s. In the first
            // row, frame 0 lasts 0.125 s, a third is about 0.042 s, and the budget becomes 0.05 s.
            // Steps of 0.03125 s may start at 0 and 0.03125, but not at 0.0625.
            double budget = std::max(std::min(frameTime, 1.0) / 3.0, 0.05);
            // At least one step, and none started once the budget was used (the runtime reads
            // the clock in whole microseconds).
            EXPECT_GE(steps, 1.0);
            // Stepping time less one step is the moment the last step started. That step may
            // overrun the budget, as in the row where a single step takes 0.25 s.
            EXPECT_LT(stepping - row.stepCost, budget + 2e-6);
            EXPECT_GT(runtime.effectEngine().runtimeContext().time(), simulatedBefore);
            // What was given up is gone: at most one step stays pending.
            EXPECT_LE(runtime.pendingTime(), step);
            previousFrame = stepping;
            lastFrame = frameTime;
            // Leaves out the steps just run, because their cost has not yet been offered to the
            // runtime as time to catch up.
            wallTime += frameTime;
        }
        // Stepping takes at most about a third of the last frame plus one step, so frames settle
        // near 1.5 times the other work plus one step. For 0.5 s and 0.0078125 s that is about
        // 0.762 s, below the 0.8 s allowed.
        EXPECT_LE(lastFrame, row.settledFrame);
        // Each step starts where the previous one ended: no time is simulated twice.
        for (std::size_t i = 0; i < stepStarts.size(); ++i) {
            EXPECT_NEAR(stepStarts[i], static_cast<double>(i) * step, 1e-9) << "step " << i;
        }
        // The preview never runs ahead of the wall clock at its speed.
        EXPECT_LE(runtime.effectEngine().runtimeContext().time(), row.speed * wallTime + 1e-9);
    }
}

TEST(SceneRuntimeTest, CatchesUpWallTimeInFixedStepsScaledByThePlaybackSpeed) {
    struct Case {
        std::string name;
        double speed;
        double timeStep;
        double wallTime;
        double simulated;
        double pending;
    };
    const Case cases[] = {
        {"speed 1: three steps and a remainder", 1.0, 0.125, 0.4375, 0.375, 0.0625},
        {"half speed halves the step and the time", 0.5, 0.125, 0.4375, 0.1875, 0.03125},
        {"double speed", 2.0, 0.125, 0.4375, 0.75, 0.125},
        {"exactly one step pending waits for more", 1.0, 0.25, 0.25, 0.0, 0.25},
        {"a pause of 10 s is caught up as 1 s", 1.0, 0.25, 10.0, 0.75, 0.25},
        {"a pause at double speed gives 2 s", 2.0, 0.25, 10.0, 1.5, 0.5},
        {"less than a microsecond counts as nothing", 1.0, 0.25, 0.0000004, 0.0, 0.0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Fixture f({row.speed});
        f.clock.advance(row.wallTime);
        // A step runs only while more than one step is pending: 0.4375 s in steps of 0.125 s
        // leaves 0.3125, 0.1875, then 0.0625. The cap of 1 s applies to wall time before the
        // speed, which is why double speed gives 2 s.
        f.runtime.advance(row.timeStep);
        EXPECT_EQ(f.simulatedTime(), row.simulated);
        EXPECT_EQ(f.runtime.pendingTime(), row.pending);
    }
}

TEST(SceneRuntimeTest, CarriesTheRemainderIntoTheNextFrame) {
    Fixture f({1.0});
    f.clock.advance(0.1875);
    f.runtime.advance(0.125);
    EXPECT_EQ(f.simulatedTime(), 0.125);
    EXPECT_EQ(f.runtime.pendingTime(), 0.0625);
    f.clock.advance(0.125);
    // The carried 0.0625 s makes 0.1875 s pending, enough for one step. Without it exactly 0.125 s
    // would be pending and no step would run.
    f.runtime.advance(0.125);
    EXPECT_EQ(f.simulatedTime(), 0.25);
    EXPECT_EQ(f.runtime.pendingTime(), 0.0625);
}

TEST(SceneRuntimeTest, ALoopingPreviewRestartsOnceItPassesItsDuration) {
    struct Case {
        std::string name;
        bool loop;
        double duration;
        double simulated;
    };
    // One second at speed 1 in steps of 0.125 s is seven steps (the eighth eighth stays pending).
    const Case cases[] = {
        {"no loop runs past the duration", false, 0.5, 0.875},
        {"loop restarts after 0.625 and runs two more steps", true, 0.5, 0.25},
        {"a duration shorter than a step restarts after every step", true, 0.0625, 0.0},
        {"a duration not reached changes nothing", true, 5.0, 0.875},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Fixture f({1.0, row.loop, row.duration});
        f.clock.advance(1.0);
        // The restart needs a time beyond the duration, not equal to it. With 0.5 s the fourth
        // step lands on 0.5 and play goes on; the fifth reaches 0.625 and restarts, leaving two
        // steps for 0.25. Restarting at equality would give 0.375.
        f.runtime.advance(0.125);
        EXPECT_EQ(f.simulatedTime(), row.simulated);
    }
}

TEST(SceneRuntimeTest, ALoopingPreviewNeverStaysPastItsDuration) {
    Fixture f({1.0, true, 0.3});
    for (int frame = 0; frame < 40; ++frame) {
        // The duration is no multiple of the step: nine steps reach 0.28125 and the tenth 0.3125,
        // so the restart must happen within advance, before the time is read.
        f.clock.advance(0.0625);
        f.runtime.advance(0.03125);
        EXPECT_LE(f.simulatedTime(), 0.3) << "frame " << frame;
    }
}

TEST(SceneRuntimeTest, OutOfRangeSpeedsAreClampedAndBadStepsTakeNoStep) {
    // Ordered comparisons with NaN are false, so a plain range check can let it through; speed and
    // time step each get a row for it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string name;
        double speed;
        double timeStep;
        // Simulated plus pending time after one second of wall time.
        double caughtUp;
        // Whether simulated time must move at all, which the sum with the pending time cannot
        // tell.
        bool steps;
    };
    const Case cases[] = {
        {"speed 0 runs at the slowest speed", 0.0, 0.25, 0.01, true},
        {"negative speed runs at the slowest speed", -3.0, 0.25, 0.01, true},
        {"speed that is not a number runs at the slowest speed", nan, 0.25, 0.01, true},
        {"huge speed runs at the fastest speed", 1e9, 0.25, 100.0, true},
        {"time step 0", 1.0, 0.0, 0.0, false},
        {"negative time step", 1.0, -0.25, 0.0, false},
        {"time step that is not a number", 1.0, nan, 0.0, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Fixture f({row.speed});
        f.clock.advance(1.0);
        f.runtime.advance(row.timeStep);
        // At the fastest speed a step is 25 s, so 75 s are simulated and 25 s stay pending. For a
        // bad time step the sum is zero: the elapsed second is dropped, not saved up.
        EXPECT_NEAR(f.simulatedTime() + f.runtime.pendingTime(), row.caughtUp, 1e-9);
        EXPECT_EQ(f.simulatedTime() > 0.0, row.steps);
    }
}

TEST(SceneRuntimeTest, AClockSetBackGivesNoTime) {
    Fixture f({1.0});
    // The elapsed time comes out negative and must count as zero, neither running a step nor
    // leaving a debt in the pending time.
    f.clock.advance(-5.0);
    f.runtime.advance(0.125);
    EXPECT_EQ(f.runtime.pendingTime(), 0.0);
    EXPECT_EQ(f.simulatedTime(), 0.0);
}

TEST(SceneRuntimeTest, ResetTimerForgetsThePausedTimeAndRestartKeepsThePendingRemainder) {
    Fixture f({1.0});
    f.clock.advance(0.1875);
    f.runtime.advance(0.125);
    ASSERT_EQ(f.runtime.pendingTime(), 0.0625);

    f.clock.advance(3.0);
    // Without this call the 3 s would be caught up as 1 s. After it no time has elapsed, and the
    // 0.0625 s still pending is too little for a step.
    f.runtime.resetTimer();
    f.runtime.advance(0.125);
    EXPECT_EQ(f.simulatedTime(), 0.125);

    f.runtime.restart();
    EXPECT_EQ(f.simulatedTime(), 0.0);
    EXPECT_EQ(f.runtime.pendingTime(), 0.0625);
    f.clock.advance(0.125);
    f.runtime.advance(0.125);
    EXPECT_EQ(f.simulatedTime(), 0.125);
}

TEST(SceneRuntimeTest, FiresTriggersOfTheEffectAndIgnoresOthers) {
    emberlume::EffectAsset asset;
    asset.effect().triggers()[emberlume::id_t(3)] = emberlume::Trigger("Burst");
    ManualClock clock;
    SceneRuntime runtime(asset, std::make_shared<emberlume::ThreadPool>(1), clock);
    runtime.activateTrigger(emberlume::id_t(3));
    // The effect has no trigger 8, so this call must leave no mark and must not throw.
    runtime.activateTrigger(emberlume::id_t(8));
    auto context = runtime.effectEngine().runtimeContext();
    EXPECT_TRUE(context.triggerActivated(emberlume::id_t(3)));
    EXPECT_FALSE(context.triggerActivated(emberlume::id_t(8)));
    runtime.restart();
    // Fetched anew, because runtimeContext returns a value and the context above was taken before
    // the restart.
    EXPECT_FALSE(runtime.effectEngine().runtimeContext().triggerActivated(emberlume::id_t(3)));
}

TEST(SceneRuntimeTest, MovingHandsOverTheEngineAndThePendingTime) {
    Fixture f({1.0});
    f.clock.advance(0.1875);
    f.runtime.advance(0.125);
    SceneRuntime moved(std::move(f.runtime));
    EXPECT_EQ(moved.pendingTime(), 0.0625);
    EXPECT_EQ(moved.effectEngine().runtimeContext().time(), 0.125);
    // Reads the moved-from runtime on purpose: its pending time must be zero, so the same time is
    // not owed twice.
    EXPECT_EQ(f.runtime.pendingTime(), 0.0);
    f.clock.advance(0.125);
    // The new runtime must still follow the fixture's clock: 0.0625 s handed over plus 0.125 s
    // allow one more step.
    moved.advance(0.125);
    EXPECT_EQ(moved.effectEngine().runtimeContext().time(), 0.25);
}

}
}
