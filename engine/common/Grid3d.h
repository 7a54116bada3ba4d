#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/common/CopyOnWrite.h"

namespace emberlume {

// Dense three-dimensional grid of values (the cells of a vector field). Cell (x, y, z) is
// stored at x + width * (y + height * z): x varies fastest, then y, then z. Copies share the
// cells until one of them asks for them mutably (see CopyOnWrite).
template <typename T>
class Grid3d {
public:
    Grid3d() = default;

    // A grid of width * height * depth zero cells. Throws std::length_error when the cell
    // count overflows; callers reading sizes from files bound them before this.
    Grid3d(std::size_t width, std::size_t height, std::size_t depth)
        : gridWidth(width),
          gridHeight(height),
          gridDepth(depth),
          cellValues(std::vector<T>(cellCount(width, height, depth), T(0))) {}

    std::size_t width() const { return gridWidth; }
    std::size_t height() const { return gridHeight; }
    std::size_t depth() const { return gridDepth; }
    std::size_t size() const { return cellValues.get().size(); }

    std::size_t index(std::size_t x, std::size_t y, std::size_t z) const { return x + gridWidth * (y + gridHeight * z); }

    // The mutable accessors give this grid cells of its own first when copies share them.
    T& cell(std::size_t x, std::size_t y, std::size_t z) { return cellValues.mutate()[index(x, y, z)]; }
    const T& cell(std::size_t x, std::size_t y, std::size_t z) const { return cellValues.get()[index(x, y, z)]; }

    // Cells in storage order.
    std::vector<T>& cells() { return cellValues.mutate(); }
    const std::vector<T>& cells() const { return cellValues.get(); }

    // Whether two grids hold the very same cells (copies not yet written to).
    bool sharesCells(const Grid3d& other) const { return cellValues.sharesWith(other.cellValues); }

    // The cell at (x, y, z), or the default when any coordinate lies outside the grid.
    // Returned by value, so a temporary default cannot dangle.
    template <typename I>
    T value(I x, I y, I z, const T& defaultValue) const {
        if (x < 0 || y < 0 || z < 0) {
            return defaultValue;
        }
        auto ux = static_cast<std::uint64_t>(x);
        auto uy = static_cast<std::uint64_t>(y);
        auto uz = static_cast<std::uint64_t>(z);
        if (ux >= gridWidth || uy >= gridHeight || uz >= gridDepth) {
            return defaultValue;
        }
        return cellValues.get()[index(ux, uy, uz)];
    }

    bool operator==(const Grid3d& other) const = default;

    static std::size_t cellCount(std::size_t width, std::size_t height, std::size_t depth) {
        std::size_t count = 0;
        if (__builtin_mul_overflow(width, height, &count) || __builtin_mul_overflow(count, depth, &count)) {
            throw std::length_error("Grid size " + std::to_string(width) + " x " + std::to_string(height) + " x " +
                                    std::to_string(depth) + " is too large");
        }
        return count;
    }

private:
    std::size_t gridWidth = 0;
    std::size_t gridHeight = 0;
    std::size_t gridDepth = 0;
    CopyOnWrite<std::vector<T>> cellValues;
};

}
