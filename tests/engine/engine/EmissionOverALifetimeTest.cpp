#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/engine/ChainEffect.h"
#include "engine/effect/Effect.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleRuntimeId.h"
#include "engine/effect/ParticleType.h"
#include "engine/engine/SingleThreadedEffectEngine.h"

using namespace emberlume;

namespace {

// Emission over whole lifetimes through an engine, stepped as the editor's scene and the
// exports step it. Each step is a fraction of a second, numerator / denominator, so that the
// expected counts come from integer arithmetic: C per second over D seconds are C x D.
// A time as an exact fraction of a second, numerator / denominator.
struct Seconds {
    std::int64_t numerator;
    std::int64_t denominator;

    double value() const { return static_cast<double>(numerator) / static_cast<double>(denominator); }
};

bool operator<(const Seconds& a, const Seconds& b) {
    return a.numerator * b.denominator < b.numerator * a.denominator;
}

struct Stepping {
    const char* name;
    int numerator;
    int denominator;

    double step() const { return static_cast<double>(numerator) / static_cast<double>(denominator); }
    // The steps that reach `time`: the last of them holds or ends at it.
    int stepsTo(const Seconds& time) const {
        const std::int64_t span = time.denominator * numerator;
        return static_cast<int>((time.numerator * denominator + span - 1) / span);
    }
    int stepsTo(int seconds) const { return stepsTo(Seconds{seconds, 1}); }
    // The time that `steps` steps cover.
    Seconds after(int steps) const { return {static_cast<std::int64_t>(steps) * numerator, denominator}; }
};

const std::vector<Stepping> steppings = {
    {"export step 0.01 s", 1, 100}, {"scene step 1/60 s", 1, 60}, {"step 0.03 s", 3, 100}, {"step 0.025 s", 1, 40}};
// Steps of which a second holds a whole number, so that cycles of whole seconds end on a step.
const std::vector<Stepping> wholeSteppings = {{"export step 0.01 s", 1, 100}, {"scene step 1/60 s", 1, 60}};

constexpr double longLifespan = 1000.0;

ParticleType& addType(Effect& effect, double count, double lifespan) {
    ParticleType& type = effect.particleTypes().add();
    type.count() = AnimatedProperty<double>(count);
    type.lifespan() = AnimatedProperty<double>(lifespan);
    return type;
}

// One continuous emitter of `rate` particles per second over `duration` seconds.
Effect continuousEffect(int rate, int duration, bool repeat) {
    Effect effect(true);
    const emberlume::id_t type = addType(effect, rate, longLifespan).id();
    auto& emitter = effect.sceneGraph().add<ParticleEmitter>(emberlume::id_t());
    emitter.particleTypes({type});
    emitter.duration(duration);
    emitter.repeat(repeat);
    return effect;
}

// `parents` particles of lifespan `parentLifespan`, all born in the first step; returns the
// pair that holds them.
ParticleRuntimeId addParents(Effect& effect, int parents, double parentLifespan) {
    const emberlume::id_t parentType = addType(effect, parents, parentLifespan).id();
    auto& parentEmitter = effect.sceneGraph().add<ParticleEmitter>(emberlume::id_t());
    parentEmitter.particleTypes({parentType});
    parentEmitter.emissionMode(ParticleEmitter::EmissionMode::burst_start);
    parentEmitter.repeat(false);
    return {parentEmitter.id(), parentType};
}

// A secondary emitter of the given mode, duration and repeat over a type of `count` whose
// particles come from those of `parentType`; returns the pair that holds them.
ParticleRuntimeId addSecondaryEmitter(Effect& effect, emberlume::id_t parentType, ParticleEmitter::EmissionMode mode,
                                      double count, double duration, bool repeat) {
    ParticleType& childType = addType(effect, count, longLifespan);
    childType.parent(parentType);
    const emberlume::id_t child = childType.id();
    auto& childEmitter = effect.sceneGraph().add<ParticleEmitter>(emberlume::id_t());
    childEmitter.particleTypes({child});
    childEmitter.primary(false);
    childEmitter.emissionMode(mode);
    childEmitter.duration(duration);
    childEmitter.repeat(repeat);
    return {childEmitter.id(), child};
}

// `parents` particles of lifespan `parentLifespan`, born in the first step, each the parent of
// a secondary emitter of the given mode, duration and repeat over a type of `count`.
Effect secondaryEffect(int parents, double parentLifespan, ParticleEmitter::EmissionMode mode, double count,
                       double duration, bool repeat) {
    Effect effect(true);
    addSecondaryEmitter(effect, addParents(effect, parents, parentLifespan).particleTypeId, mode, count, duration,
                        repeat);
    return effect;
}

std::uint32_t advance(SingleThreadedEffectEngine& engine, const Stepping& stepping, int steps) {
    for (int k = 0; k < steps; ++k) {
        engine.advance(stepping.step());
    }
    return engine.particleCount();
}

// The cases whose count differs from the expected one, one line each.
class Mismatches {
public:
    void check(const std::string& what, std::uint32_t counted, std::uint32_t expected) {
        ++checked;
        if (counted != expected) {
            lines << what << ": " << counted << " instead of " << expected << "\n";
            ++wrong;
        }
    }

