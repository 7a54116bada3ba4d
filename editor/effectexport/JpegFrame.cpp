#include "editor/effectexport/JpegFrame.h"

#include <stdexcept>

// Kept private to this file: the encoder's flip switch is a global of the library, and other
// files that write images must not see this file change it (nor clash with its symbols).
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace lumeditor::effectexport {

namespace {

constexpr int jpegQuality = 100;
constexpr int rgbaComponents = 4;

void appendBytes(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
    auto* first = static_cast<const std::uint8_t*>(data);
    bytes->insert(bytes->end(), first, first + size);
}

}

std::vector<std::uint8_t> encodeJpegFrame(const std::uint8_t* frame, std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(width) * height * rgbaComponents);
    stbi_flip_vertically_on_write(1);
    if (stbi_write_jpg_to_func(appendBytes, &bytes, static_cast<int>(width), static_cast<int>(height), rgbaComponents,
                               frame, jpegQuality) == 0) {
        throw std::runtime_error("Failed to write frame");
    }
    return bytes;
}

}
