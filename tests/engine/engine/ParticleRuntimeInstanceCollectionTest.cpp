/*
 * Covers the bookkeeping that gives a pair of emitter and particle type its own runtime instance,
 * with particles, an emission count and a grid index. Instances enter the collection through
 * `add`, which accepts duplicates, or through `match`, which brings the list in line with a scene:
 * unlisted pairs go, wanted ones keep their state, new ones are appended. Tests compare list order
 * and array addresses as well as values, because both must survive a match.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/effect/ForceField.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/SceneGraph.h"
#include "engine/engine/ParticleRuntimeInstanceCollection.h"

using emberlume::GroupNode;
using Id = emberlume::id_t;
using emberlume::ParticleEmitter;
using emberlume::ParticleRuntimeInstance;
using emberlume::ParticleRuntimeInstanceCollection;
using emberlume::SceneGraph;

namespace {

using Pair = std::pair<unsigned int, unsigned int>;

// Reduces the collection to its ids in list order, so one comparison covers content, order and
// duplicates.
std::vector<Pair> pairsOf(const ParticleRuntimeInstanceCollection& instances) {
    std::vector<Pair> pairs;
    for (const ParticleRuntimeInstance& instance : instances) {
        pairs.emplace_back(instance.emitterId().value(), instance.typeId().value());
    }
    return pairs;
}

ParticleEmitter& addEmitter(SceneGraph& scene, const std::vector<Id>& types) {
    // A default `Id()` leaves the choice to the scene. The expectations below rely on ids counting
    // up from 0 in the order of adding.
    auto& emitter = scene.add<ParticleEmitter>(Id());
    emitter.particleTypes(types);
    return emitter;
}

}

// --- the instance ---

TEST(ParticleRuntimeInstance, StartsEmptyWithTheGivenCapacity) {
    ParticleRuntimeInstance instance(3, 8, 50);
    EXPECT_EQ(instance.emitterId(), Id(3));
    EXPECT_EQ(instance.typeId(), Id(8));
    EXPECT_EQ(instance.id(), emberlume::ParticleRuntimeId(3, 8));
    EXPECT_EQ(instance.particles().count(), 0u);
    EXPECT_EQ(instance.particles().capacity(), 50u);
    EXPECT_EQ(instance.emissionCount(), 0.0);
    EXPECT_EQ(instance.emitterGridIndex(), 0u);
}

TEST(ParticleRuntimeInstance, ResetClearsParticlesAndEmissionStateButKeepsStorage) {
    ParticleRuntimeInstance instance(1, 2, 10);
    instance.particles().add(4);
    instance.emissionCount() = 2.5;
    instance.emitterGridIndex() = 7;
    // The array's address is kept to show that `reset` reuses the storage; an equal capacity would
    // also hold after a new allocation.
    const double* lives = instance.particles().readPtr(0).life;

    instance.reset();

    EXPECT_EQ(instance.particles().count(), 0u);
    EXPECT_EQ(instance.particles().capacity(), 10u);
    EXPECT_EQ(instance.emissionCount(), 0.0);
    EXPECT_EQ(instance.emitterGridIndex(), 0u);
    EXPECT_EQ(instance.particles().readPtr(0).life, lives);
}

// --- lookups and removal ---

TEST(ParticleRuntimeInstanceCollection, LookupsFindTheFirstInstanceOfAPair) {
    ParticleRuntimeInstanceCollection instances;
    // The two equal pairs are marked 1.0 and 2.0 through the reference `add` returns, so a lookup
    // yielding 1.0 has found the first.
    instances.add(1, 2, 5).emissionCount() = 1.0;
    instances.add(1, 2, 5).emissionCount() = 2.0;
    instances.add(2, 1, 5);

    EXPECT_EQ(instances.count(), 3u);
    EXPECT_EQ(instances.at(1, 2).emissionCount(), 1.0);
    EXPECT_EQ(instances.find(1, 2)->emissionCount(), 1.0);
    EXPECT_TRUE(instances.contains(2, 1));
    EXPECT_FALSE(instances.contains(2, 2));
    EXPECT_EQ(instances.find(2, 2), nullptr);
    // Selects the const overloads of `find` and `at`.
    const auto& constInstances = instances;
    EXPECT_EQ(constInstances.find(9, 9), nullptr);
    EXPECT_EQ(constInstances.at(2, 1).typeId(), Id(1));
}

TEST(ParticleRuntimeInstanceCollection, AtOfAMissingPairThrowsTheMessage) {
    ParticleRuntimeInstanceCollection instances;
    instances.add(1, 2, 5);
    try {
        // Only (1, 2) is stored, and the order of the ids counts, so (2, 1) is missing. FAIL
        // returns from the test instead of throwing, so the handler below cannot swallow it.
        instances.at(2, 1);
        FAIL() << "expected std::out_of_range";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Particle runtime instance not found");
    }
    const auto& constInstances = instances;
    EXPECT_THROW(constInstances.at(2, 1), std::out_of_range);
}

TEST(ParticleRuntimeInstanceCollection, RemoveByPairTakesEveryDuplicateAndKeepsTheOrder) {
    ParticleRuntimeInstanceCollection instances;
    instances.add(1, 1, 1);
    instances.add(1, 2, 1);
    instances.add(2, 1, 1);
    instances.add(1, 2, 1);
    // Both copies, at positions 1 and 3, go in one call.
    instances.remove(1, 2);
    EXPECT_EQ(pairsOf(instances), (std::vector<Pair>{{1, 1}, {2, 1}}));
    // A missing pair is no error here, unlike with `at`.
    instances.remove(7, 7);
    EXPECT_EQ(instances.count(), 2u);
}

TEST(ParticleRuntimeInstanceCollection, RemoveByPositionReturnsTheFollowingInstance) {
    ParticleRuntimeInstanceCollection instances;
    instances.add(1, 1, 1);
    instances.add(2, 2, 1);
    instances.add(3, 3, 1);
    // `begin()` is fetched anew for each removal because the list has changed. From 1, 2, 3 the
    // first call leaves 2, 3 and returns 2; the next removes 3, the last one, and returns the end.
    auto next = instances.remove(instances.begin());
    EXPECT_EQ(next->emitterId(), Id(2));
    next = instances.remove(instances.begin() + 1);
    EXPECT_EQ(next, instances.end());
    EXPECT_EQ(pairsOf(instances), (std::vector<Pair>{{2, 2}}));
    next = instances.remove(instances.begin(), instances.end());
    EXPECT_TRUE(instances.empty());
    EXPECT_EQ(next, instances.end());
}

// --- match ---

TEST(ParticleRuntimeInstanceMatch, OneInstancePerDistinctListedPairInSceneOrder) {
    struct Row {
        std::string name;
        std::vector<std::vector<Id>> emitterTypes;
        std::vector<Pair> expected;
    };
    // Emitter ids in the expected pairs are positions in the outer list, since each row fills a
    // new scene. A type counts at its first mention: {4, 4, 2, 4} gives 4, then 2. Type 999 passes
    // because `match` gets only the scene and a capacity, no list of types.
    const std::vector<Row> rows = {
        {"no emitter", {}, {}},
        {"emitter without types", {{}}, {}},
        {"one emitter, two types", {{4, 2}}, {{0, 4}, {0, 2}}},
        {"a type listed twice yields one instance", {{4, 4, 2, 4}}, {{0, 4}, {0, 2}}},
        {"two emitters share a type independently", {{5}, {5}}, {{0, 5}, {1, 5}}},
        {"a type the effect may not hold still gets an instance", {{999}}, {{0, 999}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SceneGraph scene;
        for (const auto& types : row.emitterTypes) {
            addEmitter(scene, types);
        }
        ParticleRuntimeInstanceCollection instances;
        instances.match(scene, 10);
        EXPECT_EQ(pairsOf(instances), row.expected);
    }
}

TEST(ParticleRuntimeInstanceMatch, OtherNodeKindsAreIgnored) {
    SceneGraph scene;
    scene.add<GroupNode>(Id());
    auto& emitter = addEmitter(scene, {3});
    // The group took id 0 and the emitter id 1. Sitting below a group must not hide the emitter.
    emitter.parent(0);
    ParticleRuntimeInstanceCollection instances;
    instances.match(scene, 10);
    EXPECT_EQ(pairsOf(instances), (std::vector<Pair>{{1, 3}}));
}

TEST(ParticleRuntimeInstanceMatch, AnEmptySceneEmptiesTheCollection) {
    ParticleRuntimeInstanceCollection instances;
    instances.add(1, 1, 4);
    instances.match(SceneGraph(), 4);
    EXPECT_TRUE(instances.empty());
}

TEST(ParticleRuntimeInstanceMatch, ExistingInstancesKeepTheirPlaceStateAndStorage) {
    SceneGraph scene;
    auto& first = addEmitter(scene, {1, 2});
    ParticleRuntimeInstanceCollection instances;
    instances.match(scene, 10);
    ParticleRuntimeInstance& kept = instances.at(0, 2);
    kept.particles().add(3);
    kept.emissionCount() = 0.75;
    kept.emitterGridIndex() = 4;
    const double* lives = kept.particles().readPtr(0).life;

    // Reordering the emitter's types and listing a new one first does not reorder the
    // existing instances; the new pair is appended. A different capacity is ignored for the
    // existing instances.
    first.particleTypes({7, 2, 1});
    addEmitter(scene, {1});
    instances.match(scene, 99);

    // (0, 1) and (0, 2) keep their places although the emitter now lists 7, 2, 1. New pairs follow
    // in scene order: (0, 7), then (1, 1).
    EXPECT_EQ(pairsOf(instances), (std::vector<Pair>{{0, 1}, {0, 2}, {0, 7}, {1, 1}}));
    // Looked up again instead of reusing `kept`, because appending may move the instances and
    // leave that reference dangling.
    const ParticleRuntimeInstance& after = instances.at(0, 2);
    EXPECT_EQ(after.particles().count(), 3u);
    EXPECT_EQ(after.particles().capacity(), 10u);
    EXPECT_EQ(after.emissionCount(), 0.75);
    EXPECT_EQ(after.emitterGridIndex(), 4u);
    EXPECT_EQ(after.particles().readPtr(0).life, lives);
    EXPECT_EQ(instances.at(0, 7).particles().capacity(), 99u);
}

TEST(ParticleRuntimeInstanceMatch, ReorderingTheSceneKeepsFirstAppearanceOrder) {
    SceneGraph scene;
    addEmitter(scene, {1});
    addEmitter(scene, {1});
    ParticleRuntimeInstanceCollection instances;
    instances.match(scene, 4);

    // The same emitters in reverse storage order.
    SceneGraph::NodeList reversed;
    // The clones keep their ids, so both pairs are still wanted and nothing is added. A list
    // rebuilt from the scene would start with (1, 1).
    reversed.push_back(scene.at(1).clone());
    reversed.push_back(scene.at(0).clone());
    scene.set(std::move(reversed));
    instances.match(scene, 4);

    EXPECT_EQ(pairsOf(instances), (std::vector<Pair>{{0, 1}, {1, 1}}));
}

TEST(ParticleRuntimeInstanceMatch, APairThatLeavesLosesItsParticlesAndReturnsFresh) {
    SceneGraph scene;
    auto& emitter = addEmitter(scene, {1, 2});
    ParticleRuntimeInstanceCollection instances;
    instances.match(scene, 4);
    instances.at(0, 1).particles().add(2);
    instances.at(0, 1).emissionCount() = 0.5;
    const double* survivorLives = instances.at(0, 2).particles().readPtr(0).life;

    emitter.particleTypes({2});
    instances.match(scene, 4);
    EXPECT_EQ(pairsOf(instances), (std::vector<Pair>{{0, 2}}));
    // The survivor moved down in the list, its particle arrays did not move.
    EXPECT_EQ(instances.at(0, 2).particles().readPtr(0).life, survivorLives);

    // Type 1 is listed first again, but the previous match dropped its pair. It counts as new:
    // placed after (0, 2), with no particles and an emission count of 0.
    emitter.particleTypes({1, 2});
    instances.match(scene, 4);
    EXPECT_EQ(pairsOf(instances), (std::vector<Pair>{{0, 2}, {0, 1}}));
    EXPECT_EQ(instances.at(0, 1).particles().count(), 0u);
    EXPECT_EQ(instances.at(0, 1).emissionCount(), 0.0);
}

TEST(ParticleRuntimeInstanceMatch, KeepsDuplicatesOfAWantedPair) {
    SceneGraph scene;
    addEmitter(scene, {1});
    ParticleRuntimeInstanceCollection instances;
    // The duplicates come from `add`. `match` finds (0, 1) present, so it neither adds a third nor
    // merges the two; (5, 5) has no emitter in the scene and is dropped.
    instances.add(0, 1, 4);
    instances.add(0, 1, 4);
    instances.add(5, 5, 4);
    instances.match(scene, 4);
    EXPECT_EQ(pairsOf(instances), (std::vector<Pair>{{0, 1}, {0, 1}}));
}
