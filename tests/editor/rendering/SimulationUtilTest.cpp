/*
 * Checks the helpers that decide how long an effect is simulated for rendering, how large the box
 * around its particles is, and where the automatic crop puts the camera. The tests of durations
 * and bounds describe effects as lists of emitters and particle types, which makeEffect turns into
 * an Effect by resolving list positions to ids. The crop tests instead fill an EffectAsset with a
 * camera position and frame size and read the settings that autoCrop returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "editor/rendering/SimulationUtil.h"
#include "engine/asset/EffectAsset.h"
#include "engine/common/Curve.h"
#include "engine/effect/Effect.h"
#include "engine/effect/ParticleEmitter.h"

namespace {

using emberlume::AnimatedProperty;
using emberlume::Effect;
using emberlume::ParticleEmitter;
using emberlume::ParticleType;
using lumeditor::rendering::autoCrop;
using lumeditor::rendering::calcLoopDuration;
using lumeditor::rendering::computeSimulationBounds;
using lumeditor::rendering::estimateEffectDurationAndDelayForRendering;
using lumeditor::rendering::simulatedDuration;

// A lifespan curve that rises from half of `peak` to its peak at the end of the lifetime, so
// that the largest sample, not the first, has to be found.
AnimatedProperty<double> peakingLifespan(double peak) {
    emberlume::Curve<double> curve;
    // A peak of 3 gives 1.5 at birth and 3 at the end. With a negative peak the order turns round:
    // -2 gives -1, then -2, and both stay below zero.
    curve.points({{0.0, peak * 0.5}, {1.0, peak}});
    AnimatedProperty<double> property;
    property.keyframes(curve);
    return property;
}

// Rows fill this by position, so the order of the fields matters. The type indices are positions
// in the TypeSpec list given to makeEffect, not ids.
struct EmitterSpec {
    double start = 0.0;
    double duration = 1.0;
    bool primary = true;
    std::vector<int> typeIndices;
};

// Builds an effect from emitters and particle types given by lifespan peak (and parent
// index, -1 for a root type).
struct TypeSpec {
    double lifespanPeak = 1.0;
    // Has to name an earlier entry of the same list, because makeEffect looks up the parent's id
    // while it is still adding types.
    int parent = -1;
    double variance = 0.0;
    // Particles per second.
    double count = 0.0;
};

// Types go in before emitters, since an emitter is given the ids the types received. An index
// outside the list makes at() throw std::out_of_range, so a mistyped row fails instead of reading
// past the end.
Effect makeEffect(const std::vector<EmitterSpec>& emitters, const std::vector<TypeSpec>& types, bool is3d = false) {
    Effect effect(is3d);
    std::vector<emberlume::id_t> typeIds;
    for (const auto& spec : types) {
        auto& type = effect.particleTypes().add();
        type.lifespan() = peakingLifespan(spec.lifespanPeak);
        type.lifespanVariance().baseValue(spec.variance);
        type.count() = AnimatedProperty<double>(spec.count);
        if (spec.parent >= 0) {
            type.parent(typeIds.at(static_cast<std::size_t>(spec.parent)));
        }
        typeIds.push_back(type.id());
    }
    for (const auto& spec : emitters) {
        auto& emitter = effect.sceneGraph().add<ParticleEmitter>(emberlume::id_t());
        emitter.start(spec.start);
        emitter.duration(spec.duration);
        emitter.primary(spec.primary);
        std::vector<emberlume::id_t> ids;
        for (int index : spec.typeIndices) {
            ids.push_back(typeIds.at(static_cast<std::size_t>(index)));
        }
        emitter.particleTypes(ids);
    }
    return effect;
}

// Both times become whole tenths of a second and the period is their least common multiple. For
// 0.25 s the 2.5 tenths round to 3, and 3 and 10 tenths first meet at 30, so 3 s. If either time
// comes to 0 tenths, as 0.04 s does, the expected period is 0.
TEST(LoopDuration, IsTheLeastCommonMultipleOfDurationAndLongestLifeInTenths) {
    struct Row {
        const char* name;
        double duration;
        double lifespanPeak;
        double expected;
    };
    const Row rows[] = {
        {"1 s and 1.5 s: lcm of 10 and 15 tenths", 1.0, 1.5, 3.0},
        {"2 s and 3 s", 2.0, 3.0, 6.0},
        {"3 s and 6 s", 3.0, 6.0, 6.0},
        {"duration rounds to no tenth", 0.04, 2.0, 0.0},
        {"lifespan rounds to no tenth", 1.0, 0.04, 0.0},
        {"negative lifespan counts as none", 1.0, -2.0, 0.0},
        {"halves round away from zero: 0.25 s is 3 tenths", 0.25, 1.0, 3.0},
        {"negative duration uses its magnitude", -2.0, 3.0, 6.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Effect effect = makeEffect({{0.0, row.duration, true, {0}}}, {{row.lifespanPeak}});
        const auto& emitter = dynamic_cast<const ParticleEmitter&>(effect.sceneGraph().atIndex(0));
        EXPECT_DOUBLE_EQ(calcLoopDuration(emitter, effect.particleTypes().atIndex(0)), row.expected);
    }
}

TEST(LoopDuration, HugeValuesGiveNoPeriodInsteadOfOverflowing) {
    // In tenths these are 9e18 and 7.3e18, which each still fit a signed 64-bit integer, but their
    // least common multiple is 6.57e20, which does not. Checking the conversion alone would
    // therefore not be enough.
    Effect effect = makeEffect({{0.0, 9.0e17, true, {0}}}, {{7.3e17}});
    const auto& emitter = dynamic_cast<const ParticleEmitter&>(effect.sceneGraph().atIndex(0));
    EXPECT_EQ(calcLoopDuration(emitter, effect.particleTypes().atIndex(0)), 0.0);
    Effect nan = makeEffect({{0.0, std::nan(""), true, {0}}}, {{1.0}});
    const auto& nanEmitter = dynamic_cast<const ParticleEmitter&>(nan.sceneGraph().atIndex(0));
    EXPECT_EQ(calcLoopDuration(nanEmitter, nan.particleTypes().atIndex(0)), 0.0);
}

// The child row adds two periods: 10 and 10 tenths give 1 s for the primary emitter, 20 and 5
// tenths give 2 s for the child. In the row with two runtime ids the first emitter has no period
// and the second has one of 1 s, so the 5 s duration decides. In loop mode the delay equals the
// duration.
TEST(RenderDuration, LoopModeProposesThePeriodOfThePrimaryEmitters) {
    struct Row {
        const char* name;
        std::vector<EmitterSpec> emitters;
        std::vector<TypeSpec> types;
        double expected;
    };
    const std::vector<Row> rows = {
        {"one emitter of 2 s, lifespan 3 s", {{0.0, 2.0, true, {0}}}, {{3.0}}, 6.0},
        {"single runtime id with no period ignores the duration", {{0.0, 5.0, true, {0}}}, {{0.04}}, 0.0},
        {"primary then child emitter: 1 + 2 s",
         {{0.0, 1.0, true, {0}}, {0.0, 2.0, false, {1}}},
         {{1.0}, {0.5, 0}},
         3.0},
        {"two runtime ids: the duration bounds the period from below",
         {{0.0, 5.0, true, {0}}, {0.0, 1.0, true, {1}}},
         {{0.04}, {1.0}},
         5.0},
        {"no primary emitter", {{0.0, 1.0, false, {0}}, {0.0, 2.0, false, {0}}}, {{1.0}}, 0.0},
        {"no emitters", {}, {{1.0}}, 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Effect effect = makeEffect(row.emitters, row.types);
        auto [duration, delay] = estimateEffectDurationAndDelayForRendering(effect, true, 0.02, 10.0, 128);
        EXPECT_DOUBLE_EQ(duration, row.expected);
        EXPECT_DOUBLE_EQ(delay, row.expected);
    }
}

// The rows give ranges that leave room for two simulation steps. The first emitter ends at 1 + 2 =
// 3 s and its last particles by 3.3 s, which allows 3.0 to 3.5. Lives of 100 s are cut off by the
// extra 2 s, between 5.0 and 5.2.
TEST(RenderDuration, OneShotModeSimulatesUntilEmittersEndAndParticlesDie) {
    const double step = 0.1;
    const double extra = 2.0;
    struct Row {
        const char* name;
        std::vector<EmitterSpec> emitters;
        double lifespan;
        double atLeast;
        double atMost;
    };
    const std::vector<Row> rows = {
        {"emitter 1 s to 3 s with short lives", {{1.0, 2.0, true, {0}}}, 0.3, 3.0, 3.0 + 0.3 + 2 * step},
        {"long lives stop at the extra time", {{1.0, 2.0, true, {0}}}, 100.0, 3.0 + extra, 3.0 + extra + 2 * step},
        {"no emitters", {}, 1.0, 0.0, 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Effect effect = makeEffect(row.emitters, {{row.lifespan, -1, 0.0, 50.0}});
        for (auto& node : effect.sceneGraph()) {
            // Set on all nodes so that the loop after the call can tell whether the estimate
            // switched the flag off in the caller's effect.
            node->repeat(true);
        }
        auto [duration, delay] = estimateEffectDurationAndDelayForRendering(effect, false, step, extra, 32);
        EXPECT_GE(duration, row.atLeast - 1e-9);
        EXPECT_LE(duration, row.atMost + 1e-9);
        EXPECT_EQ(delay, 0.0);
        for (const auto& node : effect.sceneGraph()) {
            EXPECT_TRUE(node->repeat()) << "the caller's effect keeps its repeat flags";
        }
    }
}

// The expected time is the larger of the requested duration and start + duration + lifespan peak +
// variance: 8 + 5 + 3 + 1 = 17 exceeds 10, while 0 + 2 + 1 = 3 does not. A negative lifespan adds
// nothing, so the last row ends at 2.
TEST(SimulationBounds, SimulatedTimeCoversEveryEmitterAndTheLivesOfItsParticles) {
    struct Row {
        const char* name;
        double duration;
        EmitterSpec emitter;
        TypeSpec type;
        double expected;
    };
    const std::vector<Row> rows = {
        {"emitter 8 s + 5 s, lifespan peak 3 s, variance 1", 10.0, {8.0, 5.0, true, {0}}, {3.0, -1, 1.0}, 17.0},
        {"all within the duration", 10.0, {0.0, 2.0, true, {0}}, {1.0}, 10.0},
        {"negative lifespans count as 0", 1.0, {0.0, 2.0, true, {0}}, {-5.0}, 2.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Effect effect = makeEffect({row.emitter}, {row.type});
        EXPECT_DOUBLE_EQ(simulatedDuration(effect, row.duration), row.expected);
    }
}

TEST(SimulationBounds, TypesAnEmitterListsButTheEffectLacksAreSkipped) {
    Effect effect = makeEffect({{0.0, 2.0, true, {0}}}, {{3.0}});
    const double without = simulatedDuration(effect, 1.0);
    for (auto& node : effect.sceneGraph()) {
        if (auto* emitter = dynamic_cast<ParticleEmitter*>(node.get())) {
            // The unknown id comes first, so a lookup that gave up at it would lose the valid type
            // as well, and the result would drop from 2 + 3 = 5 to 2.
            emitter->particleTypes({emberlume::id_t(42), emitter->particleTypes().front()});
        }
    }
    EXPECT_DOUBLE_EQ(simulatedDuration(effect, 1.0), without);
    EXPECT_DOUBLE_EQ(without, 5.0);
}

TEST(SimulationBounds, MeasuresParticleSizeAroundGlobalPositions) {
    Effect empty;
    auto unit = computeSimulationBounds(empty, 0.1, 1.0, 8);
    EXPECT_EQ(unit.center, glm::dvec3(0.0));
    EXPECT_EQ(unit.size, glm::dvec3(2.0));

    // One particle of size (2, 4, 100) at (1, 1, 1) for the whole run: h = 2, z size unused.
    Effect effect = makeEffect({{0.0, 10.0, true, {0}}}, {{100.0}});
    auto& emitter = dynamic_cast<ParticleEmitter&>(effect.sceneGraph().atIndex(0));
    emitter.position() = AnimatedProperty<glm::dvec3>(glm::dvec3(1.0));
    // A burst with a count of 1, no velocity and a life of at least 50 s leaves one particle
    // resting at the emitter for the whole 2 s run.
    emitter.emissionMode(ParticleEmitter::EmissionMode::burst_start);
    auto& type = effect.particleTypes().atIndex(0);
    type.count() = AnimatedProperty<double>(1.0);
    type.initialVelocity() = AnimatedProperty<double>(0.0);
    type.initialSize() = AnimatedProperty<double>(1.0);
    type.size() = AnimatedProperty<glm::dvec3>(glm::dvec3(2.0, 4.0, 100.0));
    // Half the larger of width and height, 4 / 2 = 2, extends to both sides of the position on
    // every axis, z included: from -1 to 3, so centre 1 and size 4.
    auto bounds = computeSimulationBounds(effect, 0.5, 2.0, 4);
    EXPECT_NEAR(bounds.center.x, 1.0, 1e-9);
    EXPECT_NEAR(bounds.center.y, 1.0, 1e-9);
    EXPECT_NEAR(bounds.center.z, 1.0, 1e-9);
    EXPECT_NEAR(bounds.size.x, 4.0, 1e-9);
    EXPECT_NEAR(bounds.size.y, 4.0, 1e-9);
    EXPECT_NEAR(bounds.size.z, 4.0, 1e-9);
}

TEST(AutoCrop, FramesTheBoundsOrTheUnitBoxWhenNothingIsMeasured) {
    struct Row {
        const char* name;
        bool is3d;
        bool withEmitterButNoTypes;
    };
    const Row rows[] = {
        {"2D without emitters and types", false, false},
        {"2D emitter without particle types (empty box)", false, true},
        {"3D without emitters and types", true, false},
        {"3D emitter without particle types (empty box)", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset;
        asset.effect().enable3d(row.is3d);
        if (row.withEmitterButNoTypes) {
            asset.effect().sceneGraph().add<ParticleEmitter>(emberlume::id_t());
        }
        asset.cameraSettings().position = glm::dvec3(0.0, 0.0, 5.0);
        asset.cameraSettings().fieldOfView = 60.0;
        asset.cameraSettings().roll = 7.0;
        asset.renderSettings().frameWidth = 100;
        asset.renderSettings().frameHeight = 100;
        auto settings = autoCrop(asset, 0.05);
        EXPECT_EQ(settings.roll, 7.0);
        EXPECT_EQ(settings.fieldOfView, 60.0);
        // A box that nothing was added to may hold infinite corners; if they reached the camera,
        // it would show here.
        EXPECT_TRUE(std::isfinite(settings.position.x) && std::isfinite(settings.position.y) &&
                    std::isfinite(settings.position.z));
        if (!row.is3d) {
            EXPECT_EQ(settings.position, glm::dvec3(0.0, 0.0, 1.0));
            EXPECT_EQ(settings.zoom, 1.0);
        } else {
            // Straight along -Z to the origin: the camera ends where the unit sphere first
            // leaves the frustum when moved closer, i.e. near 1 / sin(30 deg) = 2 away.
            EXPECT_NEAR(settings.pitch, 0.0, 1e-9);
            // (0, 0) looks along -Z.
            EXPECT_NEAR(settings.yaw, 0.0, 1e-9);
            EXPECT_GT(settings.position.z, 1.5);
            EXPECT_LT(settings.position.z, 2.5);
        }
    }
}

// With an empty effect the centre is the origin. A low camera has to be lifted before it is aimed:
// aimed from (0, -3, 6) it would look up by atan(3 / 6), about 26.6 degrees, and the pitch would
// not be 0.
TEST(AutoCrop, RaisesALowCameraAndLetsAHighOneLookDown) {
    struct Row {
        const char* name;
        glm::dvec3 start;
        double expectedY;
        bool pitchNegative;
    };
    const Row rows[] = {
        {"below the centre is raised, pitch 0", {0.0, -3.0, 6.0}, 0.0, false},
        {"above the centre stays and looks down", {0.0, 3.0, 6.0}, 3.0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset;
        asset.effect().enable3d(true);
        asset.cameraSettings().position = row.start;
        asset.renderSettings().frameWidth = 64;
        asset.renderSettings().frameHeight = 64;
        auto settings = autoCrop(asset, 0.05);
        if (row.pitchNegative) {
            EXPECT_LT(settings.pitch, 0.0);
            // The camera moves along its fixed direction, so it keeps its height ratio.
            EXPECT_GT(settings.position.y, 0.0);
        } else {
            EXPECT_NEAR(settings.pitch, 0.0, 1e-9);
            EXPECT_NEAR(settings.position.y, row.expectedY, 1e-9);
        }
    }
}

// The view direction is parallel to the vertical axis here, so a camera basis built from their
// cross product would have zero length and become NaN when normalised; EXPECT_NEAR fails on NaN
// too. Yaw is left unchecked, because every heading looks straight down alike.
TEST(AutoCrop, CameraStraightAboveTheCentreStillFrames) {
    emberlume::EffectAsset asset;
    asset.effect().enable3d(true);
    asset.cameraSettings().position = glm::dvec3(0.0, 5.0, 0.0);
    asset.renderSettings().frameWidth = 64;
    asset.renderSettings().frameHeight = 64;
    auto settings = autoCrop(asset, 0.05);
    EXPECT_NEAR(settings.pitch, -90.0, 1e-9);
    EXPECT_NEAR(settings.position.x, 0.0, 1e-9);
    EXPECT_NEAR(settings.position.z, 0.0, 1e-9);
    // Moved closer until the unit sphere is no longer wholly inside: about 2 above it.
    EXPECT_GT(settings.position.y, 1.5);
    EXPECT_LT(settings.position.y, 2.5);
}

}

// Quality is limited to 0.1 to 10; the capacity is then 128 * quality, cut to an integer, and the
// step 0.05 / quality. So 2.5 gives 320 particles and 0.02 s. NaN needs separate care, because it
// compares false with both limits: an ordinary clamp would pass it on to an integer conversion
// that is undefined.
TEST(AutoCrop, QualityChoosesTheSimulationBudget) {
    struct Row {
        std::string name;
        double quality;
        std::uint32_t capacity;
        double timeStep;
    };
    const std::vector<Row> rows{
        {"far below the range: the coarsest budget", 0.05, 12, 0.5},
        {"negative", -3.0, 12, 0.5},
        {"not a number: the coarsest budget", std::numeric_limits<double>::quiet_NaN(), 12, 0.5},
        {"the lower end: 12.8 truncates to 12", 0.1, 12, 0.5},
        {"the editor's fit action", 1.0, 128, 0.05},
        {"export", 2.0, 256, 0.025},
        {"in between: capacity and step scale with the quality", 2.5, 320, 0.02},
        {"quarter steps", 4.0, 512, 0.0125},
        {"a fraction truncates toward zero: 98.56 particles", 0.77, 98, 0.064935064935064935},
        {"just below the upper end: 1278.72 particles", 9.99, 1278, 0.005005005005005005},
        {"the upper end", 10.0, 1280, 0.005},
        {"above the range: the finest budget", 20.0, 1280, 0.005},
        {"infinite", std::numeric_limits<double>::infinity(), 1280, 0.005},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto budget = lumeditor::rendering::autoCropBudget(row.quality);
        EXPECT_EQ(budget.particleCapacity, row.capacity);
        EXPECT_NEAR(budget.timeStep, row.timeStep, 1e-15);
    }
}
