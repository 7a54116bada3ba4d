/*
 * Checks how the view orders particles for drawing and how instance data is filled through that
 * order. referenceOrder works out the expected order with plain insertion sorts and merges, and
 * the tests compare the view's order, its sorted copy and the instance arrays with it or with each
 * other. The number of chunks is part of the expected result, because particles with equal keys
 * are placed by chunk. reset makes a sorted copy, resetOrder makes the order alone, and fill can
 * sort through a view while it gathers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "editor/rendering/Camera.h"
#include "editor/rendering/ParticleInstanceData.h"
#include "editor/rendering/SortedParticleCollectionView.h"
#include "editor/sorting/InsertionSort.h"
#include "engine/engine/MultiThreadedEffectEngine.h"
#include "engine/engine/ParticleCollection.h"
#include "engine/engine/ThreadPool.h"

using emberlume::ParticleCollection;
using emberlume::ParticleSortCriterion;
using lumeditor::rendering::Camera;
using lumeditor::rendering::SortedParticleCollectionView;

namespace {

// Small enough that a few hundred particles already split into several chunks: 128 particles allow
// two, 127 only one.
constexpr std::uint32_t minimumChunk = 64;

// Particles with many equal keys: ids from a small range and positions on a coarse grid, so
// that the tie rule decides much of the order.
ParticleCollection particles(std::uint32_t count, std::uint32_t seed) {
    // For 1000 particles the ids run from 0 to 334, about three particles for each id, and the
    // grid has 7 * 7 * 7 = 343 points. life, velocity and force differ for all particles, so
    // copying from the wrong one shows even where the keys are equal.
    ParticleCollection collection(count);
    collection.add(count);
    auto p = collection.writePtr(0);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> cell(-3, 3);
    std::uniform_int_distribution<std::uint32_t> id(0, count / 3 + 1);
    for (std::uint32_t i = 0; i < count; ++i) {
        p.id[i] = id(random);
        // This array, lifespan, position and colorVariance hold no zeros, so a test can tell
        // arrays left as made from arrays that were copied.
        p.parentId[i] = 1000 + i;
        p.life[i] = 0.001 * i;
        p.lifespan[i] = 2.0;
        p.position[i] = glm::dvec3(7.0);
        // C++ leaves open which of the three draws comes first. That does no harm, as the expected
        // orders are worked out from these same particles.
        p.globalPosition[i] = glm::dvec3(cell(random), cell(random), cell(random));
        p.velocity[i] = glm::dvec3(i, -1.0 * i, 0.5);
        p.force[i] = glm::dvec3(0.25 * i);
        p.rotation[i] = glm::dvec3(0, 0, i % 360);
        p.size[i] = glm::dvec3(0.01 * (i % 7 + 1));
        p.color[i] = glm::dvec4(i % 2, 0.5, 1.0, 0.001 * i);
        p.colorVariance[i] = glm::dvec4(9.0);
    }
    return collection;
}

// The drawing order written out step by step: chunks of n / k indices (the last n mod k one
// larger), an insertion sort with the criterion's comparator in each, then merges from left to
// right that take a prefix element only when it compares strictly before.
std::vector<std::uint32_t> referenceOrder(const ParticleCollection::ReadPtr& p, std::uint32_t n,
                                          ParticleSortCriterion criterion, const glm::dvec3& camera,
                                          std::uint32_t chunks) {
    // A distance that is not a number counts as infinitely far.
    auto squaredDistance = [&](std::uint32_t i) {
        const glm::dvec3 d = p.globalPosition[i] - camera;
        const double squared = glm::dot(d, d);
        // Comparisons with a value that is not a number are all false, so it would tie with near
        // and far particles alike, and the sorts would have no consistent order to follow. Squares
        // are compared without taking the root, which would not change which is larger.
        return std::isnan(squared) ? std::numeric_limits<double>::infinity() : squared;
    };
    auto before = [&](std::uint32_t a, std::uint32_t b) {
        // Under age the smaller id draws first, otherwise the larger distance. Both comparisons
        // are strict, so equal keys give false either way round, and the merges below rely on
        // that.
        if (criterion == ParticleSortCriterion::age) {
            return p.id[a] < p.id[b];
        }
        return squaredDistance(a) > squaredDistance(b);
    };
    std::vector<std::uint32_t> order(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        order[i] = i;
    }
    // With zero chunks ends would stay empty and nothing would be sorted, so at least one is used.
    // For n = 1001 and k = 4 the chunks end at 250, 500, 750 and 1001.
    const std::uint32_t k = std::max(chunks, 1u);
    std::vector<std::uint32_t> ends;
    for (std::uint32_t c = 0; c < k; ++c) {
        const auto range = emberlume::MultiThreadedEffectEngine::chunk(n, k, c);
        // This sort can move an element behind its equals when it first swaps the minimum to the
        // front. A std::stable_sort in its place would give a different order for ties.
        lumeditor::sorting::insertionSort(order.begin() + range.offset, order.begin() + range.offset + range.size,
                                          before);
        ends.push_back(range.offset + range.size);
    }
    for (std::uint32_t c = 1; c < k; ++c) {
        std::vector<std::uint32_t> merged;
        std::uint32_t a = 0;
        std::uint32_t b = ends[c - 1];
        while (a < ends[c - 1] && b < ends[c]) {
            // On a tie before is false and the element of the later chunk is taken. Four equal
            // keys in the chunks 0, 1 and 2, 3 come out as 2, 3, 0, 1. Over several merges, equal
            // keys end up with the last chunk's elements first.
            merged.push_back(before(order[a], order[b]) ? order[a++] : order[b++]);
        }
        // One of the two ranges is used up by now, so one of these inserts adds nothing and the
        // other adds a rest that is already in order.
        merged.insert(merged.end(), order.begin() + a, order.begin() + ends[c - 1]);
        merged.insert(merged.end(), order.begin() + b, order.begin() + ends[c]);
        // The merged part becomes the prefix for the next chunk; the indices from ends[c] on have
        // not moved.
        std::copy(merged.begin(), merged.end(), order.begin());
    }
    return order;
}

// The direction of view has no part in the reference order, which takes only the position.
Camera cameraAt(const glm::dvec3& position) {
    Camera camera;
    camera.lookAt(position, glm::dvec3(0.0), glm::dvec3(0, 1, 0));
    return camera;
}

}

TEST(SortedParticleCollectionView, OrderEqualsTheChunkedInsertionSortWithAndWithoutPool) {
    auto pool = std::make_shared<emberlume::ThreadPool>(4);
    const Camera camera = cameraAt(glm::dvec3(0.5, 1.25, 9.0));
    struct Row {
        std::string name;
        std::uint32_t count;
        bool withPool;
        std::uint32_t expectedChunks;
    };
    // The chunk count is the particle count divided by 64 and rounded down, but at least one and
    // at most the pool's four workers: 1000 / 64 gives 15 and is cut to 4. The two rows of 3001
    // hold the same particles but differ in chunks, so their ties can fall differently and each
    // needs its own reference.
    const std::vector<Row> rows{
        {"two particles", 2, true, 1},
        {"below the chunk threshold", 100, true, 1},
        {"two chunks' worth", 128, true, 2},
        {"four even chunks", 1000, true, 4},
        {"last chunk one larger", 1001, true, 4},
        {"above the copy's first capacity", 3001, true, 4},
        {"no pool", 3001, false, 1},
    };
    for (const auto criterion : {ParticleSortCriterion::age, ParticleSortCriterion::distance}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name + (criterion == ParticleSortCriterion::age ? " by age" : " by distance"));
            const ParticleCollection source = particles(row.count, row.count);
            const auto input = source.readPtr(0);
            // A new view for each row, so that the capacity checked below depends on this row
            // alone.
            SortedParticleCollectionView view(row.withPool ? pool : nullptr, minimumChunk);
            view.reset(input, row.count, criterion, camera);
            ASSERT_TRUE(view.sorted());
            EXPECT_EQ(view.chunkCount(), row.expectedChunks);
            // The position is read back from the camera and not written out again, so both sides
            // measure from exactly the same point.
            const auto expected = referenceOrder(input, row.count, criterion, camera.position(), row.expectedChunks);
            const auto sorted = view.readPtr();
            for (std::uint32_t j = 0; j < row.count; ++j) {
                const std::uint32_t i = expected[j];
                // Checked before the copied arrays, so that a wrong order is reported as such and
                // not as a wrong id or life.
                ASSERT_EQ(view.order()[j].index, i) << "position " << j;
                ASSERT_EQ(sorted.id[j], input.id[i]);
                ASSERT_EQ(sorted.life[j], input.life[i]);
                ASSERT_EQ(sorted.globalPosition[j], input.globalPosition[i]);
                ASSERT_EQ(sorted.velocity[j], input.velocity[i]);
                ASSERT_EQ(sorted.force[j], input.force[i]);
                ASSERT_EQ(sorted.rotation[j], input.rotation[i]);
                ASSERT_EQ(sorted.size[j], input.size[i]);
                ASSERT_EQ(sorted.color[j], input.color[i]);
                // Only the eight arrays are copied: the others of the copy stay as made.
                ASSERT_EQ(sorted.parentId[j], 0u);
                ASSERT_EQ(sorted.lifespan[j], 0.0);
                ASSERT_EQ(sorted.position[j], glm::dvec3(0.0));
                ASSERT_EQ(sorted.colorVariance[j], glm::dvec4(0.0));
            }
            // Small counts share the initial capacity; above it the copy is made just as large as
            // the count.
            EXPECT_EQ(view.copyCapacity(), std::max(row.count, SortedParticleCollectionView::initialCapacity));
        }
    }
}

namespace {

// The first position at which two arrays differ bit for bit (so that positions that are not a
// number equal themselves), or their common size.
template <typename T>
std::size_t firstDifference(const std::vector<T>& actual, const std::vector<T>& expected) {
    // For {1, 2, 3} and {1, 5, 3} the result is 1. When one array begins with the whole of the
    // other, it is the shorter length. Comparing bytes also tells 0.0 from -0.0, and a failure
    // prints one position instead of two long arrays.
    std::size_t j = 0;
    while (j < actual.size() && j < expected.size() && std::memcmp(&actual[j], &expected[j], sizeof(T)) == 0) {
        ++j;
    }
    return j;
}

std::vector<std::uint32_t> indicesOf(const SortedParticleCollectionView& view) {
    std::vector<std::uint32_t> indices;
    for (const auto& entry : view.order()) {
        indices.push_back(entry.index);
    }
    return indices;
}

// The instance data of the particles in the given order, each converted to single precision.
void expectInstancesInOrder(const lumeditor::rendering::ParticleInstanceData& instances,
                            const ParticleCollection::ReadPtr& p, const std::vector<std::uint32_t>& order) {
    lumeditor::rendering::ParticleInstanceData expected;
    // The appends below rely on the arrays being empty after this fill of no particles, so that
    // place j of each array belongs to order[j].
    expected.fill(p, {}, 0, nullptr, minimumChunk);
    for (const std::uint32_t i : order) {
        expected.positions.emplace_back(p.globalPosition[i]);
        expected.sizes.emplace_back(p.size[i]);
        expected.rotations.emplace_back(p.rotation[i]);
        expected.colors.emplace_back(p.color[i]);
        expected.velocities.emplace_back(p.velocity[i]);
        expected.life.push_back(static_cast<float>(p.life[i]));
        expected.ids.push_back(p.id[i]);
    }
    // The size is compared on its own because firstDifference also gives order.size() for an array
    // that is longer than expected.
    EXPECT_EQ(instances.count(), order.size());
    EXPECT_EQ(firstDifference(instances.positions, expected.positions), order.size());
    EXPECT_EQ(firstDifference(instances.sizes, expected.sizes), order.size());
    EXPECT_EQ(firstDifference(instances.rotations, expected.rotations), order.size());
    EXPECT_EQ(firstDifference(instances.colors, expected.colors), order.size());
    EXPECT_EQ(firstDifference(instances.velocities, expected.velocities), order.size());
    EXPECT_EQ(firstDifference(instances.life, expected.life), order.size());
    EXPECT_EQ(firstDifference(instances.ids, expected.ids), order.size());
}

}

// The order alone, and the instance data filled through the view (which carries the particles
// through its sort), against the insertion sorts and merges written out.
TEST(SortedParticleCollectionView, OrderAndInstancesEqualTheChunkedInsertionSortForDifficultKeys) {
    const Camera camera = cameraAt(glm::dvec3(0.0, 0.0, 10.0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    using Layout = std::function<void(ParticleCollection::WritePtr&, std::uint32_t, std::mt19937&)>;
    // workers and chunks are kept apart because a small count gives fewer chunks than workers: 100
    // particles on four workers make one chunk. layout is called for one particle at a time and
    // overwrites the values its row is about.
    struct Row {
        std::string name;
        std::uint32_t count;
        std::size_t workers;
        std::uint32_t chunks;
        ParticleSortCriterion criterion;
        Layout layout;
    };
    // Sets both the position and the id, so that one layout serves the rows by distance and the
    // rows by age.
    const Layout randomSpread = [](ParticleCollection::WritePtr& p, std::uint32_t i, std::mt19937& random) {
        std::uniform_real_distribution<double> coordinate(-5.0, 5.0);
        p.globalPosition[i] = glm::dvec3(coordinate(random), coordinate(random), coordinate(random));
        p.id[i] = static_cast<std::uint32_t>(random());
    };
    // Counts that the chunks do not divide make the last chunks larger: 4003 particles in four
    // chunks give 1000, 1001, 1001 and 1001. Such uneven ends show up a chunk border that is off
    // by one.
    const std::vector<Row> rows{
        {"two particles", 2, 4, 1, ParticleSortCriterion::distance, randomSpread},
        {"one chunk below the threshold", 100, 4, 1, ParticleSortCriterion::distance, randomSpread},
        {"one worker", 3001, 1, 1, ParticleSortCriterion::distance, randomSpread},
        {"two chunks", 2000, 2, 2, ParticleSortCriterion::distance, randomSpread},
        {"three chunks", 3001, 3, 3, ParticleSortCriterion::distance, randomSpread},
        {"four chunks by age", 4003, 4, 4, ParticleSortCriterion::age, randomSpread},
        {"five chunks", 4999, 5, 5, ParticleSortCriterion::distance, randomSpread},
        {"seven chunks by age", 7007, 7, 7, ParticleSortCriterion::age, randomSpread},
        {"six chunks of many equal keys", 6000, 6, 6, ParticleSortCriterion::distance,
         [](ParticleCollection::WritePtr& p, std::uint32_t i, std::mt19937& random) {
             // From the camera at z = 10 the squared distances are 64, 65, 81, 82, 100 and 101.
             // With six values for 6000 particles, the tie rule decides where a particle lands
             // among about a thousand equals.
             p.globalPosition[i] = glm::dvec3(random() % 2, 0.0, random() % 3);
         }},
        {"positions all equal", 3000, 4, 4, ParticleSortCriterion::distance,
         [](ParticleCollection::WritePtr& p, std::uint32_t i, std::mt19937&) { p.globalPosition[i] = glm::dvec3(1.5); }},
        {"ids all equal", 3000, 5, 5, ParticleSortCriterion::age,
         [](ParticleCollection::WritePtr& p, std::uint32_t i, std::mt19937&) { p.id[i] = 77; }},
        {"ids over the whole range", 3000, 3, 3, ParticleSortCriterion::age,
         [](ParticleCollection::WritePtr& p, std::uint32_t i, std::mt19937& random) {
             // About a quarter of the ids are 0xfffffffd to 0xffffffff, the top of the range,
             // where a signed comparison or a key that wraps would misplace them.
             p.id[i] = random() % 4 == 0 ? 0xffffffffu - i % 3 : static_cast<std::uint32_t>(random());
         }},
        // One particle far away stretches the range of distances, so that all the others fall
        // on a few 32-bit keys and settle by their exact distances (nearly in drawing order, so
        // that the insertion sorts of the reference stay fast).
        {"one far outlier", 20000, 4, 4, ParticleSortCriterion::distance,
         [](ParticleCollection::WritePtr& p, std::uint32_t i, std::mt19937& random) {
             // z grows with i towards the camera, so the index order is already nearly farthest
             // first. The swing shifts about one particle in eight by at most 49 steps of 1e-9,
             // which is 49 places.
             const double swing = random() % 8 == 0 ? 1e-9 * (random() % 50) : 0.0;
             p.globalPosition[i] = i == 1234 ? glm::dvec3(0.0, 0.0, 1e30) : glm::dvec3(0.0, 0.0, 1e-9 * i + swing);
         }},
        // Not a number and infinity both count as farthest, and tie; distances beyond single
        // precision stay apart.
        {"positions not a number, infinite or huge", 3000, 7, 7, ParticleSortCriterion::distance,
         [nan, infinity](ParticleCollection::WritePtr& p, std::uint32_t i, std::mt19937& random) {
             // 1e20 and 2e20 square to 1e40 and 4e40, too large for a float but distinct as
             // doubles. 1e200 squares beyond a double as well, so it ties with infinity and with
             // the values that are not a number.
             const double special[] = {nan, infinity, -infinity, 1e200, 1e20, 2e20, 0.0};
             const double x = random() % 3 == 0 ? special[random() % 7] : static_cast<double>(random() % 50);
             p.globalPosition[i] = glm::dvec3(x, 0.0, 1.0 * (random() % 4));
         }},
        // Distances that single precision cannot tell apart: the exact distance orders them.
        {"distances equal in single precision", 5000, 6, 6, ParticleSortCriterion::distance,
         [](ParticleCollection::WritePtr& p, std::uint32_t i, std::mt19937& random) {
             // The squared distance is 100 less about 2e-8 for each step, so the 1000 steps span
             // about 2e-5. Floats near 100 lie about 7.6e-6 apart, which leaves a few float values
             // for up to 1000 different distances.
             p.globalPosition[i] = glm::dvec3(0.0, 0.0, 1e-9 * (random() % 1000));
         }},
        // Nearly in drawing order already, so the insertion sort of the reference stays fast.
        {"large count", 300007, 7, 7, ParticleSortCriterion::distance,
         [](ParticleCollection::WritePtr& p, std::uint32_t i, std::mt19937& random) {
             // z runs from -1000 to about -700, towards the camera, so farthest first is close to
             // index order. The swing is at most 2.0, which equals 2000 index steps.
             const double swing = random() % 16 == 0 ? 0.5 * (random() % 5) : 0.0;
             p.globalPosition[i] = glm::dvec3(0.0, 0.0, -1000.0 + 0.001 * i + swing);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The number of workers limits the number of chunks, so each row needs a pool of its own
        // size.
        auto pool = std::make_shared<emberlume::ThreadPool>(row.workers);
        ParticleCollection source(row.count);
        source.add(row.count);
        auto p = source.writePtr(0);
        std::mt19937 random(row.count);
        for (std::uint32_t i = 0; i < row.count; ++i) {
            // Every particle gets plain values first and layout runs last, so a layout has to
            // write only its own keys. In the rows with special ids the positions therefore all
            // stay at the origin.
            p.id[i] = i;
            p.globalPosition[i] = glm::dvec3(0.0);
            p.life[i] = 0.25 * i;
            p.size[i] = glm::dvec3(1.0 + i, 2.0, 3.0);
            p.rotation[i] = glm::dvec3(0.0, 0.0, 1e-3 * i);
            p.color[i] = glm::dvec4(0.5, 1.0 / (i + 1), 0.25, 1.0);
            // 1e40 is beyond the range of a float, so the velocities also cover a value that does
            // not fit single precision.
            p.velocity[i] = glm::dvec3(-1.0 * i, 0.125, 1e40);
            row.layout(p, i, random);
        }
        const auto input = source.readPtr(0);
        const auto expected = referenceOrder(input, row.count, row.criterion, camera.position(), row.chunks);
        SortedParticleCollectionView view(pool, minimumChunk);
        view.resetOrder(input, row.count, row.criterion, camera);
        // The reference was built for row.chunks. With another count the ties would fall
        // differently and the comparisons below would say little, so the test ends here in that
        // case.
        ASSERT_EQ(view.chunkCount(), row.chunks);
        EXPECT_EQ(firstDifference(indicesOf(view), expected), expected.size());
        // A second view, so that fill has to make the order itself and cannot use the one made
        // above.
        SortedParticleCollectionView carrying(pool, minimumChunk);
        lumeditor::rendering::ParticleInstanceData instances;
        instances.fill(input, row.count, carrying, row.criterion, camera, pool.get(), minimumChunk);
        // The view's order can still be read after the fill and must be the one the instances were
        // written in.
        EXPECT_EQ(firstDifference(indicesOf(carrying), expected), expected.size());
        expectInstancesInOrder(instances, input, expected);
    }
}

TEST(SortedParticleCollectionView, SmallKnownOrders) {
    struct Row {
        std::string name;
        std::vector<std::uint32_t> ids;
        std::vector<glm::dvec3> positions;
        ParticleSortCriterion criterion;
        std::vector<std::uint32_t> expectedIds;
    };
    // Seen from z = 10 the second row has squared distances 25, 900 and 109, which puts the ids in
    // the order 2, 3, 1. In the last row id 2 counts as infinitely far and comes before 900 and
    // 25. By age the smallest id counts as the oldest.
    const std::vector<Row> rows{
        {"oldest first", {5, 3, 9}, {glm::dvec3(0), glm::dvec3(0), glm::dvec3(0)}, ParticleSortCriterion::age,
         {3, 5, 9}},
        {"farthest first",
         {1, 2, 3},
         {glm::dvec3(0, 0, 5), glm::dvec3(0, 0, -20), glm::dvec3(3, 0, 0)},
         ParticleSortCriterion::distance,
         {2, 3, 1}},
        // A position that is not a number counts as farthest instead of breaking the order.
        {"not a number first",
         {1, 2, 3},
         {glm::dvec3(0, 0, 5), glm::dvec3(std::nan(""), 0, 0), glm::dvec3(0, 0, -20)},
         ParticleSortCriterion::distance,
         {2, 3, 1}},
    };
    const Camera camera = cameraAt(glm::dvec3(0, 0, 10));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ParticleCollection source(3);
        source.add(3);
        for (std::uint32_t i = 0; i < 3; ++i) {
            source.writePtr(0).id[i] = row.ids[i];
            source.writePtr(0).globalPosition[i] = row.positions[i];
        }
        // Without a pool there is a single chunk, and no two keys in a row are equal, so the
        // expected ids do not depend on the tie rule.
        SortedParticleCollectionView view(nullptr, minimumChunk);
        view.reset(source.readPtr(0), 3, row.criterion, camera);
        const auto sorted = view.readPtr();
        EXPECT_EQ(std::vector<std::uint32_t>(sorted.id, sorted.id + 3), row.expectedIds);
    }
}

TEST(SortedParticleCollectionView, UnsortedCasesPresentTheGivenParticles) {
    auto pool = std::make_shared<emberlume::ThreadPool>(2);
    const ParticleCollection source = particles(2000, 3);
    struct Row {
        std::string name;
        std::uint32_t count;
        ParticleSortCriterion criterion;
    };
    // One particle or none leaves nothing to order. A value that names no criterion must act like
    // none, not fall through to one of the two sorts.
    const std::vector<Row> rows{
        {"criterion none", 2000, ParticleSortCriterion::none},
        {"one particle by age", 1, ParticleSortCriterion::age},
        {"no particles by distance", 0, ParticleSortCriterion::distance},
        {"a criterion naming no order", 2000, static_cast<ParticleSortCriterion>(7)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SortedParticleCollectionView view(pool, minimumChunk);
        // A sort first, so that the unsorted reset must drop it.
        view.reset(source.readPtr(0), 2000, ParticleSortCriterion::age, Camera());
        view.reset(source.readPtr(1), row.count, row.criterion, Camera());
        EXPECT_FALSE(view.sorted());
        EXPECT_TRUE(view.order().empty());
        const auto given = source.readPtr(1);
        const auto shown = view.readPtr();
        // These compare pointers and not values: the view has to hand out the given arrays
        // themselves, with no copy made for this reset and none left from the sort before.
        EXPECT_EQ(shown.id, given.id);
        EXPECT_EQ(shown.globalPosition, given.globalPosition);
        EXPECT_EQ(shown.color, given.color);
        EXPECT_EQ(shown.colorVariance, given.colorVariance);
    }
}

TEST(SortedParticleCollectionView, ChunkCounts) {
    struct Row {
        std::uint32_t particles;
        std::uint32_t minimumChunkSize;
        std::size_t workers;
        std::uint32_t expected;
    };
    // The expected count is the particles divided by the minimum size, cut to the number of
    // workers: 1001 / 64 gives 15 and becomes 8. A minimum of 0 must not lead to a division by
    // zero and acts like 1, so 10 particles on four workers give 4 and 3 on eight give 3. No
    // particles give no chunks.
    const std::vector<Row> rows{
        {100, 64, 4, 1}, {127, 64, 4, 1}, {128, 64, 4, 2}, {1000, 64, 4, 4},
        {1001, 64, 8, 8}, {10, 0, 4, 4}, {3, 0, 8, 3}, {0, 64, 4, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.particles) + " particles");
        EXPECT_EQ(SortedParticleCollectionView::chunkCount(row.particles, row.minimumChunkSize, row.workers),
                  row.expected);
    }
}

namespace {

void expectSameInstances(const lumeditor::rendering::ParticleInstanceData& actual,
                         const lumeditor::rendering::ParticleInstanceData& expected) {
    // These use == and not bytes as firstDifference does, so a value that is not a number would
    // differ from itself; the particles compared here contain none. Separate checks let a failure
    // name the array.
    EXPECT_EQ(actual.count(), expected.count());
    EXPECT_EQ(actual.positions, expected.positions);
    EXPECT_EQ(actual.sizes, expected.sizes);
    EXPECT_EQ(actual.rotations, expected.rotations);
    EXPECT_EQ(actual.colors, expected.colors);
    EXPECT_EQ(actual.velocities, expected.velocities);
    EXPECT_EQ(actual.life, expected.life);
    EXPECT_EQ(actual.ids, expected.ids);
}

}

TEST(SortedParticleCollectionView, InstanceDataGatheredThroughTheOrderEqualsTheSortedCopy) {
    auto pool = std::make_shared<emberlume::ThreadPool>(3);
    const Camera camera = cameraAt(glm::dvec3(-1.0, 2.0, 6.0));
    struct Row {
        std::string name;
        std::uint32_t count;
        ParticleSortCriterion criterion;
        bool withPool;
    };
    // In the unsorted row and the row of one particle the order stays empty, and fill then takes
    // the particles as they stand. The expected arrays are still the same for all ways of filling.
    const std::vector<Row> rows{
        {"two by distance", 2, ParticleSortCriterion::distance, true},
        {"one chunk by distance", 100, ParticleSortCriterion::distance, true},
        {"chunks by distance", 2000, ParticleSortCriterion::distance, true},
        {"chunks by age", 2001, ParticleSortCriterion::age, true},
        {"no pool", 2000, ParticleSortCriterion::distance, false},
        // Several store batches per part, the last one partial.
        {"long key passes by distance", 30011, ParticleSortCriterion::distance, true},
        {"long key pass without pool", 5001, ParticleSortCriterion::age, false},
        {"unsorted", 2000, ParticleSortCriterion::none, true},
        {"one particle", 1, ParticleSortCriterion::age, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto threads = row.withPool ? pool : nullptr;
        const ParticleCollection source = particles(row.count, 11);
        // The first of three ways to the same arrays: sort a full copy, then read it from front to
        // back. The other two make no sorted copy and are measured against this one.
        SortedParticleCollectionView copied(threads, minimumChunk);
        copied.reset(source.readPtr(0), row.count, row.criterion, camera);
        lumeditor::rendering::ParticleInstanceData fromCopy;
        fromCopy.fill(copied.readPtr(), row.count, threads.get(), minimumChunk);

        // Through an order given explicitly.
        SortedParticleCollectionView ordered(threads, minimumChunk);
        ordered.resetOrder(source.readPtr(0), row.count, row.criterion, camera);
        // After resetOrder the view still presents the given particles unsorted, so the drawing
        // order comes only from reading the source through order().
        EXPECT_FALSE(ordered.sorted());
        EXPECT_EQ(ordered.readPtr().id, source.readPtr(0).id);
        lumeditor::rendering::ParticleInstanceData gathered;
        gathered.fill(source.readPtr(0), ordered.order(), row.count, threads.get(), minimumChunk);
        expectSameInstances(gathered, fromCopy);

        // Carried through the view's sort, twice: the second frame reuses the storage of the first.
        SortedParticleCollectionView alongside(threads, minimumChunk);
        lumeditor::rendering::ParticleInstanceData filled;
        std::vector<const void*> storage;
        for (int frame = 0; frame < 2; ++frame) {
            filled.fill(source.readPtr(0), row.count, alongside, row.criterion, camera, threads.get(), minimumChunk);
            expectSameInstances(filled, fromCopy);
            // Both sizes are 0 for the rows that do not sort and the row's count for the others.
            EXPECT_EQ(alongside.order().size(), ordered.order().size());
            const std::vector<const void*> used{filled.positions.data(), filled.ids.data(), alongside.order().data()};
            // The first frame has nothing to compare with, so it only leaves its addresses for the
            // second. Both frames have the same count, so no array has a reason to grow and move.
            if (frame == 1) {
                EXPECT_EQ(used, storage);
            }
            storage = used;
        }

        // Single precision of the engine's values, in drawing order.
        const auto sorted = copied.readPtr();
        // Every row has at least one particle, so count - 1 is a valid position. The checks so far
        // compare one fill with another; these convert the engine's values directly and would
        // catch a mistake that all the fills share.
        EXPECT_EQ(filled.positions[row.count - 1], glm::vec3(sorted.globalPosition[row.count - 1]));
        EXPECT_EQ(filled.ids[0], sorted.id[0]);
        EXPECT_EQ(filled.colors[0], glm::vec4(sorted.color[0]));
    }
    lumeditor::rendering::ParticleInstanceData data;
    const ParticleCollection source = particles(4, 1);
    // An empty order stands for the particles as given, but 3 entries for 4 particles are neither
    // empty nor complete. fill has to refuse them, since the fourth particle has no entry to read.
    const std::vector<SortedParticleCollectionView::SortEntry> shortOrder(3);
    EXPECT_THROW(data.fill(source.readPtr(0), shortOrder, 4, nullptr, minimumChunk), std::invalid_argument);
}
