#pragma once

#include <cstdint>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

namespace emberlume {

// Uniform 2D grid over line segments that answers which segments lie near a point or near the
// path between two points. It gives candidates, never a final answer: a query may return
// segments that are not hit, but never misses one that passes through the searched cells.
// The collision modifier rebuilds it every step; the const queries may run on many threads at
// once, each writing only its own result set.
class LineQueryGrid {
public:
    using Segment = std::pair<glm::dvec2, glm::dvec2>;
    using ResultSet = std::unordered_set<std::uint32_t>;

    // Grids are sized to the segment count (about factor² cells per segment). A request for
    // more cells than this is refused rather than allocated.
    static constexpr std::uint64_t maxCellCount = std::uint64_t{1} << 22;

    LineQueryGrid();

    // Recomputes bounds and grid size from the segments and enters each segment (its index in
    // `segments`) into every cell it passes through. Throws std::invalid_argument for a negative
    // or non-finite margin, a non-finite point or a span beyond the double range, and
    // std::length_error when the grid would exceed maxCellCount cells; the grid is then
    // unchanged.
    void build(std::span<const Segment> segments, std::uint32_t gridSizeFactor, double margin);

    // One empty cell; bounds and cell size stay.
    void clear();

    // The cell of a point, clamped into the grid.
    glm::ivec2 gridIndex(const glm::dvec2& point) const;

    // Adds the segments of every cell within the extent's reach of cell (x, y): the reach is
    // trunc(extent / cellSize) + 1 cells, so always at least one cell beyond the extent. A
    // negative or NaN extent counts as 0.
    void findMatches(ResultSet& result, std::int32_t x, std::int32_t y, const glm::dvec2& extent) const;

    ResultSet queryPoint(const glm::dvec2& point, const glm::dvec2& extent) const;

    // Searches the whole rectangle of cells between the cells of the two points, widened by
    // the extent's reach, not only the cells along the line.
    ResultSet queryLine(const glm::dvec2& start, const glm::dvec2& end, const glm::dvec2& extent) const;
    // The same candidates in ascending order, written into `result` (emptied first). A caller
    // that keeps one buffer for many queries stops allocating once it has grown, so the
    // collision stage makes no hash set per particle.
    void queryLine(const glm::dvec2& start, const glm::dvec2& end, const glm::dvec2& extent,
                   std::vector<std::uint32_t>& result) const;

    std::uint64_t gridSizeX() const { return sizeX; }
    std::uint64_t gridSizeY() const { return sizeY; }
    const glm::dvec2& boundsMin() const { return minCorner; }
    const glm::dvec2& boundsMax() const { return maxCorner; }
    const glm::dvec2& cellSize() const { return cellExtent; }
    // Segment indices of cell (x, y); both must lie inside the grid.
    const std::vector<std::uint32_t>& cell(std::uint64_t x, std::uint64_t y) const { return cells[y * sizeX + x]; }

private:
    void walkSegment(std::uint32_t index, const Segment& segment);
    // Cells from (x0, y0) to (x1, y1), clipped to the grid.
    struct CellRange {
        std::int64_t x0;
        std::int64_t y0;
        std::int64_t x1;
        std::int64_t y1;
    };
    CellRange lineRange(const glm::dvec2& start, const glm::dvec2& end, const glm::dvec2& extent) const;
    CellRange clipped(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) const;
    void collect(ResultSet& result, const CellRange& range) const;

    std::uint64_t sizeX = 1;
    std::uint64_t sizeY = 1;
    std::vector<std::vector<std::uint32_t>> cells;
    glm::dvec2 minCorner{0.0, 0.0};
    glm::dvec2 maxCorner{0.0, 0.0};
    glm::dvec2 cellExtent{1.0, 1.0};
};

}
