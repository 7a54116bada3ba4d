/*
 * Turns an image upside down within its own buffer by swapping whole rows from both ends towards
 * the middle.
 */
#include "editor/assets/ImageRows.h"

#include <algorithm>
#include <cstddef>

namespace lumeditor::assets {

void flipRows(std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height, std::uint32_t channels) {
    const std::size_t rowBytes = std::size_t(width) * channels;
    // Empty rows or a buffer too short for the stated size leave the pixels untouched.
    if (rowBytes == 0 || pixels.size() < rowBytes * height) {
        return;
    }
    // With 5 rows, 0 swaps with 4 and 1 with 3; row 2 stays.
    for (std::size_t top = 0, bottom = height; top + 1 < bottom; ++top, --bottom) {
        std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(top * rowBytes),
                         pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * rowBytes),
                         pixels.begin() + static_cast<std::ptrdiff_t>((bottom - 1) * rowBytes));
    }
}

}
