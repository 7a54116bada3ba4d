#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "editor/project/SceneRuntime.h"
#include "support/ManualClock.h"

namespace lumeditor::project {
namespace {

using emberlume::test::ManualClock;

// The times below are binary fractions, so every sum is exact and steps can be counted.
struct Preview {
    double speed = 1.0;
    bool loop = false;
    double duration = 1.0;
};

struct Fixture {
    explicit Fixture(Preview preview) {
        asset.previewSettings().playbackSpeed = preview.speed;
        asset.previewSettings().loop = preview.loop;
        asset.previewSettings().duration = preview.duration;
    }

    double simulatedTime() const { return runtime.effectEngine().runtimeContext().time(); }

    ManualClock clock;
    emberlume::EffectAsset asset;
    SceneRuntime runtime{asset, std::make_shared<emberlume::ThreadPool>(1), clock};
};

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
        f.runtime.advance(0.125);
        EXPECT_EQ(f.simulatedTime(), row.simulated);
    }
}

TEST(SceneRuntimeTest, ALoopingPreviewNeverStaysPastItsDuration) {
    Fixture f({1.0, true, 0.3});
    for (int frame = 0; frame < 40; ++frame) {
        f.clock.advance(0.0625);
        f.runtime.advance(0.03125);
        EXPECT_LE(f.simulatedTime(), 0.3) << "frame " << frame;
    }
}

TEST(SceneRuntimeTest, OutOfRangeSpeedsAreClampedAndBadStepsTakeNoStep) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string name;
        double speed;
        double timeStep;
        // Simulated plus pending time after one second of wall time.
        double caughtUp;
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
        EXPECT_NEAR(f.simulatedTime() + f.runtime.pendingTime(), row.caughtUp, 1e-9);
        EXPECT_EQ(f.simulatedTime() > 0.0, row.steps);
    }
}

TEST(SceneRuntimeTest, AClockSetBackGivesNoTime) {
    Fixture f({1.0});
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
    runtime.activateTrigger(emberlume::id_t(8));
    auto context = runtime.effectEngine().runtimeContext();
    EXPECT_TRUE(context.triggerActivated(emberlume::id_t(3)));
    EXPECT_FALSE(context.triggerActivated(emberlume::id_t(8)));
    runtime.restart();
    EXPECT_FALSE(runtime.effectEngine().runtimeContext().triggerActivated(emberlume::id_t(3)));
}

TEST(SceneRuntimeTest, MovingHandsOverTheEngineAndThePendingTime) {
    Fixture f({1.0});
    f.clock.advance(0.1875);
    f.runtime.advance(0.125);
    SceneRuntime moved(std::move(f.runtime));
    EXPECT_EQ(moved.pendingTime(), 0.0625);
    EXPECT_EQ(moved.effectEngine().runtimeContext().time(), 0.125);
    EXPECT_EQ(f.runtime.pendingTime(), 0.0);
    f.clock.advance(0.125);
    moved.advance(0.125);
    EXPECT_EQ(moved.effectEngine().runtimeContext().time(), 0.25);
}

}
}
