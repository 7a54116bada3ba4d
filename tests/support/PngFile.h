#pragma once

#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace emberlume::test {

inline void checkRgbaSize(int width, int height, const std::vector<std::uint8_t>& pixels) {
    if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        throw std::invalid_argument("PNG of " + std::to_string(width) + " x " + std::to_string(height) +
                                    " pixels given " + std::to_string(pixels.size()) + " bytes");
    }
}

// Writes RGBA bytes as a PNG file so a rendered frame can be looked at, rows top first.
inline void writeTopFirstRgbaPng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& pixels) {
    checkRgbaSize(width, height, pixels);
    if (stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4) == 0) {
        throw std::runtime_error("Failed to write PNG \"" + path + "\"");
    }
}

// The same for rows given bottom first, as OpenGL reads them back.
inline void writeRgbaPng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& pixels) {
    checkRgbaSize(width, height, pixels);
    const auto stride = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> topFirst(pixels.size());
    for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row) {
        std::copy_n(pixels.data() + row * stride, stride, topFirst.data() + (height - 1 - row) * stride);
    }
    writeTopFirstRgbaPng(path, width, height, topFirst);
}

}
