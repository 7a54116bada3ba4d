/*
 * Makes test animations, reads finished ones back through Pillow and offers the byte and pixel
 * helpers to compare them. Decoding runs a Python script that prints the sizes and durations and
 * leaves the raw frames as files, which decodeWithPillow then collects. Pixels are tightly packed
 * RGBA, four bytes each, throughout.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ProcessRunner.h"
#include "tests/support/ScratchFolder.h"

namespace emberlume::test {

using Rgba = std::vector<std::uint8_t>;

// A soft-edged disc moving across the frame, its colour changing with time, over either a
// transparent background or an opaque diagonal gradient.
inline Rgba movingDiscFrame(int width, int height, int frame, int frameCount, bool opaqueBackground) {
    Rgba pixels(static_cast<std::size_t>(width) * height * 4);
    // Runs from 0 to 1 inclusive: five frames give 0, 0.25, 0.5, 0.75 and 1. A single frame stays
    // at 0 instead of dividing by zero.
    double t = frameCount > 1 ? static_cast<double>(frame) / (frameCount - 1) : 0.0;
    double centreX = width * (0.2 + 0.6 * t);
    // The height follows half a sine wave, from 30% of the frame to 70% at t = 0.5 and back.
    double centreY = height * (0.3 + 0.4 * std::sin(t * 3.14159));
    double radius = std::min(width, height) * 0.3;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            double distance = std::hypot(x + 0.5 - centreX, y + 0.5 - centreY);
            // The edge is a ramp three pixels wide: 1 from 1.5 pixels inside the radius, 0.5 on
            // it, 0 from 1.5 pixels outside.
            double coverage = std::clamp((radius - distance) / 3.0 + 0.5, 0.0, 1.0);
            double discRed = 255.0 * (1.0 - t);
            double discGreen = 40.0 + 180.0 * coverage;
            double discBlue = 255.0 * t;
            if (opaqueBackground) {
                double backRed = 255.0 * x / width;
                double backBlue = 255.0 * y / height;
                p[0] = static_cast<std::uint8_t>(std::lround(backRed + (discRed - backRed) * coverage));
                p[1] = static_cast<std::uint8_t>(std::lround(60.0 + (discGreen - 60.0) * coverage));
                p[2] = static_cast<std::uint8_t>(std::lround(backBlue + (discBlue - backBlue) * coverage));
                p[3] = 255;
            } else {
                // Colour is not multiplied by alpha, so even fully transparent pixels carry the
                // disc's red and blue.
                p[0] = static_cast<std::uint8_t>(std::lround(discRed));
                p[1] = static_cast<std::uint8_t>(std::lround(discGreen));
                p[2] = static_cast<std::uint8_t>(std::lround(discBlue));
                p[3] = static_cast<std::uint8_t>(std::lround(255.0 * coverage));
            }
        }
    }
    return pixels;
}

// A file that cannot be opened gives an empty vector without an error, so callers that compare two
// files should also check for content.
inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What Pillow makes of an animation: frames as shown, composited, top row first.
struct DecodedAnimation {
    int width = 0;
    int height = 0;
    // In milliseconds, one for each entry of frames at the same index.
    std::vector<int> durations;
    std::vector<Rgba> frames;
};

// Pillow is installed for the system's interpreter, so it is called by its full path.
inline DecodedAnimation decodeWithPillow(const std::filesystem::path& file, const std::filesystem::path& folder) {
    // The script writes its frame files into folder, so a test that lists the folder must do so
    // before this call.
    ProcessResult result = runProcess(
        {"/usr/bin/python3", EMBERLUME_EFFECTEXPORT_SCRIPT_DIR "/decode_animation.py", file.string(), folder.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    DecodedAnimation decoded;
    std::istringstream line(result.output);
    int count = 0;
    // The output starts with count, width and height, followed by one duration per frame. If
    // nothing can be parsed the count stays 0 and the result has no frames, which is why callers
    // check the number.
    line >> count >> decoded.width >> decoded.height;
    for (int i = 0; i < count; ++i) {
        int duration = 0;
        line >> duration;
        decoded.durations.push_back(duration);
        decoded.frames.push_back(readBytes(folder / ("frame_" + std::to_string(i) + ".rgba")));
    }
    return decoded;
}

// The frame turned upside down: rows as written bottom-up show top-down.
inline Rgba flipRows(const Rgba& pixels, int width, int height) {
    Rgba flipped(pixels.size());
    std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        // Row y lands at height - 1 - y, so of three rows the first and last swap and the middle
        // stays. The buffer must hold exactly width * height pixels.
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y * rowBytes), rowBytes,
            flipped.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * rowBytes));
    }
    return flipped;
}

// The distance between the colours of two RGBA pixels, alpha aside: the sum of the channel
// differences.
inline int l1(const std::uint8_t* a, const std::uint8_t* b) {
    // The bytes are promoted to int before subtracting, so differences cannot wrap; the result
    // lies between 0 and 765.
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

}
