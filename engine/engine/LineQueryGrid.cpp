#include "engine/engine/LineQueryGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include <glm/glm.hpp>

#include "engine/common/NumberConversion.h"

namespace emberlume {

namespace {

// The bounds start at the single-precision extremes, so a build without segments keeps them
// (minus and plus the margin).
constexpr double boundsLimit = 3.4028234663852886e38;
constexpr double infinity = std::numeric_limits<double>::infinity();

std::string describe(const glm::dvec2& v) {
    std::ostringstream text;
    text << '(' << v.x << ", " << v.y << ')';
    return text.str();
}

struct Layout {
    glm::dvec2 boundsMin{boundsLimit, boundsLimit};
    glm::dvec2 boundsMax{-boundsLimit, -boundsLimit};
    std::uint64_t sizeX = 1;
    std::uint64_t sizeY = 1;
    glm::dvec2 cellSize{1.0, 1.0};
};

void checkArguments(std::span<const LineQueryGrid::Segment> segments, double margin) {
    if (!std::isfinite(margin) || margin < 0.0) {
        throw std::invalid_argument("Line query grid margin " + std::to_string(margin) +
                                    " is not a finite non-negative number");
    }
    if (segments.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("Line query grid segment count " + std::to_string(segments.size()) +
                                " exceeds the limit " + std::to_string(std::numeric_limits<std::uint32_t>::max()));
    }
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& [a, b] = segments[i];
        for (const glm::dvec2& p : {a, b}) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                throw std::invalid_argument("Line segment " + std::to_string(i) + " has a non-finite point " +
                                            describe(p));
            }
        }
    }
}

// Cells along one axis: trunc(extent * density) * factor, 0 becoming 1. The multiplication is
// checked instead of wrapping, so an absurd request reaches the cell-count limit.
std::uint64_t axisCellCount(double extent, double density, std::uint32_t factor) {
    const std::int64_t base = std::max<std::int64_t>(0, truncateToInt(extent * density));
    std::uint64_t count = 0;
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(base), std::uint64_t{factor}, &count)) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return count == 0 ? 1 : count;
}

void checkCellCount(std::uint64_t sizeX, std::uint64_t sizeY) {
    std::uint64_t total = 0;
    if (__builtin_mul_overflow(sizeX, sizeY, &total) || total > LineQueryGrid::maxCellCount) {
        throw std::length_error("Line query grid of " + std::to_string(sizeX) + " x " + std::to_string(sizeY) +
                                " cells exceeds the limit of " + std::to_string(LineQueryGrid::maxCellCount) +
                                " cells");
    }
}

Layout computeLayout(std::span<const LineQueryGrid::Segment> segments, std::uint32_t factor, double margin) {
    Layout layout;
    for (const auto& [a, b] : segments) {
        layout.boundsMin = glm::min(layout.boundsMin, glm::min(a, b));
        layout.boundsMax = glm::max(layout.boundsMax, glm::max(a, b));
    }
    layout.boundsMin -= glm::dvec2(margin, margin);
    layout.boundsMax += glm::dvec2(margin, margin);
    const glm::dvec2 extent = layout.boundsMax - layout.boundsMin;
    if (!std::isfinite(extent.x) || !std::isfinite(extent.y)) {
        throw std::invalid_argument("Line segments span " + describe(extent) + ", beyond the double range");
    }

    // Segments per unit of area, squared. A degenerate area (a margin of 0 around collinear
    // segments) or one beyond the double range gives no density and one cell per axis.
    const double area = extent.x * extent.y;
    const double density =
        area > 0.0 && std::isfinite(area) ? std::sqrt(static_cast<double>(segments.size()) / area) : 0.0;
    layout.sizeX = axisCellCount(extent.x, density, factor);
    layout.sizeY = axisCellCount(extent.y, density, factor);
    checkCellCount(layout.sizeX, layout.sizeY);
    layout.cellSize = glm::dvec2(extent.x / static_cast<double>(layout.sizeX),
                                 extent.y / static_cast<double>(layout.sizeY));
    return layout;
}

