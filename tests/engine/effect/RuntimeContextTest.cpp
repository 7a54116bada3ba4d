/*
 * Checks a context that reports a time, a time step and activation times by trigger id, and an
 * ordered pair of ids used as a hash key. The context is built with and without a map of
 * activations, then queried by id. The pair tests set equality against a coarser hash.
 */
#include "engine/effect/RuntimeContext.h"

#include <functional>
#include <unordered_set>

#include <gtest/gtest.h>

#include "engine/effect/ParticleRuntimeId.h"

namespace emberlume {
namespace {

TEST(RuntimeContext, KeepsTimeStepAndACopyOfTheActivations) {
    RuntimeContext::TriggerActivationTimes activations = {{3, 1.5}};
    RuntimeContext context(2.0, 0.25, activations);
    // The map changes after the context was built, so a single entry with 1.5 shows that the
    // context does not refer to the caller's map.
    activations[3] = 9.0;
    activations[4] = 1.0;
    EXPECT_EQ(context.time(), 2.0);
    EXPECT_EQ(context.deltaTime(), 0.25);
    EXPECT_EQ(context.triggerActivationTimes().size(), 1u);
    EXPECT_EQ(context.triggerActivationTime(3), 1.5);
}

TEST(RuntimeContext, ActivationIsThePresenceOfAnEntry) {
    // A missing trigger reports -1.0, and a real activation time may be negative too, so the time
    // alone cannot tell whether a trigger was activated; triggerActivated can.
    RuntimeContext context(5.0, 0.1, {{0, 0.0}, {2, -3.0}});
    struct Row {
        const char* name;
        unsigned int trigger;
        bool activated;
        double time;
    };
    const Row rows[] = {
        {"activated at time 0", 0, true, 0.0},
        {"activated at a negative time", 2, true, -3.0},
        {"never activated", 1, false, -1.0},
        {"null id", id_t::nullValue, false, -1.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(context.triggerActivated(row.trigger), row.activated);
        EXPECT_EQ(context.triggerActivationTime(row.trigger), row.time);
    }
}

TEST(RuntimeContext, WithoutActivationsEveryTriggerIsInactive) {
    RuntimeContext context(1.0, 0.5);
    EXPECT_TRUE(context.triggerActivationTimes().empty());
    for (unsigned int trigger : {0u, 1u, 1000u}) {
        EXPECT_FALSE(context.triggerActivated(trigger));
        EXPECT_EQ(context.triggerActivationTime(trigger), -1.0);
        EXPECT_EQ(context.findActivationTime(trigger), nullptr);
    }
}

TEST(ParticleRuntimeId, EqualOnlyForTheSamePairInTheSameOrder) {
    ParticleRuntimeId a(3, 5);
    EXPECT_TRUE(a == ParticleRuntimeId(3, 5));
    EXPECT_FALSE(a == ParticleRuntimeId(5, 3));
    EXPECT_FALSE(a == ParticleRuntimeId(3, 6));
    std::hash<ParticleRuntimeId> hash;
    EXPECT_EQ(hash(a), hash(ParticleRuntimeId(3, 5)));
    // XOR gives 3 ^ 5 = 6 in either order, so swapped pairs share a hash and operator== has to
    // separate them.
    EXPECT_EQ(hash(a), hash(ParticleRuntimeId(5, 3)));
    EXPECT_EQ(hash(a), static_cast<std::size_t>(3u ^ 5u));
}

TEST(ParticleRuntimeId, KeysAnUnorderedSet) {
    std::unordered_set<ParticleRuntimeId> ids = {{3, 5}, {5, 3}, {3, 5}};
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_TRUE(ids.contains(ParticleRuntimeId(5, 3)));
}

}
}
