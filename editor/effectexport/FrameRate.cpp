/*
 * Turns whole or measured frame rates into checked fractions and derives frame start times from
 * them. Both factories run validate on their result before returning it. The terms are public, so
 * a rate filled in by hand has to go through validate before its numerator is used as a divisor.
 */
#include "editor/effectexport/FrameRate.h"

#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>

namespace lumeditor::effectexport {

namespace {

constexpr std::uint32_t captureRateDenominator = 1000;

std::string describe(const FrameRate& rate) {
    return std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator);
}

}

FrameRate FrameRate::whole(std::uint32_t framesPerSecond) {
    FrameRate rate{framesPerSecond, 1};
    rate.validate();
    return rate;
}

FrameRate FrameRate::fromCaptureRate(double framesPerSecond) {
    // NaN compares false with both bounds, so only the finite test stops it.
    if (!std::isfinite(framesPerSecond) || framesPerSecond <= 0.0 || framesPerSecond > maxFramesPerSecond) {
        throw std::runtime_error("Frame rate " + std::to_string(framesPerSecond) + " is outside (0, " +
                                 std::to_string(maxFramesPerSecond) + "] frames per second");
    }
    // Bounded above, so the product fits; bounded below by rounding to at least one step.
    auto numerator = static_cast<std::uint32_t>(std::llround(framesPerSecond * captureRateDenominator));
    // A rate of 0.0001 gives 0.1, which rounds to 0; it becomes 1/1000 instead.
    if (numerator == 0) {
        numerator = 1;
    }
    // 7.9 arrives as 7900 over 1000, and the divisor 100 leaves 79/10.
    std::uint32_t divisor = std::gcd(numerator, captureRateDenominator);
    FrameRate rate{numerator / divisor, captureRateDenominator / divisor};
    rate.validate();
    return rate;
}

void FrameRate::validate() const {
    if (numerator == 0 || denominator == 0) {
        throw std::runtime_error("Frame rate " + describe(*this) + " must have terms above zero");
    }
    // Multiplying instead of dividing the integers keeps the fraction in the test: 2001/2 is
    // refused, although it truncates to 1000.
    if (static_cast<double>(numerator) > maxFramesPerSecond * static_cast<double>(denominator)) {
        throw std::runtime_error("Frame rate " + describe(*this) + " exceeds the limit of " +
                                 std::to_string(static_cast<int>(maxFramesPerSecond)) + " frames per second");
    }
}

std::int64_t FrameRate::frameStartNanoseconds(std::int64_t index) const {
    // 128-bit intermediate: index x 1e9 x denominator can pass 2^63 for long videos.
    __int128 product = static_cast<__int128>(index) * 1'000'000'000 * denominator;
    // Each start comes from the index, not from added durations, so rounding does not build up: at
    // 79/10 frame 1 starts at 126582278 and frame 79 at exactly 10 seconds.
    return static_cast<std::int64_t>(product / numerator);
}

}
