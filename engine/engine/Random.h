#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

// The random draws of particle generation. The standard distributions are not used: their
// algorithms differ between standard libraries, and an effect simulated with one seed has to
// produce the same particles everywhere. Each draw consumes a fixed number of engine outputs,
// so the draw order alone decides the sequence. All functions are generic over a random engine
// with 32-bit outputs (std::mt19937 in the engine); an engine must not be shared between threads.
namespace emberlume::random {

template <typename Engine>
constexpr void requireFullRange32() {
    static_assert(Engine::min() == 0 && Engine::max() == 0xFFFFFFFFu, "the draws expect full 32-bit engine outputs");
}

// Uniform in [0, 1) from exactly two outputs r1, r2: (r1 + r2 * 2^32) / 2^64.
template <typename Engine>
double canonical(Engine& engine) {
    requireFullRange32<Engine>();
    const double low = static_cast<double>(static_cast<std::uint32_t>(engine()));
    const double high = static_cast<double>(static_cast<std::uint32_t>(engine()));
    const double u = (low + high * 4294967296.0) / 18446744073709551616.0;
    // The rounded sum can reach 2^64, which would give 1.
    return u < 1.0 ? u : std::nextafter(1.0, 0.0);
}

// Uniform in [a, b) from one canonical draw.
template <typename Engine>
double uniform(Engine& engine, double a, double b) {
    return canonical(engine) * (b - a) + a;
}

// Uniform integer in [lo, hi] by rejection, consuming one or more outputs. Throws
// std::invalid_argument when lo > hi.
template <typename Engine>
std::int32_t uniformInt(Engine& engine, std::int32_t lo, std::int32_t hi) {
    requireFullRange32<Engine>();
    if (lo > hi) {
        throw std::invalid_argument("Empty integer range [" + std::to_string(lo) + ", " + std::to_string(hi) + "]");
    }
    const std::uint64_t range = static_cast<std::uint64_t>(std::int64_t{hi} - std::int64_t{lo}) + 1;
    constexpr std::uint64_t outputRange = 0xFFFFFFFFu;
    if (range > outputRange) {
        // The whole 32-bit range: every output is a valid draw, and the scaling would be 0.
        return static_cast<std::int32_t>(std::int64_t{lo} + static_cast<std::int64_t>(engine()));
    }
    const std::uint64_t scaling = outputRange / range;
    const std::uint64_t limit = range * scaling;
    std::uint64_t r = 0;
    do {
        r = static_cast<std::uint32_t>(engine());
    } while (r >= limit);
    return static_cast<std::int32_t>(std::int64_t{lo} + static_cast<std::int64_t>(r / scaling));
}

// A normally distributed value in [min, max]: mean (min + max) / 2, standard deviation
// (max - min) / 6, redrawn until it lies in the interval (bounds included). The standard
// variates come in pairs from the polar method; the spare of a pair is used by the same call
// only. Swapped bounds are put in order. Bounds with no finite mean or deviation (NaN,
// infinities, a spread beyond the double range) admit no sensible draw: the midpoint is
// returned without drawing, so the call always returns.
template <typename Engine>
double normal(Engine& engine, double min, double max) {
    if (min > max) {
        std::swap(min, max);
    }
    double mean = (min + max) / 2.0;
    if (std::isinf(mean) && std::isfinite(min) && std::isfinite(max)) {
        mean = min / 2.0 + max / 2.0;
    }
    const double deviation = (max - min) / 6.0;
    if (!std::isfinite(mean) || !std::isfinite(deviation)) {
        return mean;
    }
    double spare = 0.0;
    bool hasSpare = false;
    for (;;) {
        double variate = spare;
        if (hasSpare) {
            hasSpare = false;
        } else {
            double x = 0.0;
            double y = 0.0;
            double r2 = 0.0;
            do {
                x = 2.0 * canonical(engine) - 1.0;
                y = 2.0 * canonical(engine) - 1.0;
                r2 = x * x + y * y;
            } while (r2 > 1.0 || r2 == 0.0);
            const double m = std::sqrt(-2.0 * std::log(r2) / r2);
            variate = y * m;
            spare = x * m;
            hasSpare = true;
        }
        const double candidate = deviation * variate + mean;
        if (candidate >= min && candidate <= max) {
            return candidate;
        }
    }
}

}
