/*
 * Checks a blend that mixes a current frame into a stored one and writes the result over the
 * stored pixels. One test compares single pixels with hand-worked results for several weights, the
 * other runs a row of pixels to see that the whole count is processed.
 */
#include "editor/effectexport/LoopFrameBlend.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace lumeditor::effectexport {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

// The weight scales the stored pixel's alpha, and the current pixel fills what that leaves open.
// Colours are divided by the combined alpha, so a fully transparent pair needs the special result
// of all zeros.
TEST(LoopFrameBlendTest, MixesPixelsByWeightAndBoostsTheAlphaOfTheFade) {
    struct Row {
        const char* name;
        Pixel stored;
        Pixel current;
        float weight;
        Pixel expected;
        // Colour channels may come out one lower through truncation.
        int tolerance;
    };
    const Row rows[] = {
        {"weight 0 keeps the current pixel", {10, 20, 30, 255}, {200, 100, 50, 128}, 0.0f, {200, 100, 50, 128}, 1},
        {"both transparent stay transparent and black", {90, 80, 70, 0}, {60, 50, 40, 0}, 0.5f, {0, 0, 0, 0}, 0},
        // a = 0.5, b = 0.5 * 0.5 = 0.25, d = 0.75; red (1 * 0.5 + 0) / 0.75 = 0.667; alpha 0.75 * 1.5 > 1.
        {"half way between opaque pixels", {255, 0, 0, 255}, {0, 0, 255, 255}, 0.5f, {170, 0, 85, 255}, 1},
        // a = 0.25 x 1 = 0.25, b = 0; colour kept, alpha 0.25 x (1 + 2 x 0.25 x 0.75) = 0.34375.
        {"only the stored pixel is visible", {40, 80, 120, 255}, {0, 0, 0, 0}, 0.25f, {40, 80, 120, 87}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The blend overwrites its first argument, so it works on a copy of the const row.
        Pixel stored = row.stored;
        blendLoopFrame(stored.data(), row.current.data(), 1, row.weight);
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_LE(std::abs(int(stored[channel]) - int(row.expected[channel])), row.tolerance) << channel;
        }
        // Alpha has no tolerance: 0.34375 * 255 = 87.66 must come out as 87, and values above 1 as
        // 255.
        EXPECT_EQ(stored[3], row.expected[3]);
    }
}

TEST(LoopFrameBlendTest, BlendsEveryPixelOfTheFrame) {
    std::array<std::uint8_t, 12> stored = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
    const std::array<std::uint8_t, 12> current = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255};
    // At weight 0 each stored pixel must turn into its current one, so a pixel left out keeps its
    // old values and fails.
    blendLoopFrame(stored.data(), current.data(), 3, 0.0f);
    for (std::size_t index = 0; index < stored.size(); ++index) {
        EXPECT_LE(std::abs(int(stored[index]) - int(current[index])), 1) << index;
    }
}

}
}
