#pragma once

#include <cstdint>

// The arithmetic shared by the one-point and the batched simplex noise, so both run the very
// same operations in the same order and agree bit for bit. Only Noise.cpp, NoiseBatch.cpp and
// their tests include this header.
//
// Every choice here is written as a selection between values computed unconditionally: the
// batched noise evaluates these functions for many points in one loop, which the compiler can
// only turn into vector code when no lane has to branch.
namespace emberlume::noise::kernel {

inline constexpr double skew2 = 0.366025403;
inline constexpr double unskew2 = 0.211324865;
inline constexpr double unskew2Twice = 0.42264973;
inline constexpr double skew3 = 1.0 / 3.0;
inline constexpr double unskew3 = 1.0 / 6.0;
inline constexpr double skew4 = 0.3090169944;
inline constexpr double unskew4 = 0.1381966011;
inline constexpr double unskew4Twice = 0.2763932022;
inline constexpr double unskew4Thrice = 0.41458980330000006;
inline constexpr double unskew4Four = 0.5527864044;

inline constexpr double scale2 = 45.23065;
inline constexpr double scale3 = 32.0;
inline constexpr double scale4 = 27.0;

inline double pow4(double t) {
    const double t2 = t * t;
    return t2 * t2;
}

// A corner further away than the kernel radius contributes nothing.
inline double corner(double t, double gradient) {
    const double contribution = pow4(t) * gradient;
    return t < 0.0 ? 0.0 : contribution;
}

// The hash's integer type is free: the batched noise keeps it as wide as the doubles it selects
// between, so the selections stay in one vector lane each.
template <typename Int>
double gradient2(Int hash, double x, double y) {
    const Int h = hash & 63;
    const double u = h < 4 ? x : y;
    const double v = h < 4 ? y : x;
    const double twiceV = 2.0 * v;
    const double negatedTwiceV = -2.0 * v;
    return ((h & 1) ? -u : u) + ((h & 2) ? negatedTwiceV : twiceV);
}

template <typename Int>
double gradient3(Int hash, double x, double y, double z) {
    const Int h = hash & 15;
    const double u = h < 8 ? x : y;
    const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

// The octaves of the fractal sum: calls `addLayer(frequency, amplitude)` for every octave that
// adds something and returns the sum of their amplitudes, the weighted mean's divisor.
template <typename AddLayer>
double fractalOctaves(std::uint32_t octaves, double frequency, double persistence, double lacunarity,
                      AddLayer addLayer) {
    double weight = 0.0;
    double amplitude = 1.0;
    double f = frequency;
    for (std::uint32_t octave = 0; octave < octaves; ++octave) {
        // Once the amplitude has vanished every later octave adds nothing; stopping also keeps
        // a huge octave count from stalling a step.
        if (amplitude == 0.0) {
            break;
        }
        addLayer(f, amplitude);
        weight += amplitude;
        f *= lacunarity;
        amplitude *= persistence;
    }
    return weight;
}

}
