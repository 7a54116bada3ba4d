#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine/Random.h"

namespace draw = emberlume::random;

namespace {

// An engine that replays scripted outputs and counts how many were taken.
class ScriptedEngine {
public:
    using result_type = std::uint32_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xFFFFFFFFu; }

    explicit ScriptedEngine(std::vector<result_type> outputs) : script(std::move(outputs)) {}

    result_type operator()() {
        if (taken >= script.size()) {
            throw std::out_of_range("scripted engine ran out of outputs after " + std::to_string(taken));
        }
        return script[taken++];
    }

    std::size_t consumed() const { return taken; }

private:
    std::vector<result_type> script;
    std::size_t taken = 0;
};

// Outputs taken from `engine` since `twin` (a copy made before) was at the same state.
std::size_t outputsTaken(const std::mt19937& engine, std::mt19937 twin) {
    for (std::size_t n = 0; n < 1000; ++n) {
        if (twin == engine) {
            return n;
        }
        twin();
    }
    return std::numeric_limits<std::size_t>::max();
}

// --- The engine ---

TEST(RandomEngine, DefaultSeededMersenneTwisterIsTheStandardOne) {
    std::mt19937 engine;
    engine.discard(9999);
    EXPECT_EQ(engine(), 4123659995u);
    std::mt19937 seeded(5489u);
    seeded.discard(9999);
    EXPECT_EQ(seeded(), 4123659995u);
}

// --- Canonical and uniform draws ---

