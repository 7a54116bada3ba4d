#pragma once

#include <cstdint>

namespace emberlume {

// Counts the cells that the acceleration grids of one stored effect ask for. At the largest
// grid a field costs 32 MB in memory however short its text, so a reader adds up the cells of
// every field here and checks the total before it allocates any grid: a file cannot make it
// allocate without bound.
class AccelerationGridBudget {
public:
    // All acceleration grids of one effect together; sixteen fields of the largest grid, 512 MiB.
    static constexpr std::uint64_t maxEffectCells = std::uint64_t(1) << 24;

    // Adds x*y*z cells (none when a size is below 1); a size above
    // AccelerationField::maxGridSize raises a DeserializationException.
    void add(std::int32_t x, std::int32_t y, std::int32_t z);
    // A total above maxEffectCells raises a DeserializationException naming the total and the
    // limit.
    void check() const;

    std::uint64_t cells() const { return total; }

private:
    std::uint64_t total = 0;
};

}
