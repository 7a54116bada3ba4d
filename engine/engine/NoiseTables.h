#pragma once

#include <array>
#include <cstdint>

// The constant tables of the simplex noise. Only Noise.cpp and its tests include this header.
namespace emberlume::noise {

// The 256-entry permutation of Ken Perlin's improved noise reference implementation.
extern const std::array<std::uint8_t, 256> permutationTable;

// Entry 8k + m has 0 in component k; bits 2, 1 and 0 of m negate the other three components.
extern const std::array<std::array<std::int8_t, 4>, 32> gradTable4d;

// Ranks (0 smallest to 3 largest) of the four cell offsets, indexed by their six pairwise
// comparisons; indices no ordering produces hold zeros.
extern const std::array<std::array<std::int8_t, 4>, 64> simplexTable4d;

}