// floor(relative / size) clamped into [0, count - 1] before any integer conversion, so far-away
// points, zero-sized cells and NaN never reach one.
std::int64_t cellCoordinate(double relative, double size, std::uint64_t count) {
    const double q = std::floor(relative / size);
    const double last = static_cast<double>(count - 1);
    if (!(q > 0.0)) {
        return 0;
    }
    return q >= last ? static_cast<std::int64_t>(count - 1) : static_cast<std::int64_t>(q);
}

// trunc(extent / size) + 1 cells, never more than the grid needs.
std::int64_t reach(double extent, double size, std::uint64_t count) {
    const double q = extent / size;
    if (!(q > 0.0)) {
        return 1;
    }
    return std::min(truncateToInt(q), static_cast<std::int64_t>(count)) + 1;
}

// Traversal state of one axis: the distance along the segment's unit direction to the next
// cell border, the distance between borders and the step direction.
struct AxisWalk {
    double tMax;
    double tDelta;
    std::int64_t step;
};

AxisWalk axisWalk(double direction, double relativeStart, std::int64_t cell, double size) {
    const std::int64_t step = direction >= 0.0 ? 1 : -1;
    if (direction == 0.0) {
        return {infinity, infinity, step};
    }
    if (direction < 0.0) {
        return {(size * static_cast<double>(cell) - relativeStart) / direction, -size / direction, step};
    }
    return {((static_cast<double>(cell) + 1.0) * size - relativeStart) / direction, size / direction, step};
}

}

LineQueryGrid::LineQueryGrid() : cells(1) {}

void LineQueryGrid::build(std::span<const Segment> segments, std::uint32_t gridSizeFactor, double margin) {
    checkArguments(segments, margin);
    const Layout layout = computeLayout(segments, gridSizeFactor, margin);

    // Filled into a fresh list and swapped in, which also releases the storage of the old cells.
    std::vector<std::vector<std::uint32_t>> freshCells(layout.sizeX * layout.sizeY);
    cells.swap(freshCells);
    sizeX = layout.sizeX;
    sizeY = layout.sizeY;
    minCorner = layout.boundsMin;
    maxCorner = layout.boundsMax;
    cellExtent = layout.cellSize;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        walkSegment(static_cast<std::uint32_t>(i), segments[i]);
    }
}

void LineQueryGrid::clear() {
    std::vector<std::vector<std::uint32_t>>(1).swap(cells);
    sizeX = 1;
    sizeY = 1;
}

glm::ivec2 LineQueryGrid::gridIndex(const glm::dvec2& point) const {
    return glm::ivec2(cellCoordinate(point.x - minCorner.x, cellExtent.x, sizeX),
                      cellCoordinate(point.y - minCorner.y, cellExtent.y, sizeY));
}

void LineQueryGrid::findMatches(ResultSet& result, std::int32_t x, std::int32_t y, const glm::dvec2& extent) const {
    const std::int64_t rx = reach(extent.x, cellExtent.x, sizeX);
    const std::int64_t ry = reach(extent.y, cellExtent.y, sizeY);
    collect(result, clipped(std::int64_t{x} - rx, std::int64_t{y} - ry, std::int64_t{x} + rx, std::int64_t{y} + ry));
}

LineQueryGrid::ResultSet LineQueryGrid::queryPoint(const glm::dvec2& point, const glm::dvec2& extent) const {
    ResultSet result;
    const glm::ivec2 index = gridIndex(point);
    findMatches(result, index.x, index.y, extent);
    return result;
}

LineQueryGrid::ResultSet LineQueryGrid::queryLine(const glm::dvec2& start, const glm::dvec2& end,
                                                  const glm::dvec2& extent) const {
    ResultSet result;
    collect(result, lineRange(start, end, extent));
    return result;
}

void LineQueryGrid::queryLine(const glm::dvec2& start, const glm::dvec2& end, const glm::dvec2& extent,
                              std::vector<std::uint32_t>& result) const {
    result.clear();
    const CellRange range = lineRange(start, end, extent);
    for (std::int64_t cy = range.y0; cy <= range.y1; ++cy) {
        for (std::int64_t cx = range.x0; cx <= range.x1; ++cx) {
            const auto& indices = cells[static_cast<std::size_t>(cy) * sizeX + static_cast<std::size_t>(cx)];
            result.insert(result.end(), indices.begin(), indices.end());
        }
    }
    // Mostly a handful of indices, often none.
    if (result.size() > 1) {
        std::sort(result.begin(), result.end());
        result.erase(std::unique(result.begin(), result.end()), result.end());
    }
}