TEST(RandomCanonical, CombinesTwoOutputsLowWordFirst) {
    struct Case {
        std::string name;
        std::uint32_t low;
        std::uint32_t high;
        double expected;
    };
    const std::vector<Case> cases = {
        {"zero", 0, 0, 0.0},
        {"high word one half", 0, 0x80000000u, 0.5},
        {"low word only", 1, 0, 1.0 / 18446744073709551616.0},
        {"quarter plus", 0x80000000u, 0x40000000u, 0.25 + 0.5 / 4294967296.0},
        {"rounds to one, clamped below", 0xFFFFFFFFu, 0xFFFFFFFFu, std::nextafter(1.0, 0.0)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ScriptedEngine engine({row.low, row.high});
        EXPECT_EQ(draw::canonical(engine), row.expected);
        EXPECT_EQ(engine.consumed(), 2u);
    }
}

TEST(RandomCanonical, ConsumesExactlyTwoOutputsAndStaysBelowOne) {
    std::mt19937 engine;
    for (int i = 0; i < 1000; ++i) {
        const std::mt19937 before = engine;
        std::mt19937 twin = engine;
        const double low = twin();
        const double high = twin();
        const double u = draw::canonical(engine);
        ASSERT_EQ(outputsTaken(engine, before), 2u);
        ASSERT_EQ(u, (low + high * 4294967296.0) / 18446744073709551616.0);
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

#ifdef __GLIBCXX__
// On libstdc++ the standard canonical draw happens to use the same algorithm; it serves as an
// independent oracle here, while the engine must not rely on it elsewhere.
TEST(RandomCanonical, AgreesWithLibstdcxxGenerateCanonical) {
    std::mt19937 ours(12345u);
    std::mt19937 theirs(12345u);
    for (int i = 0; i < 10000; ++i) {
        ASSERT_EQ(draw::canonical(ours), (std::generate_canonical<double, 64>(theirs))) << "draw " << i;
    }
}
#endif

TEST(RandomUniform, ScalesOneCanonicalDraw) {
    ScriptedEngine engine({0, 0x80000000u});
    EXPECT_EQ(draw::uniform(engine, -3.0, 5.0), 1.0);
    EXPECT_EQ(engine.consumed(), 2u);

    std::mt19937 a(7u);
    std::mt19937 b(7u);
    for (int i = 0; i < 100; ++i) {
        const double u = draw::canonical(b);
        ASSERT_EQ(draw::uniform(a, 2.0, -4.0), u * (-4.0 - 2.0) + 2.0);
    }
}

// --- Integer draws ---

TEST(RandomUniformInt, RejectsOutputsAtOrAboveTheLimit) {
    struct Case {
        std::string name;
        std::int32_t lo;
        std::int32_t hi;
        std::vector<std::uint32_t> outputs;
        std::int32_t expected;
        std::size_t consumed;
    };
    // Range 3: scaling 1431655765, limit 4294967295. Range 6: scaling 715827882, limit 4294967292.
    const std::vector<Case> cases = {
        {"first output accepted", 0, 2, {0}, 0, 1},
        {"scaled down", 0, 2, {1431655765u * 2 + 7}, 2, 1},
        {"limit rejected", 0, 2, {0xFFFFFFFFu, 1431655765u}, 1, 2},
        {"several rejected", 0, 5, {4294967292u, 4294967293u, 0xFFFFFFFFu, 715827882u * 5}, 5, 4},
        {"offset by lo", -10, -5, {715827882u * 3}, -7, 1},
        {"single value", 42, 42, {123456789u}, 42, 1},
        {"single value still rejects the top output", 42, 42, {0xFFFFFFFFu, 0}, 42, 2},
        {"whole 32-bit range takes the output as it is", std::numeric_limits<std::int32_t>::min(),
         std::numeric_limits<std::int32_t>::max(), {0xFFFFFFFFu}, std::numeric_limits<std::int32_t>::max(), 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ScriptedEngine engine(row.outputs);
        EXPECT_EQ(draw::uniformInt(engine, row.lo, row.hi), row.expected);
        EXPECT_EQ(engine.consumed(), row.consumed);
    }
}

TEST(RandomUniformInt, EmptyRangeIsRefused) {
    ScriptedEngine engine({0});
    EXPECT_THROW(draw::uniformInt(engine, 5, 4), std::invalid_argument);
    EXPECT_EQ(engine.consumed(), 0u);
}

// libstdc++'s own integer distribution uses a different (multiplicative) reduction, which is
// exactly why the engine has its own: only the distribution's shape can be compared.
TEST(RandomUniformInt, CoversTheRangeEvenly) {
    std::mt19937 engine(99u);
    std::vector<int> histogram(6, 0);
    const int n = 60000;
    for (int i = 0; i < n; ++i) {
        const std::int32_t face = draw::uniformInt(engine, 1, 6);
        ASSERT_GE(face, 1);
        ASSERT_LE(face, 6);
        ++histogram[static_cast<std::size_t>(face - 1)];
    }
    for (int count : histogram) {
        EXPECT_NEAR(count, n / 6, 400);
    }
}

// --- Normal draws ---

TEST(RandomNormal, EqualBoundsReturnTheBoundAfterOnePair) {
    std::mt19937 engine;
    const std::mt19937 before = engine;
    EXPECT_EQ(draw::normal(engine, 2.5, 2.5), 2.5);
    // One accepted pair of canonical draws is four outputs; a rejected pair adds four more.
    const std::size_t taken = outputsTaken(engine, before);
    EXPECT_GE(taken, 4u);
    EXPECT_EQ(taken % 4, 0u);
}

// The polar method step by step: a = b = 0.75 gives x = y = 0.5, r2 = 0.5 and the pair
// (y m, x m); the first variate is used first.
TEST(RandomNormal, UsesThePolarMethodAndRedrawsOutsideTheUnitCircle) {
    const double m = std::sqrt(-2.0 * std::log(0.5) / 0.5);
    ScriptedEngine engine({0, 0xC0000000u, 0, 0xC0000000u});
    EXPECT_EQ(draw::normal(engine, -6.0, 6.0), 2.0 * (0.5 * m) + 0.0);
    EXPECT_EQ(engine.consumed(), 4u);

    // A pair outside the unit circle (x = y = 0.75 with a = b = 0.875) is drawn again.
    ScriptedEngine retried({0, 0xE0000000u, 0, 0xE0000000u, 0, 0xC0000000u, 0, 0xC0000000u});
    EXPECT_EQ(draw::normal(retried, 0.0, 12.0), 2.0 * (0.5 * m) + 6.0);
    EXPECT_EQ(retried.consumed(), 8u);
}

// a = 0.5078125 and b = 0.46875 give x = 1/64, y = -1/16 and a small r2, so the first variate
// y m lies beyond 3 deviations and is rejected; the spare x m of the same pair is taken without
// drawing again.
TEST(RandomNormal, SpareOfTheSamePairIsTriedBeforeNewDraws) {
    const double x = 1.0 / 64.0;
    const double y = -1.0 / 16.0;
    const double r2 = x * x + y * y;
    const double m = std::sqrt(-2.0 * std::log(r2) / r2);
    ASSERT_LT(y * m, -3.0);
    ScriptedEngine engine({0, 0x82000000u, 0, 0x78000000u});
    EXPECT_EQ(draw::normal(engine, -3.0, 3.0), 1.0 * (x * m) + 0.0);
    EXPECT_EQ(engine.consumed(), 4u);
}

#ifdef __GLIBCXX__
// libstdc++'s normal distribution uses the same polar method; one distribution object per call
// reproduces the rule that a spare never outlives its call.
TEST(RandomNormal, AgreesWithLibstdcxxPolarMethodTruncatedPerCall) {
    std::mt19937 ours(2024u);
    std::mt19937 theirs(2024u);
    for (int i = 0; i < 5000; ++i) {
        const double min = -1.0 - (i % 7);
        const double max = 0.5 + (i % 3);
        std::normal_distribution<double> distribution((min + max) / 2.0, (max - min) / 6.0);
        double expected = 0.0;
        do {
            expected = distribution(theirs);
        } while (!(expected >= min && expected <= max));
        ASSERT_EQ(draw::normal(ours, min, max), expected) << "call " << i;
    }
    ASSERT_TRUE(ours == theirs);
}
#endif

TEST(RandomNormal, StaysWithinTheBoundsWithTheExpectedSpread) {
    std::mt19937 engine(5u);
    const int n = 20000;
    double sum = 0.0;
    double squares = 0.0;
    for (int i = 0; i < n; ++i) {
        const double v = draw::normal(engine, 10.0, 22.0);
        ASSERT_GE(v, 10.0);
        ASSERT_LE(v, 22.0);
        sum += v;
        squares += v * v;
    }
    const double mean = sum / n;
    const double deviation = std::sqrt(squares / n - mean * mean);
    EXPECT_NEAR(mean, 16.0, 0.05);
    EXPECT_NEAR(deviation, 2.0, 0.05);  // truncation at 3 sigma barely narrows it
}

// Bounds that admit no draw must still return.
TEST(RandomNormal, DegenerateBoundsReturn) {
    const double inf = std::numeric_limits<double>::infinity();
    const double big = std::numeric_limits<double>::max();
    struct Case {
        std::string name;
        double min;
        double max;
        double low;   // the result must lie in [low, high]; NaN bounds expect NaN
        double high;
    };
    const std::vector<Case> cases = {
        {"swapped bounds", 3.0, 1.0, 1.0, 3.0},
        {"spread beyond the double range", -big, big, -big, big},
        {"sum beyond the double range", big / 2.0, big, big / 2.0, big},
        {"lower bound infinite", -inf, 5.0, -inf, 5.0},
        {"both infinite", -inf, inf, std::nan(""), std::nan("")},
        {"NaN bound", std::nan(""), 1.0, std::nan(""), std::nan("")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::mt19937 engine;
        const double v = draw::normal(engine, row.min, row.max);
        if (std::isnan(row.low)) {
            EXPECT_TRUE(std::isnan(v)) << v;
        } else {
            EXPECT_GE(v, row.low);
            EXPECT_LE(v, row.high);
        }
    }
}

TEST(RandomNormal, SwappedBoundsDrawLikeOrderedOnes) {
    std::mt19937 a(11u);
    std::mt19937 b(11u);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(draw::normal(a, 4.0, -2.0), draw::normal(b, -2.0, 4.0));
    }
}

// --- Reproducibility ---

TEST(RandomReproducibility, EnginesSeededAlikeGiveIdenticalMixedSequences) {
    auto drawSequence = [](std::uint32_t seed) {
        std::mt19937 engine(seed);
        std::vector<double> values;
        for (int i = 0; i < 500; ++i) {
            values.push_back(draw::canonical(engine));
            values.push_back(draw::uniform(engine, -2.0, 3.0));
            values.push_back(draw::uniformInt(engine, 0, 5 + i % 11));
            values.push_back(draw::normal(engine, -1.0, 1.0 + i % 4));
        }
        return values;
    };
    EXPECT_EQ(drawSequence(77u), drawSequence(77u));
    EXPECT_NE(drawSequence(77u), drawSequence(78u));
}

}
