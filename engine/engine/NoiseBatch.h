#pragma once

#include <cstdint>
#include <span>

// Simplex and fractal noise of many points at once, one array per coordinate. Every result is
// bit for bit the one-point function's (Noise.h) at the same point: the same floating-point
// operations run in the same order for each point, only laid out so the compiler can evaluate
// several points per instruction. Pure, allocation-free and safe to call from any number of
// threads at once. Every array must have the length of `out` (std::invalid_argument otherwise).
namespace emberlume::noise {

// The vector instructions blocks of points run on: the widest the processor has, the four-lane
// ones of AVX2 (two-lane where the processor lacks them), or the two-lane ones every x86-64
// processor has. Tests select each, so every way a processor may take is checked on any machine
// that has it. The results are the same.
enum class BlockWidth { widest, fourLanes, twoLanes };

void simplexBatch(std::span<const double> x, std::span<const double> y, std::span<double> out,
                  BlockWidth width = BlockWidth::widest);
void simplexBatch(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                  std::span<double> out, BlockWidth width = BlockWidth::widest);
void simplexBatch(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                  std::span<const double> w, std::span<double> out, BlockWidth width = BlockWidth::widest);

void simplexFBMBatch(std::uint32_t octaves, double frequency, double persistence, double lacunarity,
                     std::span<const double> x, std::span<const double> y, std::span<double> out);
void simplexFBMBatch(std::uint32_t octaves, double frequency, double persistence, double lacunarity,
                     std::span<const double> x, std::span<const double> y, std::span<const double> z,
                     std::span<double> out);
void simplexFBMBatch(std::uint32_t octaves, double frequency, double persistence, double lacunarity,
                     std::span<const double> x, std::span<const double> y, std::span<const double> z,
                     std::span<const double> w, std::span<double> out);

}
