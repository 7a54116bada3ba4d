/*
 * Checks that CurveReader reads the same cache entry as the curve it is made from. A linear curve
 * is sampled into caches of several sizes, and reader and curve are compared at edge positions and
 * along a fine grid. The remaining tests check the clamping by itself, an empty table and a plain
 * vector used in place of a curve's cache.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <vector>

#include "engine/common/Curve.h"
#include "engine/engine/CurveReader.h"

using namespace emberlume;

namespace {

// A curve whose cache entries all differ, so that reading the wrong entry shows.
Curve<double> rampCurve(std::size_t cacheSize) {
    Curve<double> curve;
    // The adaptive cache is switched off before resizing so that the curve keeps the requested
    // number of entries, which the test asserts before it compares anything.
    curve.adaptiveCache(false);
    curve.addPoint(0.0, 0.0);
    curve.addPoint(1.0, 1.0);
    curve.resizeCache(cacheSize);
    return curve;
}

// Positions at both ends, just inside them, outside the range and not finite. Those outside must
// be clamped before they become an index.
const std::vector<double> positions = {0.0,
                                       1e-300,
                                       0.3,
                                       0.5,
                                       0.999999,
                                       1.0,
                                       1.5,
                                       -0.25,
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::quiet_NaN()};

}

TEST(CurveReader, ReadsTheEntryTheCurveReadsAtEveryPosition) {
    struct Row {
        const char* name;
        std::size_t cacheSize;
    };
    const Row rows[] = {{"one entry", 1}, {"two entries", 2}, {"default size", 256}, {"odd size", 1001}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Curve<double> curve = rampCurve(row.cacheSize);
        ASSERT_EQ(curve.cache().size(), row.cacheSize);
        const CurveReader<double> reader(curve);
        for (const double position : positions) {
            SCOPED_TRACE(position);
            EXPECT_EQ(reader.at(position), curve.at(position));
            // Clamping first and then reading with atClamped must give the same as at, so a caller
            // can clamp a position once and reuse it.
            EXPECT_EQ(reader.atClamped(CurveReader<double>::clampPosition(position)), curve.at(position));
        }
        // With 1001 entries these positions fall on or right beside the boundary between two
        // entries, where a different rounding in the reader would pick the neighbour.
        for (std::size_t k = 0; k <= 1000; ++k) {
            const double position = static_cast<double>(k) / 1000.0;
            ASSERT_EQ(reader.at(position), curve.at(position)) << "at " << position;
        }
    }
}

TEST(CurveReader, ClampsNaNAndOutOfRangePositionsLikeTheCurve) {
    // NaN must become a number here, because converting it to an integer index would be undefined
    // behaviour.
    EXPECT_EQ(CurveReader<double>::clampPosition(std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_EQ(CurveReader<double>::clampPosition(-3.0), 0.0);
    EXPECT_EQ(CurveReader<double>::clampPosition(7.0), 1.0);
    EXPECT_EQ(CurveReader<double>::clampPosition(0.25), 0.25);
}

TEST(CurveReader, EmptyCacheReadsAsZero) {
    // There is no last entry to clamp to, so even position 1.0 has to give 0 without touching the
    // table.
    const std::vector<double> empty;
    const CurveReader<double> reader(empty);
    EXPECT_EQ(reader.at(0.5), 0.0);
    EXPECT_EQ(reader.at(1.0), 0.0);
}

TEST(CurveReader, ReadsATableLaidOutLikeACache) {
    const std::vector<double> table = {10.0, 20.0, 30.0, 40.0, 50.0};
    const CurveReader<double> reader(table);
    // trunc(clamp(x) * 4): 0.3 * 4 = 1.2 reads entry 1, 0.75 * 4 = 3 reads entry 3.
    EXPECT_EQ(reader.at(0.3), 20.0);
    EXPECT_EQ(reader.at(0.75), 40.0);
    // 2.0 is clamped to 1, and 1 * 4 = 4 is the last entry. Only a position of 1 or more reaches
    // it, as the index is truncated and not rounded.
    EXPECT_EQ(reader.at(2.0), 50.0);
    EXPECT_EQ(reader.at(-1.0), 10.0);
}
