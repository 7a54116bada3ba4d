#pragma once

#include <cstdint>

// Deterministic gradient noise for noise force fields. Every function is pure, allocation-free
// and safe to call from any number of threads at once.
namespace emberlume::noise {

// Gradient values of one simplex corner, selected by a permutation-table hash.
double grad(std::int32_t hash, double x);
double grad(std::int32_t hash, double x, double y);
double grad(std::int32_t hash, double x, double y, double z);
// Dot product of gradient table entry `index` (its low five bits) with (x, y, z, w).
double grad(std::int32_t index, double x, double y, double z, double w);

// Simplex noise, roughly in [-1, 1]; 0 at the origin. Coordinates beyond 2^60 give 0, NaN
// gives NaN.
double simplex(double x);
double simplex(double x, double y);
double simplex(double x, double y, double z);
double simplex(double x, double y, double z, double w);

// Weighted mean of `octaves` layers of simplex noise: layer k is sampled at the coordinates
// times frequency * lacunarity^k and weighted persistence^k, so the range stays that of one
// layer. Zero octaves give 0.
double simplexFBM(std::uint32_t octaves, double frequency, double persistence, double lacunarity, double x);
double simplexFBM(std::uint32_t octaves, double frequency, double persistence, double lacunarity, double x,
                  double y);
double simplexFBM(std::uint32_t octaves, double frequency, double persistence, double lacunarity, double x,
                  double y, double z);
double simplexFBM(std::uint32_t octaves, double frequency, double persistence, double lacunarity, double x,
                  double y, double z, double w);

}
