/*
 * Checks a uniform grid that indexes 2D line segments by the cells they cross and answers queries
 * with the indices of nearby candidates. The tests build a grid from a segment list, then look at
 * its bounds, sizes and cell contents directly, or compare query results with slower references.
 * There are two such references: an exact segment-against-box test, which tells which segments
 * have to be present, and a union over a block of cells, which tells exactly what a cell search
 * should return. Random inputs come from fixed seeds, and the seed or query number goes into the
 * failure message. An index in a result is a position in the vector passed to build, so that
 * vector has to stay in step with the grid while results are checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/engine/LineQueryGrid.h"

using emberlume::LineQueryGrid;
using Segment = LineQueryGrid::Segment;
using ResultSet = LineQueryGrid::ResultSet;

namespace {

// The largest finite single-precision value, written as a double. Neighbouring doubles at this
// size are about 2^75 apart, so adding or subtracting a margin of 0.25 leaves it unchanged.
constexpr double floatMax = 3.4028234663852886e38;

// Closed segment against closed axis-aligned box (Liang-Barsky clipping).
bool segmentTouchesBox(const Segment& segment, const glm::dvec2& boxMin, const glm::dvec2& boxMax) {
    // The segment is a + t * d with t from 0 to 1. Each axis narrows [t0, t1] to the part inside
    // the box. For (0, 0) to (1, 0) and a box from (0.25, -1) to (0.5, 1), x leaves [0.25, 0.5], y
    // does not move and lies within the box, so the answer is true.
    const glm::dvec2 a = segment.first;
    const glm::dvec2 d = segment.second - segment.first;
    double t0 = 0.0;
    double t1 = 1.0;
    for (int axis = 0; axis < 2; ++axis) {
        // A segment that does not move along this axis is either within the slab for its whole
        // length or outside it, and dividing by d would be a division by zero. A zero-length
        // segment takes this path on both axes, which turns the test into a point-in-box check.
        if (d[axis] == 0.0) {
            if (a[axis] < boxMin[axis] || a[axis] > boxMax[axis]) {
                return false;
            }
            continue;
        }
        double tNear = (boxMin[axis] - a[axis]) / d[axis];
        double tFar = (boxMax[axis] - a[axis]) / d[axis];
        // A segment running towards smaller coordinates meets the upper side first. From x = 10 to
        // 0 with a box from 2 to 4, the quotients are 0.8 and 0.6 and have to be swapped.
        if (tNear > tFar) {
            std::swap(tNear, tFar);
        }
        t0 = std::max(t0, tNear);
        t1 = std::min(t1, tFar);
        // The comparison is strict so that an interval shrunk to a single value still counts. A
        // segment touching only a corner or an edge is therefore reported as touching.
        if (t0 > t1) {
            return false;
        }
    }
    return true;
}

std::vector<std::uint32_t> sorted(const ResultSet& set) {
    // Copying into a sorted vector makes comparisons independent of the set's iteration order and
    // gives readable output when two results differ.
    std::vector<std::uint32_t> values(set.begin(), set.end());
    std::sort(values.begin(), values.end());
    return values;
}

// The cells of the grid, the union over a block of cells, as the plain definition has it.
ResultSet unionOfCells(const LineQueryGrid& grid, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    ResultSet result;
    // Both ends of the block are inclusive, so x0 == x1 and y0 == y1 means one cell.
    for (std::int64_t y = y0; y <= y1; ++y) {
        for (std::int64_t x = x0; x <= x1; ++x) {
            // Blocks may reach past the grid on any side, and such cells add nothing. The
            // coordinates stay signed until this check has passed, because a negative value cast
            // to unsigned would become a huge index.
            if (x < 0 || y < 0 || x >= static_cast<std::int64_t>(grid.gridSizeX()) ||
                y >= static_cast<std::int64_t>(grid.gridSizeY())) {
                continue;
            }
            const auto& cell = grid.cell(static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y));
            result.insert(cell.begin(), cell.end());
        }
    }
    return result;
}

std::vector<Segment> randomSegments(std::mt19937& engine, std::size_t count) {
    // Start points lie within 20 of the origin on each axis, but ends can go further: short steps
    // add up to 2 and the diagonals 7. Tests that want queries outside the segments draw from a
    // wider range.
    std::uniform_real_distribution<double> coordinate(-20.0, 20.0);
    std::uniform_real_distribution<double> shortStep(-2.0, 2.0);
    std::vector<Segment> segments;
    for (std::size_t i = 0; i < count; ++i) {
        const glm::dvec2 a(coordinate(engine), coordinate(engine));
        // The kind depends on the position, so six or more segments cover all kinds, while a count
        // of 1 gives only a long one.
        switch (i % 6) {
        case 0:  // long, any direction
            segments.emplace_back(a, glm::dvec2(coordinate(engine), coordinate(engine)));
            break;
        case 1:  // short
            segments.emplace_back(a, a + glm::dvec2(shortStep(engine), shortStep(engine)));
            break;
        case 2:  // horizontal
            segments.emplace_back(a, glm::dvec2(coordinate(engine), a.y));
            break;
        case 3:  // vertical
            segments.emplace_back(a, glm::dvec2(a.x, coordinate(engine)));
            break;
        case 4:  // exact diagonal through cell corners when the grid happens to align
            // Rounding puts both ends on whole numbers, and the slope of -1 keeps the line passing
            // through whole-number points in between, which favours exact ties at cell borders.
            segments.emplace_back(glm::dvec2(std::round(a.x), std::round(a.y)),
                                  glm::dvec2(std::round(a.x) + 7.0, std::round(a.y) - 7.0));
            break;
        default:  // a point
            segments.emplace_back(a, a);
            break;
        }
    }
    return segments;
}

// --- Construction and building ---

TEST(LineQueryGridBuild, NewGridIsOneEmptyCell) {
    const LineQueryGrid grid;
    EXPECT_EQ(grid.gridSizeX(), 1u);
    EXPECT_EQ(grid.gridSizeY(), 1u);
    EXPECT_TRUE(grid.cell(0, 0).empty());
    EXPECT_EQ(grid.boundsMin(), glm::dvec2(0.0));
    EXPECT_EQ(grid.boundsMax(), glm::dvec2(0.0));
    EXPECT_EQ(grid.cellSize(), glm::dvec2(1.0));
    // A query before any build has to work and find nothing.
    EXPECT_TRUE(grid.queryPoint(glm::dvec2(0.5), glm::dvec2(1.0)).empty());
}

TEST(LineQueryGridBuild, NoSegmentsKeepTheSinglePrecisionExtremes) {
    LineQueryGrid grid;
    grid.build({}, 3, 0.25);
    // With no points to shrink them, the bounds stay inverted: the minimum is the huge positive
    // value and the maximum the huge negative one. Sizing and lookup have to cope with that
    // negative extent and still end up with one usable cell.
    EXPECT_EQ(grid.boundsMin(), glm::dvec2(floatMax - 0.25));
    EXPECT_EQ(grid.boundsMax(), glm::dvec2(-floatMax + 0.25));
    EXPECT_EQ(grid.gridSizeX(), 1u);
    EXPECT_EQ(grid.gridSizeY(), 1u);
    EXPECT_TRUE(grid.cell(0, 0).empty());
    EXPECT_TRUE(grid.queryPoint(glm::dvec2(0.0), glm::dvec2(5.0)).empty());
    EXPECT_TRUE(grid.queryLine(glm::dvec2(-1e6), glm::dvec2(1e6), glm::dvec2(5.0)).empty());
}

// Bounds (-0.25, -0.25) to (1.25, 0.25), extent (1.5, 0.5), density sqrt(1 / 0.75): 3 x 0
// cells, the 0 becoming 1.
TEST(LineQueryGridBuild, OneSegmentExample) {
    LineQueryGrid grid;
    const std::vector<Segment> segments = {{glm::dvec2(0.0, 0.0), glm::dvec2(1.0, 0.0)}};
    grid.build(segments, 3, 0.25);
    EXPECT_EQ(grid.boundsMin(), glm::dvec2(-0.25, -0.25));
    EXPECT_EQ(grid.boundsMax(), glm::dvec2(1.25, 0.25));
    // The x extent times the density is 1.5 * 1.155 = 1.73, cut to 1 and then multiplied by the
    // factor 3. Multiplying before cutting would give 5, so this expectation also fixes the order
    // of the two steps.
    EXPECT_EQ(grid.gridSizeX(), 3u);
    EXPECT_EQ(grid.gridSizeY(), 1u);
    EXPECT_EQ(grid.cellSize(), glm::dvec2(0.5, 0.5));
    // The cell borders are at x = -0.25, 0.25, 0.75 and 1.25, so the segment from 0 to 1 reaches
    // into all three cells.
    for (std::uint64_t x = 0; x < 3; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(grid.cell(x, 0), (std::vector<std::uint32_t>{0}));
    }
}

TEST(LineQueryGridBuild, GridSizeFollowsTheSegmentDensity) {
    struct Case {
        std::string name;
        std::vector<Segment> segments;
        std::uint32_t factor;
        double margin;
        std::uint64_t expectedX;
        std::uint64_t expectedY;
    };
    const std::vector<Case> cases = {
        // Extent (10.5, 10.5): density sqrt(4 / 110.25) = 0.19: trunc(2.0) * 3 = 6.
        {"four segments in a square",
         {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 10}}, {{0, 10}, {0, 0}}},
         3,
         0.25,
         6,
         6},
        // Extent (4.5, 0.5), density sqrt(2 / 2.25) = 0.943: trunc(4.24) * 2 = 8, trunc(0.47) = 0 -> 1.
        {"factor two", {{{0, 0}, {2, 0}}, {{2, 0}, {4, 0}}}, 2, 0.25, 8, 1},
        {"factor zero gives one cell", {{{0, 0}, {10, 10}}}, 0, 0.25, 1, 1},
        // A margin of 0 around a horizontal segment leaves no area: one cell per axis.
        {"degenerate area", {{{0, 0}, {10, 0}}}, 3, 0.0, 1, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        LineQueryGrid grid;
        grid.build(row.segments, row.factor, row.margin);
        EXPECT_EQ(grid.gridSizeX(), row.expectedX);
        EXPECT_EQ(grid.gridSizeY(), row.expectedY);
        for (std::size_t i = 0; i < row.segments.size(); ++i) {
            // Whatever the grid size, a zero-extent query at a segment's own start must return
            // that segment. This also covers the rows that collapse to a single cell.
            EXPECT_TRUE(grid.queryPoint(row.segments[i].first, glm::dvec2(0.0)).contains(static_cast<std::uint32_t>(i)));
        }
    }
}

TEST(LineQueryGridBuild, SegmentInsideOneCellIsListedThereOnly) {
    LineQueryGrid grid;
    // A square of four long sides gives a 6 x 6 grid of cells 1.75 wide; the short segment lies in
    // cell (2, 2) alone.
    const std::vector<Segment> segments = {{{0, 0}, {10, 0}},
                                           {{10, 0}, {10, 10}},
                                           {{10, 10}, {0, 10}},
                                           {{0, 10}, {0, 0}},
                                           {{4.0, 4.0}, {4.5, 4.2}}};
    grid.build(segments, 3, 0.25);
    // Counts the cells that list segment 4, the short one. Cell (2, 2) spans 3.25 to 5.0 on both
    // axes, which contains the segment completely, so a second listing would mean that build
    // enters segments too widely.
    int listed = 0;
    for (std::uint64_t y = 0; y < grid.gridSizeY(); ++y) {
        for (std::uint64_t x = 0; x < grid.gridSizeX(); ++x) {
            const auto& cell = grid.cell(x, y);
            if (std::find(cell.begin(), cell.end(), 4u) != cell.end()) {
                ++listed;
                EXPECT_EQ(glm::ivec2(static_cast<int>(x), static_cast<int>(y)), grid.gridIndex(glm::dvec2(4.2, 4.1)));
            }
        }
    }
    EXPECT_EQ(listed, 1);
}

TEST(LineQueryGridBuild, ZeroLengthSegmentIsListedInItsCell) {
    LineQueryGrid grid;
    const std::vector<Segment> segments = {{{0, 0}, {8, 8}}, {{3, 5}, {3, 5}}};
    grid.build(segments, 3, 0.25);
    // The cell is looked up rather than written down. Here the extent is 8.5 and two segments give
    // 1.41 per axis, cut to 1 and tripled to 3. Cells are then 2.83 wide and (3, 5) falls in cell
    // (1, 1).
    const glm::ivec2 cell = grid.gridIndex(glm::dvec2(3, 5));
    const auto& indices = grid.cell(static_cast<std::uint64_t>(cell.x), static_cast<std::uint64_t>(cell.y));
    EXPECT_NE(std::find(indices.begin(), indices.end(), 1u), indices.end());
}

// Each segment is listed once in every cell whose interior it crosses: checked against every
// cell, shrunk a little so that segments merely grazing a border do not count.
TEST(LineQueryGridBuild, SegmentsAreListedInEveryCellTheyCross) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 engine(seed);
        const std::vector<Segment> segments = randomSegments(engine, 5 + seed * 3);
        LineQueryGrid grid;
        grid.build(segments, 3, 0.25);
        // The shrink is relative to the cell size, so it stays well above rounding error yet tiny
        // next to the cell, whatever the grid's scale.
        const glm::dvec2 shrink = grid.cellSize() * 1e-9;
        for (std::uint64_t y = 0; y < grid.gridSizeY(); ++y) {
            for (std::uint64_t x = 0; x < grid.gridSizeX(); ++x) {
                const glm::dvec2 cellMin = grid.boundsMin() + glm::dvec2(x, y) * grid.cellSize() + shrink;
                const glm::dvec2 cellMax = grid.boundsMin() + glm::dvec2(x + 1, y + 1) * grid.cellSize() - shrink;
                const auto& listed = grid.cell(x, y);
                for (std::uint32_t i = 0; i < segments.size(); ++i) {
                    const auto occurrences = std::count(listed.begin(), listed.end(), i);
                    // The upper limit holds for every cell, touched or not, so a duplicate entry
                    // fails anywhere. A listing in a cell the segment merely grazes is accepted;
                    // only a missing one in a crossed cell fails.
                    ASSERT_LE(occurrences, 1) << "segment " << i << " in cell " << x << ", " << y;
                    if (segmentTouchesBox(segments[i], cellMin, cellMax)) {
                        ASSERT_EQ(occurrences, 1) << "segment " << i << " missing from cell " << x << ", " << y;
                    }
                }
            }
        }
    }
}

TEST(LineQueryGridBuild, RebuildReplacesEveryCell) {
    LineQueryGrid grid;
    std::mt19937 engine(3);
    // The first build is larger on purpose: indices up to 59 left over from it would show up as
    // extra results below.
    grid.build(randomSegments(engine, 60), 3, 0.25);
    const std::vector<Segment> one = {{{0, 0}, {1, 0}}};
    grid.build(one, 3, 0.25);
    EXPECT_EQ(grid.gridSizeX(), 3u);
    // The rectangle and extent reach far past the bounds on every side, so the query visits the
    // whole grid.
    EXPECT_EQ(sorted(grid.queryLine(glm::dvec2(-100), glm::dvec2(100), glm::dvec2(1000))),
              (std::vector<std::uint32_t>{0}));
}

TEST(LineQueryGridBuild, ClearLeavesOneEmptyCellAndKeepsTheBounds) {
    LineQueryGrid grid;
    const std::vector<Segment> segments = {{{0, 0}, {1, 0}}};
    grid.build(segments, 3, 0.25);
    grid.clear();
    EXPECT_EQ(grid.gridSizeX(), 1u);
    EXPECT_EQ(grid.gridSizeY(), 1u);
    EXPECT_TRUE(grid.cell(0, 0).empty());
    EXPECT_EQ(grid.boundsMin(), glm::dvec2(-0.25, -0.25));
    // The cell size also survives, so it no longer equals the bounds' extent divided by the cell
    // count.
    EXPECT_EQ(grid.cellSize(), glm::dvec2(0.5, 0.5));
    // With the kept cell size, x = 0.5 would fall in column (0.5 + 0.25) / 0.5 = 1, which is gone
    // after clear. The lookup has to stay inside the single remaining cell.
    EXPECT_TRUE(grid.queryPoint(glm::dvec2(0.5, 0.0), glm::dvec2(1.0)).empty());
}

// --- Refused builds ---

TEST(LineQueryGridBuild, AbsurdRequestsAreRefusedAndLeaveTheGridUnchanged) {
    const double inf = std::numeric_limits<double>::infinity();
    // Each end of the segment using this value is finite, but the difference of the two overflows
    // to infinity. Checking the points alone would not catch it.
    const double big = std::numeric_limits<double>::max();
    struct Case {
        std::string name;
        std::vector<Segment> segments;
        std::uint32_t factor;
        double margin;
        bool lengthError;  // otherwise std::invalid_argument
    };
    // In the sliver row the area is 1e6 * 1e-12 = 1e-6, so the density is 1000 and x asks for 1e9
    // * 3 cells. The 32-bit maximum squared is about 1.8e19, which fits an unsigned 64-bit integer
    // but not a signed one.
    const std::vector<Case> cases = {
        {"factor squared cells beyond the limit", {{{0, 0}, {10, 10}}}, 100000, 0.25, true},
        {"factor at the 32-bit maximum", {{{0, 0}, {10, 10}}}, 0xFFFFFFFFu, 0.25, true},
        // Nearly collinear: a sliver of area makes the density, and one axis, explode.
        {"sliver of area with no margin", {{{0, 0}, {1e6, 1e-12}}}, 3, 0.0, true},
        {"negative margin", {{{0, 0}, {1, 1}}}, 3, -1.0, false},
        {"NaN margin", {{{0, 0}, {1, 1}}}, 3, std::nan(""), false},
        {"infinite margin", {{{0, 0}, {1, 1}}}, 3, inf, false},
        {"NaN point", {{{0, 0}, {1, 1}}, {{std::nan(""), 0}, {1, 1}}}, 3, 0.25, false},
        {"infinite point", {{{0, 0}, {1, inf}}}, 3, 0.25, false},
        {"span beyond the double range", {{{-big, 0}, {big, 0}}}, 3, 0.25, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        LineQueryGrid grid;
        // Each row starts from a small valid grid, so there is a known state to compare with after
        // the exception.
        const std::vector<Segment> valid = {{{0, 0}, {1, 0}}};
        grid.build(valid, 3, 0.25);
        // The two exception types are siblings under std::logic_error, so neither expectation
        // accepts the other: too many cells and unusable numbers have to stay distinguishable.
        if (row.lengthError) {
            EXPECT_THROW(grid.build(row.segments, row.factor, row.margin), std::length_error);
        } else {
            EXPECT_THROW(grid.build(row.segments, row.factor, row.margin), std::invalid_argument);
        }
        EXPECT_EQ(grid.gridSizeX(), 3u);
        EXPECT_EQ(grid.gridSizeY(), 1u);
        EXPECT_EQ(grid.boundsMin(), glm::dvec2(-0.25, -0.25));
        // Cell contents are checked as well as sizes and bounds, so build must finish its checks
        // before it touches anything the grid holds.
        EXPECT_EQ(grid.cell(1, 0), (std::vector<std::uint32_t>{0}));
    }
}

TEST(LineQueryGridBuild, RefusalNamesTheCellCountAndLimit) {
    LineQueryGrid grid;
    const std::vector<Segment> segments = {{{0, 0}, {10, 10}}};
    // A plain try block is used because the message has to be read. FAIL reports and returns from
    // the test if build does not throw.
    try {
        grid.build(segments, 100000, 0.25);
        FAIL() << "expected std::length_error";
    } catch (const std::length_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("100000 x 100000"), std::string::npos) << message;
        // The limit is taken from the class constant, so changing that constant does not break
        // this check.
        EXPECT_NE(message.find(std::to_string(LineQueryGrid::maxCellCount)), std::string::npos) << message;
    }
}

// --- Cell lookup ---

TEST(LineQueryGridIndex, PointsMapToTheirCellClampedIntoTheGrid) {
    LineQueryGrid grid;
    const std::vector<Segment> segments = {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 10}}, {{0, 10}, {0, 0}}};
    grid.build(segments, 3, 0.25);  // 6 x 6 cells of 1.75 from (-0.25, -0.25)
    struct Case {
        std::string name;
        glm::dvec2 point;
        glm::ivec2 expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The point (2.0, 5.5) gives (2.25 / 1.75, 5.75 / 1.75) = (1.29, 3.29), hence (1, 3). The
    // upper corner gives exactly 6, one past the last cell, and is pulled back to 5. Converting an
    // out-of-range or NaN double to an integer is undefined in C++, so clamping has to come before
    // the conversion.
    const std::vector<Case> cases = {
        {"lower corner", {-0.25, -0.25}, {0, 0}},
        {"inside", {2.0, 5.5}, {1, 3}},
        {"upper corner", {10.25, 10.25}, {5, 5}},
        {"left of and below the bounds", {-50.0, -3.0}, {0, 0}},
        {"beyond the upper corner", {50.0, 30.0}, {5, 5}},
        {"far beyond the 32-bit cell range", {1e300, -1e300}, {5, 0}},
        {"infinite", {inf, -inf}, {5, 0}},
        {"NaN", {std::nan(""), std::nan("")}, {0, 0}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(grid.gridIndex(row.point), row.expected);
    }
}

// --- Queries ---

class LineQueryGridQuery : public ::testing::Test {
protected:
    // Runs before each test of the fixture on a new object, and the fixed seed gives each of them
    // the same 80 segments and grid.
    void SetUp() override {
        std::mt19937 engine(17);
        segments = randomSegments(engine, 80);
        grid.build(segments, 3, 0.25);
    }

    std::vector<Segment> segments;
    LineQueryGrid grid;
};

TEST_F(LineQueryGridQuery, FindMatchesWithZeroExtentSearchesTheThreeByThreeBlock) {
    const std::int64_t lastX = static_cast<std::int64_t>(grid.gridSizeX()) - 1;
    const std::int64_t lastY = static_cast<std::int64_t>(grid.gridSizeY()) - 1;
    // The corners make the block hang over the grid's edge. The last entry is outside altogether:
    // its block covers columns -6 to -4, so the expected result is empty, and moving the start
    // cell into the grid would be wrong here.
    const std::vector<glm::ivec2> cells = {{0, 0}, {3, 4}, {static_cast<int>(lastX), static_cast<int>(lastY)}, {-5, 2}};
    for (const glm::ivec2& c : cells) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        ResultSet result;
        grid.findMatches(result, c.x, c.y, glm::dvec2(0.0));
        EXPECT_EQ(sorted(result), sorted(unionOfCells(grid, c.x - 1, c.y - 1, c.x + 1, c.y + 1)));
    }
}

TEST_F(LineQueryGridQuery, FindMatchesReachesOneCellBeyondTheExtent) {
    const glm::dvec2 cell = grid.cellSize();
    struct Case {
        std::string name;
        glm::dvec2 extent;
        std::int64_t reachX;
        std::int64_t reachY;
    };
    // The reach is the number of whole cells in the extent plus one: 0.99 cells give 0 + 1 = 1,
    // 2.0 give 2 + 1 = 3 and 2.5 give 3 as well. The axes are independent, so a NaN in x leaves
    // the reach of 2 in y intact.
    const std::vector<Case> cases = {
        {"just below one cell", cell * 0.99, 1, 1},
        {"exactly two cells", cell * 2.0, 3, 3},
        {"uneven", glm::dvec2(cell.x * 2.5, cell.y * 0.5), 3, 1},
        {"negative counts as zero", glm::dvec2(-cell.x * 4.0, -1.0), 1, 1},
        {"NaN counts as zero", glm::dvec2(std::nan(""), cell.y), 1, 2},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ResultSet result;
        grid.findMatches(result, 4, 5, row.extent);
        EXPECT_EQ(sorted(result), sorted(unionOfCells(grid, 4 - row.reachX, 5 - row.reachY, 4 + row.reachX, 5 + row.reachY)));
    }
    // An extent beyond every cell finds every segment that was entered.
    ResultSet all;
    // The reach worked out from 1e300 fits no integer type, so it has to be limited to the grid
    // before it is used as a cell count.
    grid.findMatches(all, 0, 0, glm::dvec2(1e300));
    EXPECT_EQ(all.size(), segments.size());
}

TEST_F(LineQueryGridQuery, QueryLineIsTheUnionOfFindMatchesOverItsRectangle) {
    std::mt19937 engine(5);
    std::uniform_real_distribution<double> coordinate(-25.0, 25.0);
    std::uniform_real_distribution<double> extent(0.0, 3.0);
    for (int i = 0; i < 200; ++i) {
        const glm::dvec2 a(coordinate(engine), coordinate(engine));
        const glm::dvec2 b(coordinate(engine), coordinate(engine));
        const glm::dvec2 e(extent(engine), extent(engine));
        // Coordinates go up to 25, so some ends lie outside the grid, and the expected rectangle
        // is built from their clamped cells.
        const glm::ivec2 ca = grid.gridIndex(a);
        const glm::ivec2 cb = grid.gridIndex(b);
        ResultSet expected;
        for (int y = std::min(ca.y, cb.y); y <= std::max(ca.y, cb.y); ++y) {
            for (int x = std::min(ca.x, cb.x); x <= std::max(ca.x, cb.x); ++x) {
                // Relies on findMatches adding to the set it is given. If it cleared the set
                // first, only the last cell's matches would remain.
                grid.findMatches(expected, x, y, e);
            }
        }
        // The rectangle spans the cells of both ends, so queryLine also returns candidates far
        // from the line itself. Callers get a coarse preselection and not a distance test.
        ASSERT_EQ(sorted(grid.queryLine(a, b, e)), sorted(expected)) << "query " << i;
    }
}

TEST_F(LineQueryGridQuery, QueryLineWithinOneCellEqualsQueryPoint) {
    // Offsets are in cell units: (2.2, 3.3) and (2.9, 3.1) both fall in cell (2, 3). The y values
    // run downwards, so the ends are not in ascending order. The assertion below guards the
    // premise.
    const glm::dvec2 a = grid.boundsMin() + grid.cellSize() * glm::dvec2(2.2, 3.3);
    const glm::dvec2 b = grid.boundsMin() + grid.cellSize() * glm::dvec2(2.9, 3.1);
    ASSERT_EQ(grid.gridIndex(a), grid.gridIndex(b));
    for (double e : {0.0, 0.7, 4.0}) {
        SCOPED_TRACE(e);
        EXPECT_EQ(sorted(grid.queryLine(a, b, glm::dvec2(e))), sorted(grid.queryPoint(a, glm::dvec2(e))));
    }
}

// The brute-force oracle: every segment that touches the query's box (the point, or the box of
// the two points, widened by the extent) must be a candidate.
TEST(LineQueryGridOracle, RandomQueriesReturnEverySegmentWithinTheExtent) {
    for (std::uint32_t seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 engine(seed);
        const std::vector<Segment> segments = randomSegments(engine, 1 + seed * 7);
        LineQueryGrid grid;
        grid.build(segments, 3, 0.25);

        std::uniform_real_distribution<double> coordinate(-30.0, 30.0);
        std::uniform_real_distribution<double> extentValue(0.0, 4.0);
        std::uniform_real_distribution<double> step(-3.0, 3.0);
        for (int q = 0; q < 200; ++q) {
            const glm::dvec2 a(coordinate(engine), coordinate(engine));
            // Even queries use short lines of at most 3 per axis, odd ones lines across the whole
            // range, so both small and large cell rectangles occur.
            const glm::dvec2 b = q % 2 == 0 ? a + glm::dvec2(step(engine), step(engine))
                                            : glm::dvec2(coordinate(engine), coordinate(engine));
            const glm::dvec2 extent(extentValue(engine), extentValue(engine));

            const ResultSet nearPoint = grid.queryPoint(a, extent);
            const ResultSet nearLine = grid.queryLine(a, b, extent);
            for (std::uint32_t i = 0; i < segments.size(); ++i) {
                // The check goes one way only: a touching segment must be returned, while extra
                // candidates are allowed because the grid works in whole cells.
                if (segmentTouchesBox(segments[i], a - extent, a + extent)) {
                    ASSERT_TRUE(nearPoint.contains(i)) << "query " << q << " misses segment " << i << " near the point";
                }
                // Taking the minimum and maximum per axis orders the corners, since a and b may
                // lie in any direction from each other.
                if (segmentTouchesBox(segments[i], glm::min(a, b) - extent, glm::max(a, b) + extent)) {
                    ASSERT_TRUE(nearLine.contains(i)) << "query " << q << " misses segment " << i << " near the line";
                }
            }
            for (std::uint32_t i : nearLine) {
                // Extra candidates still have to be real indices into the segment list.
                ASSERT_LT(i, segments.size());
            }
        }
    }
}

// The buffer form of queryLine gives the set's candidates sorted, whatever the buffer held.
TEST(LineQueryGridOracle, BufferQueriesEqualSetQueriesInAscendingOrder) {
    // The buffer starts with values that are not expected results and is then reused for every
    // query, so anything left from an earlier call would show as a difference.
    std::vector<std::uint32_t> buffer = {99, 98, 97};
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 engine(seed);
        const std::vector<Segment> segments = randomSegments(engine, 5 + seed * 11);
        LineQueryGrid grid;
        grid.build(segments, 3, 0.25);
        std::uniform_real_distribution<double> coordinate(-30.0, 30.0);
        // Starts at -1 so that negative extents, which count as zero, go through both forms of the
        // query.
        std::uniform_real_distribution<double> extentValue(-1.0, 4.0);
        for (int q = 0; q < 200; ++q) {
            const glm::dvec2 a(coordinate(engine), coordinate(engine));
            const glm::dvec2 b(coordinate(engine), coordinate(engine));
            const glm::dvec2 extent(extentValue(engine), extentValue(engine));
            grid.queryLine(a, b, extent, buffer);
            // Comparing vectors checks order and duplicates as well as membership.
            ASSERT_EQ(buffer, sorted(grid.queryLine(a, b, extent))) << "query " << q;
        }
    }
    // The buffer may still hold the last query's candidates, and a grid that was never built has
    // to empty it rather than return early and leave them.
    LineQueryGrid empty;
    empty.queryLine(glm::dvec2(0.0), glm::dvec2(1.0), glm::dvec2(0.0), buffer);
    EXPECT_TRUE(buffer.empty());
}

// A margin of 0 leaves segments on the upper bound and zero-sized cell axes; queries must still
// find them.
TEST(LineQueryGridOracle, SegmentsOnTheBoundsAreFoundWithoutMargin) {
    const std::vector<Segment> segments = {
        {{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 10}}, {{0, 10}, {0, 0}}, {{10, 10}, {3, 2}}};
    LineQueryGrid grid;
    // Five segments over 10 x 10 give 10 * sqrt(0.05) = 2.24, cut to 2 and tripled to 6 cells per
    // axis. A coordinate of 10 then divides to exactly 6, one past the last cell, both when
    // segments are entered and when they are queried.
    grid.build(segments, 3, 0.0);
    for (std::uint32_t i = 0; i < segments.size(); ++i) {
        SCOPED_TRACE(i);
        const glm::dvec2 middle = (segments[i].first + segments[i].second) * 0.5;
        EXPECT_TRUE(grid.queryPoint(middle, glm::dvec2(0.0)).contains(i));
        EXPECT_TRUE(grid.queryPoint(segments[i].second, glm::dvec2(0.0)).contains(i));
    }

    // Both segments lie on y = 5, so the bounds have no height. A plain division by that height
    // would give 0 / 0 at y = 5 and infinities at y = 0 and y = 9, and each of these has to end up
    // in the only row.
    const std::vector<Segment> flat = {{{0, 5}, {10, 5}}, {{2, 5}, {4, 5}}};
    grid.build(flat, 3, 0.0);
    EXPECT_EQ(sorted(grid.queryPoint(glm::dvec2(3, 5), glm::dvec2(0.1))), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(sorted(grid.queryLine(glm::dvec2(3, 0), glm::dvec2(3, 9), glm::dvec2(0.0))),
              (std::vector<std::uint32_t>{0, 1}));
}

}