// The union of findMatches over every cell of the rectangle is the rectangle widened by the
// reach, so it is searched once instead of cell by cell.
LineQueryGrid::CellRange LineQueryGrid::lineRange(const glm::dvec2& start, const glm::dvec2& end,
                                                  const glm::dvec2& extent) const {
    const glm::ivec2 a = gridIndex(start);
    const glm::ivec2 b = gridIndex(end);
    const std::int64_t rx = reach(extent.x, cellExtent.x, sizeX);
    const std::int64_t ry = reach(extent.y, cellExtent.y, sizeY);
    return clipped(std::int64_t{std::min(a.x, b.x)} - rx, std::int64_t{std::min(a.y, b.y)} - ry,
                   std::int64_t{std::max(a.x, b.x)} + rx, std::int64_t{std::max(a.y, b.y)} + ry);
}

LineQueryGrid::CellRange LineQueryGrid::clipped(std::int64_t x0, std::int64_t y0, std::int64_t x1,
                                                std::int64_t y1) const {
    return {std::max<std::int64_t>(x0, 0), std::max<std::int64_t>(y0, 0),
            std::min(x1, static_cast<std::int64_t>(sizeX) - 1), std::min(y1, static_cast<std::int64_t>(sizeY) - 1)};
}

void LineQueryGrid::collect(ResultSet& result, const CellRange& range) const {
    for (std::int64_t cy = range.y0; cy <= range.y1; ++cy) {
        for (std::int64_t cx = range.x0; cx <= range.x1; ++cx) {
            const auto& indices = cells[static_cast<std::size_t>(cy) * sizeX + static_cast<std::size_t>(cx)];
            result.insert(indices.begin(), indices.end());
        }
    }
}

// A grid walk from the cell of the first point to the cell of the second, entering the segment
// into each cell on the way. The border distances are measured from the clamped start cell,
// so a point on the upper bound does not skip the cells of the border column or row.
void LineQueryGrid::walkSegment(std::uint32_t index, const Segment& segment) {
    const auto& [a, b] = segment;
    const glm::dvec2 relativeStart = a - minCorner;
    const glm::dvec2 relativeEnd = b - minCorner;
    std::int64_t x = cellCoordinate(relativeStart.x, cellExtent.x, sizeX);
    std::int64_t y = cellCoordinate(relativeStart.y, cellExtent.y, sizeY);
    const std::int64_t endX = cellCoordinate(relativeEnd.x, cellExtent.x, sizeX);
    const std::int64_t endY = cellCoordinate(relativeEnd.y, cellExtent.y, sizeY);

    const glm::dvec2 delta = b - a;
    double length = glm::length(delta);
    if (std::isinf(length)) {
        // The squares overflowed although the difference is finite.
        length = std::hypot(delta.x, delta.y);
    }
    if (!(length > 0.0) || !std::isfinite(length)) {
        // No direction to walk along: the segment is a point and lies in its own cell only.
        cells[static_cast<std::size_t>(y) * sizeX + static_cast<std::size_t>(x)].push_back(index);
        return;
    }
    const glm::dvec2 direction = delta / length;
    AxisWalk walkX = axisWalk(direction.x, relativeStart.x, x, cellExtent.x);
    AxisWalk walkY = axisWalk(direction.y, relativeStart.y, y, cellExtent.y);

    const auto columns = static_cast<std::int64_t>(sizeX);
    const auto rows = static_cast<std::int64_t>(sizeY);
    for (;;) {
        cells[static_cast<std::size_t>(y) * sizeX + static_cast<std::size_t>(x)].push_back(index);
        if (x == endX && y == endY) {
            return;
        }
        if (walkY.tMax > walkX.tMax) {
            x += walkX.step;
            walkX.tMax += walkX.tDelta;
        } else {
            y += walkY.step;
            walkY.tMax += walkY.tDelta;
        }
        if (x < 0 || x >= columns || y < 0 || y >= rows) {
            return;
        }
    }
}

}
