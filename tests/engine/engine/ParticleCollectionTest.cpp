/*
 * Tests a fixed-capacity particle store that keeps fifteen parallel arrays, one per attribute, and
 * hands them out as records of raw pointers. Most tests fill particles with values derived from a
 * numeric tag, run add, remove, removeDead, clear or a move, then read the arrays back to see
 * which tag ended up at which index. Live particles occupy the indices below count(), while the
 * slots up to capacity() stay readable and keep whatever was last written there. Since removal
 * swaps particles, the expected results are given in swap order, not in insertion order. The last
 * test measures the process's resident memory to check that a large collection is not written to
 * on construction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <unistd.h>

#include "engine/engine/ParticleCollection.h"

using emberlume::ParticleCollection;

namespace {

// Every array of particle k gets values derived from `tag`, so a particle's data can be
// recognised wherever the swaps move it.
void writeParticle(ParticleCollection::WritePtr p, std::uint32_t k, double tag) {
    // The cast truncates, so a whole-number tag gives a distinct id: tag 3 yields id 30 and
    // parentId 31.
    p.id[k] = static_cast<std::uint32_t>(tag * 10);
    p.parentId[k] = static_cast<std::uint32_t>(tag * 10) + 1;
    // Scaled down so that tags up to 99 give a life below 1, which removeDead keeps.
    p.life[k] = tag * 0.01;
    p.lifespan[k] = tag + 0.5;
    p.position[k] = glm::dvec3(tag, tag + 1, tag + 2);
    p.globalPosition[k] = glm::dvec3(tag + 3, tag + 4, tag + 5);
    p.velocity[k] = glm::dvec3(tag + 6, tag + 7, tag + 8);
    p.force[k] = glm::dvec3(tag + 9, tag + 10, tag + 11);
    p.rotation[k] = glm::dvec3(tag + 12, tag + 13, tag + 14);
    p.initialRotation[k] = glm::dvec3(tag + 15, tag + 16, tag + 17);
    p.angularVelocity[k] = glm::dvec3(tag + 18, tag + 19, tag + 20);
    p.size[k] = glm::dvec3(tag + 21, tag + 22, tag + 23);
    p.initialSize[k] = tag + 24;
    p.color[k] = glm::dvec4(tag + 25, tag + 26, tag + 27, tag + 28);
    p.colorVariance[k] = glm::dvec4(tag + 29, tag + 30, tag + 31, tag + 32);
}

// Checks all fifteen arrays of particle k against writeParticle's values for `tag`.
void expectParticle(ParticleCollection::ReadPtr p, std::uint32_t k, double tag) {
    // The trace names the index and tag in each failure below, which would otherwise point only at
    // this shared helper and not at the call that failed.
    SCOPED_TRACE("particle " + std::to_string(k) + " expected tag " + std::to_string(tag));
    EXPECT_EQ(p.id[k], static_cast<std::uint32_t>(tag * 10));
    EXPECT_EQ(p.parentId[k], static_cast<std::uint32_t>(tag * 10) + 1);
    // Exact comparison of doubles works because both helpers evaluate the same expression on the
    // same tag.
    EXPECT_EQ(p.life[k], tag * 0.01);
    EXPECT_EQ(p.lifespan[k], tag + 0.5);
    EXPECT_EQ(p.position[k], glm::dvec3(tag, tag + 1, tag + 2));
    EXPECT_EQ(p.globalPosition[k], glm::dvec3(tag + 3, tag + 4, tag + 5));
    EXPECT_EQ(p.velocity[k], glm::dvec3(tag + 6, tag + 7, tag + 8));
    EXPECT_EQ(p.force[k], glm::dvec3(tag + 9, tag + 10, tag + 11));
    EXPECT_EQ(p.rotation[k], glm::dvec3(tag + 12, tag + 13, tag + 14));
    EXPECT_EQ(p.initialRotation[k], glm::dvec3(tag + 15, tag + 16, tag + 17));
    EXPECT_EQ(p.angularVelocity[k], glm::dvec3(tag + 18, tag + 19, tag + 20));
    EXPECT_EQ(p.size[k], glm::dvec3(tag + 21, tag + 22, tag + 23));
    EXPECT_EQ(p.initialSize[k], tag + 24);
    EXPECT_EQ(p.color[k], glm::dvec4(tag + 25, tag + 26, tag + 27, tag + 28));
    EXPECT_EQ(p.colorVariance[k], glm::dvec4(tag + 29, tag + 30, tag + 31, tag + 32));
}

// A collection of `count` particles tagged 1, 2, 3, ... with the given lives.
ParticleCollection tagged(std::uint32_t capacity, const std::vector<double>& lives) {
    // The capacity must be at least lives.size(): add() would admit only what fits, but the loop
    // below writes a particle for each life regardless.
    ParticleCollection particles(capacity);
    particles.add(static_cast<std::uint32_t>(lives.size()));
    auto p = particles.writePtr(0);
    for (std::uint32_t k = 0; k < lives.size(); ++k) {
        writeParticle(p, k, k + 1.0);
        // Replaces the life that writeParticle derived from the tag, so expectParticle does not
        // match these particles unless the given life happens to be tag * 0.01.
        p.life[k] = lives[k];
    }
    return particles;
}

// Copies only the live range, so comparing the result with an expected vector checks the count and
// the order at once.
std::vector<double> lives(const ParticleCollection& particles) {
    const auto p = particles.readPtr(0);
    return std::vector<double>(p.life, p.life + particles.count());
}

// --- Layout ---

// Readers rely on the array order: aggregate initialisation in that order only compiles with
// the element types of the table.
TEST(ParticleCollectionLayout, PointerRecordsListTheFifteenArraysInOrder) {
    // One variable per element type is enough, since the records only need pointers of the right
    // type and are not dereferenced here.
    std::uint32_t u = 0;
    double d = 0.0;
    glm::dvec3 v3;
    glm::dvec4 v4;
    const ParticleCollection::WritePtr w{&u, &u, &d, &d, &v3, &v3, &v3, &v3, &v3, &v3, &v3, &v3, &d, &v4, &v4};
    const ParticleCollection::ReadPtr r{&u, &u, &d, &d, &v3, &v3, &v3, &v3, &v3, &v3, &v3, &v3, &d, &v4, &v4};
    EXPECT_EQ(w.colorVariance, &v4);
    EXPECT_EQ(r.initialSize, &d);
    // Fifteen pointers and nothing else: an added member would leave the initialisers above
    // compiling, with the extra pointer null, but would fail this size check.
    static_assert(sizeof(ParticleCollection::WritePtr) == 15 * sizeof(void*));
    static_assert(sizeof(ParticleCollection::ReadPtr) == 15 * sizeof(void*));
    // Reading access must not allow writes, so the pointed-to element type has to be const, not
    // just the pointer.
    static_assert(std::is_const_v<std::remove_pointer_t<decltype(ParticleCollection::ReadPtr::position)>>);
}

// Looks at all 64 slots although count() is 0, which is allowed because pointers are bounded by
// the capacity and not by the count.
TEST(ParticleCollectionLayout, NewCollectionIsEmptyAndZeroFilled) {
    ParticleCollection particles(64);
    EXPECT_EQ(particles.count(), 0u);
    EXPECT_EQ(particles.capacity(), 64u);
    const auto p = particles.readPtr(0);
    for (std::uint32_t k = 0; k < 64; ++k) {
        SCOPED_TRACE(k);
        // ASSERT stops at the first wrong slot instead of reporting up to 64 particles with many
        // arrays each.
        ASSERT_EQ(p.id[k], 0u);
        ASSERT_EQ(p.parentId[k], 0u);
        ASSERT_EQ(p.life[k], 0.0);
        ASSERT_EQ(p.lifespan[k], 0.0);
        for (const glm::dvec3* v : {p.position, p.globalPosition, p.velocity, p.force, p.rotation, p.initialRotation,
                                    p.angularVelocity, p.size}) {
            ASSERT_EQ(v[k], glm::dvec3(0.0));
        }
        ASSERT_EQ(p.initialSize[k], 0.0);
        ASSERT_EQ(p.color[k], glm::dvec4(0.0));
        ASSERT_EQ(p.colorVariance[k], glm::dvec4(0.0));
    }
}

// --- Adding ---

TEST(ParticleCollectionAdd, AddsWhatFitsAndReportsIt) {
    struct Case {
        std::string name;
        std::uint32_t capacity;
        std::uint32_t initialCount;
        std::uint32_t n;
        std::uint32_t expectedAdded;
        std::uint32_t expectedCount;
    };
    // In 32 bits 6 + maxN wraps to 5, which would look as if it fits in 10. The last row therefore
    // expects the 4 free places to be filled.
    const std::uint32_t maxN = std::numeric_limits<std::uint32_t>::max();
    const std::vector<Case> cases = {
        {"fits", 10, 3, 4, 4, 7},
        {"fills exactly", 10, 3, 7, 7, 10},
        {"partly fits", 10, 8, 5, 2, 10},
        {"full", 10, 10, 1, 0, 10},
        {"nothing requested", 10, 4, 0, 0, 4},
        {"capacity zero", 0, 0, 5, 0, 0},
        {"huge request does not wrap", 10, 6, maxN, 4, 10},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ParticleCollection particles(row.capacity);
        // The starting count must itself fit, or the row would test a different state from the one
        // it names.
        ASSERT_EQ(particles.add(row.initialCount), row.initialCount);
        EXPECT_EQ(particles.add(row.n), row.expectedAdded);
        EXPECT_EQ(particles.count(), row.expectedCount);
        EXPECT_EQ(particles.capacity(), row.capacity);
    }
}

TEST(ParticleCollectionAdd, SecondAddAfterFillingReturnsZero) {
    ParticleCollection particles(10);
    particles.add(8);
    EXPECT_EQ(particles.add(5), 2u);
    EXPECT_EQ(particles.count(), 10u);
    EXPECT_EQ(particles.add(1), 0u);
    EXPECT_EQ(particles.count(), 10u);
}

// --- Removing ---

TEST(ParticleCollectionRemove, SwapsWithTheLastParticleInEveryArray) {
    struct Case {
        std::string name;
        std::uint32_t index;
        std::vector<double> expectedTags;  // live particles after removal
    };
    const std::vector<Case> cases = {
        {"first", 0, {5, 2, 3, 4}},
        {"middle", 2, {1, 2, 5, 4}},
        {"last only shrinks", 4, {1, 2, 3, 4}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Lives are written as k * 0.1 because the checks compute tag * 0.1: 3 * 0.1 is not the
        // same double as the literal 0.3, and the comparison is exact.
        ParticleCollection particles = tagged(8, {1 * 0.1, 2 * 0.1, 3 * 0.1, 4 * 0.1, 5 * 0.1});
        particles.remove(row.index);
        ASSERT_EQ(particles.count(), 4u);
        const auto p = particles.readPtr(0);
        for (std::uint32_t k = 0; k < 4; ++k) {
            const double tag = row.expectedTags[k];
            EXPECT_EQ(p.life[k], tag * 0.1);
            EXPECT_EQ(p.id[k], static_cast<std::uint32_t>(tag * 10));
            EXPECT_EQ(p.colorVariance[k], glm::dvec4(tag + 29, tag + 30, tag + 31, tag + 32));
            EXPECT_EQ(p.force[k], glm::dvec3(tag + 9, tag + 10, tag + 11));
        }
        // The removed particle's data now sits just past the live range.
        const double removedTag = row.index + 1.0;
        // Index 4 equals the new count but lies within the capacity of 8, so it can still be read.
        // Removing index 0 leaves tag 1 there, with id 10; removing the last particle leaves tag 5
        // in place.
        EXPECT_EQ(p.id[4], static_cast<std::uint32_t>(removedTag * 10));
        EXPECT_EQ(p.life[4], removedTag * 0.1);
        EXPECT_EQ(p.size[4], glm::dvec3(removedTag + 21, removedTag + 22, removedTag + 23));
    }
}

// Tags 10, 20, 30 become 30, 20, 10 once the first is swapped with the last. Checking index 2 as
// well shows that the arrays are swapped, not just overwritten by the last particle.
TEST(ParticleCollectionRemove, MovesAllFifteenArraysTogether) {
    ParticleCollection particles(4);
    particles.add(3);
    for (std::uint32_t k = 0; k < 3; ++k) {
        writeParticle(particles.writePtr(0), k, 10.0 * (k + 1));
    }
    particles.remove(0);
    expectParticle(particles.readPtr(0), 0, 30.0);
    expectParticle(particles.readPtr(0), 1, 20.0);
    expectParticle(particles.readPtr(0), 2, 10.0);
}

// The limit is the count, not the capacity: with two live particles in four slots, both 2 and 3
// throw, and the refused calls leave count and lives unchanged.
TEST(ParticleCollectionRemove, IndexAtOrBeyondTheCountIsRefused) {
    ParticleCollection empty(4);
    EXPECT_THROW(empty.remove(0), std::out_of_range);
    EXPECT_EQ(empty.count(), 0u);

    ParticleCollection particles = tagged(4, {0.1, 0.2});
    EXPECT_THROW(particles.remove(2), std::out_of_range);
    EXPECT_THROW(particles.remove(3), std::out_of_range);
    EXPECT_EQ(particles.count(), 2u);
    EXPECT_EQ(lives(particles), (std::vector<double>{0.1, 0.2}));
}

TEST(ParticleCollectionRemoveDead, RemovesLivesAboveOne) {
    struct Case {
        std::string name;
        std::vector<double> lives;
        std::vector<double> expectedLives;
    };
    const double nan = std::nan("");
    // In the first row 1.2 is replaced by the last life, 0.8, which survives; 0.3 stays, and 1.5
    // is by then the last and is cut off, leaving 0.8, 0.3. In the row {1.5, 0.2, 3.0}, 3.0 moves
    // into index 0 and must be tested there before going on, or it would survive.
    const std::vector<Case> cases = {
        {"swap order of the example", {1.2, 0.3, 1.5, 0.8}, {0.8, 0.3}},
        {"exactly one survives", {1.0, 0.5}, {1.0, 0.5}},
        {"just above one dies", {1.0000001, 0.5}, {0.5}},
        {"all dead", {2.0, 1.5, 1.01}, {}},
        {"none dead", {0.0, 0.25, 0.75}, {0.0, 0.25, 0.75}},
        {"last particles dead", {0.1, 0.2, 5.0, 6.0}, {0.1, 0.2}},
        {"moved-in particle is tested too", {1.5, 0.2, 3.0}, {0.2}},
        {"infinity dies", {std::numeric_limits<double>::infinity(), 0.4}, {0.4}},
        {"empty", {}, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ParticleCollection particles = tagged(8, row.lives);
        particles.removeDead();
        EXPECT_EQ(lives(particles), row.expectedLives);
    }

    // NaN never tests above 1, so it survives (compared apart: NaN != NaN).
    ParticleCollection withNaN = tagged(4, {nan, 1.5});
    withNaN.removeDead();
    ASSERT_EQ(withNaN.count(), 1u);
    EXPECT_TRUE(std::isnan(withNaN.readPtr(0).life[0]));
}

TEST(ParticleCollectionRemoveDead, SurvivorsKeepTheirWholeRecord) {
    ParticleCollection particles = tagged(8, {1.2, 0.3, 1.5, 0.8});
    particles.removeDead();
    const auto p = particles.readPtr(0);
    // Particle 4 (life 0.8) moved to index 0; particle 2 (life 0.3) stayed at index 1.
    EXPECT_EQ(p.id[0], 40u);
    // Tag 4 plus the velocity offsets 6, 7 and 8; the colour below is tag 2 plus 25 to 28.
    EXPECT_EQ(p.velocity[0], glm::dvec3(10, 11, 12));
    EXPECT_EQ(p.id[1], 20u);
    EXPECT_EQ(p.color[1], glm::dvec4(27, 28, 29, 30));
}

TEST(ParticleCollectionRemoveDead, CapacityZeroDoesNothing) {
    ParticleCollection particles(0);
    particles.removeDead();
    EXPECT_EQ(particles.count(), 0u);
    EXPECT_EQ(particles.add(1), 0u);
}

// --- Clearing ---

TEST(ParticleCollectionClear, KeepsStaleValuesForTheNextAdd) {
    // Clearing resets only the count, and add() does not initialise what it admits. Code that adds
    // particles has to write each field it relies on, or it sees the previous occupant's data,
    // here id 30 at index 2.
    ParticleCollection particles = tagged(5, {0.1, 0.2, 0.3, 0.4});
    particles.clear();
    EXPECT_EQ(particles.count(), 0u);
    EXPECT_EQ(particles.add(3), 3u);
    EXPECT_EQ(lives(particles), (std::vector<double>{0.1, 0.2, 0.3}));
    EXPECT_EQ(particles.readPtr(0).id[2], 30u);
}

// --- Pointers ---

TEST(ParticleCollectionPointers, OffsetPointersStartAtTheirParticle) {
    ParticleCollection particles(6);
    particles.add(6);
    for (std::uint32_t k = 0; k < 6; ++k) {
        writeParticle(particles.writePtr(0), k, k + 1.0);
    }
    // Index 0 of a record taken at an offset is the particle at that offset, whose tag is offset +
    // 1.
    for (std::uint32_t offset = 0; offset < 6; ++offset) {
        SCOPED_TRACE(offset);
        expectParticle(particles.readPtr(offset), 0, offset + 1.0);
    }
    // A write through an offset pointer lands on particle offset + k.
    auto chunk = particles.writePtr(4);
    // Offset 4 plus index 1 is particle 5. Particle 4 is checked afterwards to show that its
    // neighbour kept tag 5.
    writeParticle(chunk, 1, 99.0);
    expectParticle(particles.readPtr(0), 5, 99.0);
    expectParticle(particles.readPtr(0), 4, 5.0);
}

// Callers may hold a pointer record while particles come and go, because the storage has a fixed
// size and is not reallocated by these calls.
TEST(ParticleCollectionPointers, StayValidAcrossAddRemoveAndClear) {
    ParticleCollection particles(8);
    const auto before = particles.readPtr(0);
    particles.add(5);
    particles.remove(1);
    particles.removeDead();
    particles.clear();
    particles.add(8);
    const auto after = particles.readPtr(0);
    EXPECT_EQ(before.id, after.id);
    EXPECT_EQ(before.position, after.position);
    EXPECT_EQ(before.colorVariance, after.colorVariance);
}

TEST(ParticleCollectionPointers, OffsetBeyondTheCapacityIsRefused) {
    ParticleCollection particles(4);
    // An offset equal to the capacity is accepted as a one-past-the-end position, like an end
    // iterator: it may be formed but has no particle to read or write.
    EXPECT_NO_THROW(particles.readPtr(4));
    EXPECT_NO_THROW(particles.writePtr(4));
    EXPECT_THROW(particles.readPtr(5), std::out_of_range);
    EXPECT_THROW(particles.writePtr(std::numeric_limits<std::uint32_t>::max()), std::out_of_range);
}

// --- Moving ---

TEST(ParticleCollectionMove, TargetOwnsTheSameStorage) {
    ParticleCollection source = tagged(4, {0.1, 0.2, 0.3});
    // Taken before the move, since the source gives up its storage and could not provide these
    // addresses afterwards.
    const auto pointers = source.readPtr(0);

    ParticleCollection target(std::move(source));
    EXPECT_EQ(target.count(), 3u);
    EXPECT_EQ(target.capacity(), 4u);
    EXPECT_EQ(target.readPtr(0).life, pointers.life);
    EXPECT_EQ(lives(target), (std::vector<double>{0.1, 0.2, 0.3}));
    // The moved-from collection is empty and can hand out no particle.
    EXPECT_EQ(source.count(), 0u);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(source.capacity(), 0u);
    EXPECT_EQ(source.add(1), 0u);

    // Starts with a different capacity to show that assignment takes over the target's 4 along
    // with its arrays, and keeps nothing of its own 16.
    ParticleCollection assigned(16);
    assigned = std::move(target);
    EXPECT_EQ(assigned.capacity(), 4u);
    EXPECT_EQ(assigned.readPtr(0).colorVariance, pointers.colorVariance);
    EXPECT_EQ(lives(assigned), (std::vector<double>{0.1, 0.2, 0.3}));
}

// Twenty push_backs without reserve make the vector reallocate and relocate its collections. The
// recorded life addresses match afterwards only if the arrays were handed over and not copied.
TEST(ParticleCollectionMove, SurvivesGrowingAList) {
    std::vector<ParticleCollection> collections;
    std::vector<const double*> lifeArrays;
    for (std::uint32_t i = 0; i < 20; ++i) {
        collections.push_back(tagged(4, {i * 0.01}));
        lifeArrays.push_back(collections.back().readPtr(0).life);
    }
    for (std::uint32_t i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(collections[i].readPtr(0).life, lifeArrays[i]);
        EXPECT_EQ(collections[i].readPtr(0).life[0], i * 0.01);
    }
}

}

// --- Lazily zeroed storage ---

namespace {

// Resident memory of the process in bytes, from /proc/self/statm.
std::uint64_t residentBytes() {
    // The first two fields of statm are total and resident size, both in pages, hence the
    // multiplication by the page size. If the file cannot be opened, the result is 0.
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

}

TEST(ParticleCollectionStorage, ALargeCollectionCommitsMemoryOnlyAsParticlesArrive) {
    // 288 bytes per particle: a million particles are 288 MB of zeroed arrays. Writing them at
    // construction would make them resident at once (and stall the step that creates them).
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's calloc writes the zeros itself, so the memory is resident at once";
#endif
    // The 288 bytes are two 4-byte ids, three doubles (24), eight three-component vectors (192)
    // and two four-component vectors (64).
    constexpr std::uint32_t capacity = 1000000;
    const std::uint64_t before = residentBytes();
    ParticleCollection particles(capacity);
    const std::uint64_t after = residentBytes();
    // Subtracting the smaller of the two readings gives 0 if resident memory shrank meanwhile,
    // where after - before would wrap around as unsigned. The limit is half the full size, 144 MB,
    // which leaves room for unrelated allocations.
    EXPECT_LT(after - std::min(after, before), std::uint64_t{capacity} * 288 / 2);

    // Untouched storage still reads as zero.
    const ParticleCollection::ReadPtr p = particles.readPtr(0);
    // These reads come after the second measurement, so pages they bring in do not count towards
    // it.
    EXPECT_EQ(p.life[capacity - 1], 0.0);
    EXPECT_EQ(p.colorVariance[capacity / 2], glm::dvec4(0.0));
    EXPECT_EQ(p.id[12345], 0u);
}
