/*
 * Lays the stored RGBA frame, its alpha scaled by the weight, over the current one and writes the
 * result into the stored frame; weight 1 favours the stored frame, weight 0 the current one.
 */
#include "editor/effectexport/LoopFrameBlend.h"

#include <algorithm>
#include <cstddef>

namespace lumeditor::effectexport {

namespace {

std::uint8_t toByte(float value) {
    if (value > 1.0f) {
        return 255;
    }
    // The values are sums of non-negative terms, so truncation stays within 0 to 255.
    return static_cast<std::uint8_t>(std::max(value, 0.0f) * 255.0f);
}

}

void blendLoopFrame(std::uint8_t* stored, const std::uint8_t* current, std::uint32_t pixelCount, float weight) {
    const float t = weight;
    for (std::size_t pixel = 0; pixel < pixelCount; ++pixel) {
        std::uint8_t* f = stored + pixel * 4;
        const std::uint8_t* g = current + pixel * 4;
        const float a = (f[3] / 255.0f) * t;
        const float b = (g[3] / 255.0f) * (1.0f - t) * (1.0f - a);
        const float d = a + b;
        // Keeps the division defined where both pixels are transparent.
        const float m = std::max(0.001f, d);
        for (int channel = 0; channel < 3; ++channel) {
            f[channel] = toByte(((f[channel] / 255.0f) * a + (g[channel] / 255.0f) * b) / m);
        }
        // The factor lifts alpha mid-blend: two opaque pixels at weight 0.5 give 0.5 + 0.25 =
        // 0.75, times 1.5 is 1.125, which toByte caps at 255.
        f[3] = toByte(d * (1.0f + 2.0f * t * (1.0f - t)));
    }
}

}
