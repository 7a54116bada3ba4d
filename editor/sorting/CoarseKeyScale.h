#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace lumeditor::sorting {

// Maps 64-bit keys onto 32 bits without ever putting two keys against their order: a key's place
// in the range that holds most keys, shifted down until that range fits 32 bits (keys below or
// above it count as its ends). Neighbours may become equal; the full keys then tell them apart.
// A range of at most 2^32 values that holds every key loses nothing.
class CoarseKeyScale {
public:
    CoarseKeyScale() = default;
    // A range given upside down is taken as the single value `lowest`.
    CoarseKeyScale(std::uint64_t lowest, std::uint64_t highest)
        : lowest(lowest), highest(std::max(lowest, highest)) {
        while (((this->highest - lowest) >> shift) > std::numeric_limits<std::uint32_t>::max()) {
            ++shift;
        }
    }

    std::uint32_t operator()(std::uint64_t key) const {
        return static_cast<std::uint32_t>((std::clamp(key, lowest, highest) - lowest) >> shift);
    }

    bool contains(std::uint64_t key) const { return key >= lowest && key <= highest; }
    // Whether every key of the range keeps its own 32-bit value.
    bool lossless() const { return shift == 0; }
    // The 32-bit key of the range's end.
    std::uint32_t largest() const { return (*this)(highest); }

private:
    std::uint64_t lowest = 0;
    std::uint64_t highest = 0;
    std::uint32_t shift = 0;
};

}
