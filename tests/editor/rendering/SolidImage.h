/*
 * Supplies a small uniform picture for tests by repeating one RGBA pixel 16 times and handing the
 * bytes to an ImageResource.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "engine/effect/ImageResource.h"

namespace emberlume::test {

// A 4 x 4 opaque linear image of one colour.
inline ImageResource solidImage(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 16; ++i) {
        pixels.insert(pixels.end(), {r, g, b, 255});
    }
    return ImageResource("solid", 4, 4, 4, ColorSpace::linear, pixels.data());
}

}
