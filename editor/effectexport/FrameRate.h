#pragma once

#include <cstdint>

namespace lumeditor::effectexport {

// Frames per second as a fraction, so that a capture rate such as 7.9 reaches the video
// as 79/10 instead of being cut to 7. Video containers that store a rate store it as
// numerator and denominator (or as the inverse time base); the whole number of frames per
// second is kept only for headers that have nothing better.
struct FrameRate {
    std::uint32_t numerator = 1;
    std::uint32_t denominator = 1;

    static constexpr double maxFramesPerSecond = 1000.0;

    // Whole frames per second; a rate from a fraction reaches the fraction exactly.
    static FrameRate whole(std::uint32_t framesPerSecond);

    // The nearest fraction with a denominator of at most 1000, reduced. Throws a runtime error
    // naming the rate when it is not a number, not above zero or above maxFramesPerSecond.
    static FrameRate fromCaptureRate(double framesPerSecond);

    // Checks both terms are above zero and the rate at most maxFramesPerSecond.
    void validate() const;

    // The rate truncated toward zero.
    std::uint32_t wholeFramesPerSecond() const { return numerator / denominator; }

    // Start of frame `index` in nanoseconds: index x 1e9 x denominator / numerator, rounded down.
    std::int64_t frameStartNanoseconds(std::int64_t index) const;

    bool operator==(const FrameRate&) const = default;
};

}