    void expectNone() const { EXPECT_EQ(wrong, 0) << wrong << " of " << checked << " counts differ:\n" << lines.str(); }

private:
    std::ostringstream lines;
    int checked = 0;
    int wrong = 0;
};

// Calls check(stepping, duration, rate) for rates of 1 to 60 per second over 1 s and 2 s.
template <typename Check>
void forEveryRate(const std::vector<Stepping>& cases, const Check& check) {
    for (const Stepping& stepping : cases) {
        for (const int duration : {1, 2}) {
            for (int rate = 1; rate <= 60; ++rate) {
                check(stepping, duration, rate);
            }
        }
    }
}

std::string describe(const Stepping& stepping, int rate, int duration) {
    return std::string(stepping.name) + ", " + std::to_string(rate) + " per second over " + std::to_string(duration) +
           " s";
}

TEST(EmissionOverALifetime, AContinuousEmitterGivesRateTimesDurationByTheEndOfItsLifetime) {
    Mismatches mismatches;
    forEveryRate(steppings, [&](const Stepping& stepping, int duration, int rate) {
        const Effect effect = continuousEffect(rate, duration, false);
        SingleThreadedEffectEngine engine(effect, 1000);
        const auto expected = static_cast<std::uint32_t>(rate * duration);
        const std::string what = describe(stepping, rate, duration);
        mismatches.check(what + ", by the end", advance(engine, stepping, stepping.stepsTo(duration)), expected);
        // Nothing comes after the end.
        mismatches.check(what + ", a second later", advance(engine, stepping, stepping.stepsTo(1)), expected);
    });
    mismatches.expectNone();
}

TEST(EmissionOverALifetime, ARepeatingContinuousEmitterGivesRateTimesDurationInEveryCycle) {
    Mismatches mismatches;
    forEveryRate(wholeSteppings, [&](const Stepping& stepping, int duration, int rate) {
        const Effect effect = continuousEffect(rate, duration, true);
        SingleThreadedEffectEngine engine(effect, 1000);
        for (int cycle = 1; cycle <= 3; ++cycle) {
            mismatches.check(describe(stepping, rate, duration) + ", cycle " + std::to_string(cycle),
                             advance(engine, stepping, stepping.stepsTo(duration)),
                             static_cast<std::uint32_t>(cycle * rate * duration));
        }
    });
    mismatches.expectNone();
}

TEST(EmissionOverALifetime, AContinuousSecondaryEmitterGivesRateTimesDurationFromEachParent) {
    constexpr int parents = 4;
    Mismatches mismatches;
    forEveryRate(steppings, [&](const Stepping& stepping, int duration, int rate) {
        const Effect effect =
            secondaryEffect(parents, longLifespan, ParticleEmitter::EmissionMode::continuous, rate, duration, false);
        SingleThreadedEffectEngine engine(effect, 1000);
        // The parents themselves, and the children of each: the parents are born in the first
        // step and emit from it on.
        const auto expected = static_cast<std::uint32_t>(parents + parents * rate * duration);
        const std::string what = describe(stepping, rate, duration) + " on 4 parents";
        mismatches.check(what + ", by the end", advance(engine, stepping, stepping.stepsTo(duration)), expected);
        mismatches.check(what + ", a second later", advance(engine, stepping, stepping.stepsTo(1)), expected);
    });
    mismatches.expectNone();
}

// The whole particles that `rate` per second give over `time`, from each of `sources`, summed
// before the fraction is dropped (the pending emission of a pair is one for all its parents).
std::uint32_t wholeParticles(int sources, int rate, const Seconds& time) {
    return static_cast<std::uint32_t>(sources * rate * time.numerator / time.denominator);
}

// The steps of the exports and the scene, of displays at 40 and 144 Hz, and a step of 1/7 s. A
// lifespan below that is no whole number of steps (0.3 s at 1/144 s; 0.25, 0.3 and 0.5 s at
// 1/7 s) ends within a step.
const std::vector<Stepping> parentSteppings = {{"export step 0.01 s", 1, 100}, {"scene step 1/60 s", 1, 60},
                                               {"step 1/40 s", 1, 40},         {"step 1/144 s", 1, 144},
                                               {"step 1/7 s", 1, 7}};

struct Lifespan {
    const char* name;
    Seconds seconds;
};

const std::vector<Lifespan> parentLifespans = {
    {"0.25 s", {1, 4}}, {"0.3 s", {3, 10}}, {"0.5 s", {1, 2}}, {"1 s", {1, 1}}, {"2 s", {2, 1}}};

// Steps four parents of lifespan L, each the parent of a continuous emitter of `rate` per
// second whose duration is `duration`, and checks the children after every step against those
// that `rate` gives from each parent over the part of its life covered so far that lies before
// `end`. The parents emit from the step of their birth: after k steps they have covered k steps
// of their life. The run goes on three steps past the end, past the parents' removal. Only the
// first step whose count differs is reported.
void checkChildrenEveryStep(Mismatches& mismatches, const std::string& what, const Stepping& stepping,
                            const Seconds& lifespan, const Seconds& duration, bool repeat, int rate,
                            const Seconds& end) {
    constexpr int parents = 4;
    Effect effect(true);
    const ParticleRuntimeId children =
        addSecondaryEmitter(effect, addParents(effect, parents, lifespan.value()).particleTypeId,
                            ParticleEmitter::EmissionMode::continuous, rate, duration.value(), repeat);
    SingleThreadedEffectEngine engine(effect, 4000);
    const int steps = stepping.stepsTo(lifespan) + 3;
    int step = 0;
    std::uint32_t counted = 0;
    std::uint32_t expected = 0;
    while (step < steps && counted == expected) {
        engine.advance(stepping.step());
        ++step;
        const Seconds covered = stepping.after(step);
        counted = engine.particleCount(children.emitterId, children.particleTypeId);
        expected = wholeParticles(parents, rate, covered < end ? covered : end);
    }
    mismatches.check(what + " on 4 parents, after step " + std::to_string(step), counted, expected);
}

// A continuous secondary emitter emits from each parent over the part of every step that lies
// within both the parent's life and the emitter's duration, which repeats when the emitter does:
// C per second give C x min(L, D) particles from a parent of lifespan L, C x L when the emitter
// repeats, at any step, the last of them by the step that reaches that end and none after it
// (the step in which the parent's life ends, and the next, in which the dead parent is kept
// for its burst at death, added a whole step each).
TEST(EmissionOverALifetime, AContinuousSecondaryEmitterEmitsOverItsParentsLifeAlone) {
    struct Duration {
        const char* name;
        Seconds (*of)(const Seconds& lifespan);
    };
    const std::vector<Duration> durations = {
        {"duration 4 s", [](const Seconds&) { return Seconds{4, 1}; }},
        {"duration the lifespan", [](const Seconds& lifespan) { return lifespan; }},
        {"duration half the lifespan",
         [](const Seconds& lifespan) { return Seconds{lifespan.numerator, 2 * lifespan.denominator}; }},
    };
    Mismatches mismatches;
    for (const Stepping& stepping : parentSteppings) {
        for (const Lifespan& lifespan : parentLifespans) {
            for (const Duration& durationCase : durations) {
                const Seconds duration = durationCase.of(lifespan.seconds);
                for (const bool repeat : {false, true}) {
                    const Seconds end = repeat || lifespan.seconds < duration ? lifespan.seconds : duration;
                    for (const int rate : {100, 120, 7}) {
                        const std::string what = std::string(stepping.name) + ", lifespan " + lifespan.name + ", " +
                                                 durationCase.name + (repeat ? " repeating" : "") + ", " +
                                                 std::to_string(rate) + " per second";
                        checkChildrenEveryStep(mismatches, what, stepping, lifespan.seconds, duration, repeat, rate,
                                               end);
                    }
                }
            }
        }
    }
    mismatches.expectNone();
}

// A parent of a long life gives every child of it: its age is its summed life times its
// lifespan, which after thousands of steps lay a few 1e-11 s past the sum of the steps, and the
// step that reached its end came up short by the last child. The children live less than a step,
// so that the children after each step are the step's own and the run stays short.
TEST(EmissionOverALifetime, ALongLivedParentGivesEveryChildOfItsLife) {
    struct Row {
        const char* name;
        int rate;
        Seconds lifespan;
        Stepping stepping;
        double duration;
        bool repeat;
    };
    const std::vector<Row> rows = {
        {"100 per second over 62.08 s", 100, {6208, 100}, {"export step 0.01 s", 1, 100}, 100.0, false},
        {"100 per second over 62.08 s, repeating every second", 100, {6208, 100}, {"export step 0.01 s", 1, 100}, 1.0,
         true},
        {"7 per second over 100 s", 7, {100, 1}, {"step 1/144 s", 1, 144}, 200.0, false},
    };
    Mismatches mismatches;
    for (const Row& row : rows) {
        Effect effect(true);
        const ParticleRuntimeId children =
            addSecondaryEmitter(effect, addParents(effect, 1, row.lifespan.value()).particleTypeId,
                                ParticleEmitter::EmissionMode::continuous, row.rate, row.duration, row.repeat);
        effect.particleTypes().at(children.particleTypeId).lifespan() = AnimatedProperty<double>(1e-3);
        SingleThreadedEffectEngine engine(effect, 100);
        std::uint32_t counted = 0;
        const int steps = row.stepping.stepsTo(row.lifespan) + 3;
        for (int step = 0; step < steps; ++step) {
            engine.advance(row.stepping.step());
            counted += engine.particleCount(children.emitterId, children.particleTypeId);
        }
        mismatches.check(std::string(row.name) + ", " + row.stepping.name, counted,
                         wholeParticles(1, row.rate, row.lifespan));
    }
    mismatches.expectNone();
}

// Beside continuous emission from the same parents, a burst at the end fires once from each
// parent, in the step whose parent life has passed its end: none while the step starts within
// the parent's life, all of them once it starts after its end. (Where the step starts exactly
// at the end, the parent's summed life decides which of the two steps that is.)
TEST(EmissionOverALifetime, ADeathBurstFiresOnceBesideContinuousEmission) {
    struct Row {
        const char* name;
        // The burst's duration in lifespans of the parent.
        int lifespans;
        bool repeat;
    };
    const std::vector<Row> rows = {
        {"burst duration the lifespan", 1, false},
        {"burst duration the lifespan, repeating", 1, true},
        {"burst duration twice the lifespan", 2, false},
    };
    constexpr int parents = 4;
    constexpr int burst = 3;
    Mismatches mismatches;
    for (const Stepping& stepping : parentSteppings) {
        for (const Lifespan& lifespan : parentLifespans) {
            for (const Row& row : rows) {
                const Seconds L = lifespan.seconds;
                Effect effect(true);
                const emberlume::id_t parentType = addParents(effect, parents, L.value()).particleTypeId;
                addSecondaryEmitter(effect, parentType, ParticleEmitter::EmissionMode::continuous, 100.0, 4.0, false);
                const ParticleRuntimeId embers = addSecondaryEmitter(
                    effect, parentType, ParticleEmitter::EmissionMode::burst_end, burst, row.lifespans * L.value(),
                    row.repeat);
                SingleThreadedEffectEngine engine(effect, 4000);
                const std::string what =
                    std::string(stepping.name) + ", lifespan " + lifespan.name + ", " + row.name;
                const int steps = stepping.stepsTo(L) + 3;
                for (int step = 1; step <= steps; ++step) {
                    engine.advance(stepping.step());
                    // The parents' age at the start of the step.
                    const Seconds age = stepping.after(step - 1);
                    if (!(age < L) && !(L < age)) {
                        continue;
                    }
                    const std::uint32_t counted = engine.particleCount(embers.emitterId, embers.particleTypeId);
                    mismatches.check(what + ", after step " + std::to_string(step), counted,
                                     age < L ? 0u : static_cast<std::uint32_t>(parents * burst));
                }
            }
        }
    }
    mismatches.expectNone();
}

// Bursts at the start of the lifetime and at the birth of each parent, over steps of varying
// length: parents burst 5 at every start of their emitter's lifetime that a step starts at or
// after (every cycle's when it repeats), and each parent's children burst 3 at its birth, once
// whatever the lengths of the steps. The burst came again in a step longer than the one before
// (5 parents and 15 children at 1/60 s, 10 and 45 with a second step of 2/60 s), and a step
// shorter than the one before missed a start that the one before had passed.
TEST(EmissionOverALifetime, BurstsAtTheStartAndAtBirthFireOnceWhateverTheSteps) {
    struct Row {
        const char* name;
        // The steps, the lifetime's start and its duration in 1/unit s.
        int unit;
        std::vector<int> steps;
        int start;
        int duration;
        bool repeat;
        // Parents of a life shorter than any step are gone by the end: only their children
        // are counted.
        double parentLifespan;
    };
    const std::vector<Row> rows = {
        {"steps alike, 1/60 s", 240, {4, 4, 4, 4}, 0, 240, false, longLifespan},
        {"growing, 1/60 s then 2/60 s", 240, {4, 8, 8}, 0, 240, false, longLifespan},
        {"growing, 1/60 s then 4/60 s", 240, {4, 16}, 0, 240, false, longLifespan},
        {"growing, 1/120 s then 1/60 s", 240, {2, 4, 4}, 0, 240, false, longLifespan},
        {"shrinking, 4/60 s then 1/60 s", 240, {16, 4, 4}, 0, 240, false, longLifespan},
        {"shrinking past a start at 0.05 s", 240, {10, 10, 2, 2}, 12, 240, false, longLifespan},
        {"varying, cycles of 0.1 s", 240, {4, 16, 2, 8, 4, 16, 16, 2}, 0, 24, true, longLifespan},
        {"growing, cycles of 0.1 s", 240, {4, 4, 4, 4, 4, 4, 16, 16, 16, 16}, 0, 24, true, longLifespan},
        {"shrinking past a cycle's start", 240, {16, 16, 2, 2}, 0, 24, true, longLifespan},
        {"steps longer than a cycle", 240, {16, 16, 16}, 0, 4, true, longLifespan},
        {"steps longer than the parent's life", 60, {10, 20, 10, 30}, 0, 30, true, 0.01},
        {"tiny steps", 1000000, {1, 1, 2, 1, 3}, 0, 1000000, false, longLifespan},
    };
    Mismatches mismatches;
    for (const Row& row : rows) {
        Effect effect(true);
        const ParticleRuntimeId parentPair = addParents(effect, 5, row.parentLifespan);
        auto& parentEmitter = dynamic_cast<ParticleEmitter&>(effect.sceneGraph().at(parentPair.emitterId));
        parentEmitter.start(static_cast<double>(row.start) / row.unit);
        parentEmitter.duration(static_cast<double>(row.duration) / row.unit);
        parentEmitter.repeat(row.repeat);
        const ParticleRuntimeId children = addSecondaryEmitter(
            effect, parentPair.particleTypeId, ParticleEmitter::EmissionMode::burst_start, 3.0, 1.0, true);
        SingleThreadedEffectEngine engine(effect, 1000);
        for (const int step : row.steps) {
            engine.advance(static_cast<double>(step) / row.unit);
        }
        // The starts at or before the start of the last step.
        const int lastStep = std::accumulate(row.steps.begin(), row.steps.end() - 1, 0);
        const int starts = lastStep < row.start ? 0 : row.repeat ? (lastStep - row.start) / row.duration + 1 : 1;
        const auto parents = static_cast<std::uint32_t>(5 * starts);
        if (row.parentLifespan == longLifespan) {
            mismatches.check(std::string(row.name) + ", parents",
                             engine.particleCount(parentPair.emitterId, parentPair.particleTypeId), parents);
        }
        mismatches.check(std::string(row.name) + ", children",
                         engine.particleCount(children.emitterId, children.particleTypeId), 3 * parents);
    }
    mismatches.expectNone();
}

// A chain of secondary emitters gives the same particles, bit for bit, whether its emitters come
// in the scene in the chain's order or in its reverse: the parents of a chain emit before their
// children, whose particles born in a step emit from their birth and burst at it. (Taken in the
// scene's order, the children's newborns first emitted a step late, and never burst: of 3,806
// grandchildren due at 1/60 s came 3,472, at 0.5 s, longer than a child's life, none.)
TEST(EmissionOverALifetime, AChainGivesTheSameParticlesWhateverTheOrderOfItsEmitters) {
    for (const Stepping& stepping : {Stepping{"scene step 1/60 s", 1, 60}, Stepping{"step 1/7 s", 1, 7},
                                     Stepping{"step 0.5 s", 1, 2}}) {
        SCOPED_TRACE(stepping.name);
        const test::ChainEffect inOrder = test::chainEffect(false);
        const test::ChainEffect reversed = test::chainEffect(true);
        SingleThreadedEffectEngine expected(inOrder.effect, 20000);
        SingleThreadedEffectEngine engine(reversed.effect, 20000);
        for (int step = 1; step <= stepping.stepsTo(2); ++step) {
            expected.advance(stepping.step());
            engine.advance(stepping.step());
            ASSERT_TRUE(test::sameChainParticles(expected, inOrder, engine, reversed)) << "after step " << step;
        }
        // The children have come and gone, each of the 4 x 50 with its birth's 2.
        EXPECT_EQ(engine.particleCount(reversed.children.emitterId, reversed.children.particleTypeId), 0u);
        EXPECT_EQ(engine.particleCount(reversed.births.emitterId, reversed.births.particleTypeId), 2u * 4u * 50u);
    }
}

// A burst at the end of a secondary emitter fires at each parent's death when the parent dies
// at an age within the emitter's duration, that age included.
TEST(EmissionOverALifetime, ADeathBurstFiresForParentsThatDieWithinTheDurationItsEndIncluded) {
    struct Row {
        std::string name;
        double lifespan;
        double duration;
        bool repeat;
        std::uint32_t children;
    };
    const std::vector<Row> rows = {
        {"lifespan 1 s, duration 1 s", 1.0, 1.0, false, 12},
        {"lifespan 2 s, duration 2 s", 2.0, 2.0, false, 12},
        {"lifespan 1 s, duration 1.01 s", 1.0, 1.01, false, 12},
        {"lifespan 0.5 s, duration 0.5 s", 0.5, 0.5, false, 12},
        {"lifespan 1 s, duration 1 s, repeating", 1.0, 1.0, true, 12},
        {"lifespan 1 s, duration 0.99 s", 1.0, 0.99, false, 0},
        {"lifespan 2 s, duration 1 s", 2.0, 1.0, false, 0},
    };
    constexpr int parents = 4;
    Mismatches mismatches;
    for (const Stepping& stepping : steppings) {
        for (const Row& row : rows) {
            const Effect effect =
                secondaryEffect(parents, row.lifespan, ParticleEmitter::EmissionMode::burst_end, 3.0, row.duration,
                                row.repeat);
            SingleThreadedEffectEngine engine(effect, 1000);
            // Well past the parents' death, which removes them.
            advance(engine, stepping, stepping.stepsTo(3));
            mismatches.check(std::string(stepping.name) + ", " + row.name, engine.particleCount(), row.children);
        }
    }
    mismatches.expectNone();
}

// A repeating burst at the end fires once in every cycle, in the step that reaches the cycle's
// end, also where a cycle ends exactly on a step.
TEST(EmissionOverALifetime, ARepeatingBurstAtTheEndFiresOnceInEveryCycle) {
    Mismatches mismatches;
    for (const Stepping& stepping : steppings) {
        for (const int tenths : {3, 5, 7, 10, 20}) {
            Effect effect(true);
            const emberlume::id_t type = addType(effect, 2.0, longLifespan).id();
            auto& emitter = effect.sceneGraph().add<ParticleEmitter>(emberlume::id_t());
            emitter.particleTypes({type});
            emitter.emissionMode(ParticleEmitter::EmissionMode::burst_end);
            emitter.duration(tenths / 10.0);
            SingleThreadedEffectEngine engine(effect, 1000);
            // Ten cycles of `tenths` tenths of a second are `tenths` seconds: the step that
            // reaches the end of the tenth cycle is the last one taken.
            const std::string what = std::string(stepping.name) + ", cycles of " + std::to_string(tenths) + " tenths";
            mismatches.check(what, advance(engine, stepping, stepping.stepsTo(tenths)), 2 * 10);
        }
    }
    mismatches.expectNone();
}

}
