#include "editor/rendering/TextureFactory.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace lumeditor::rendering {

namespace {

// OpenGL reads pixel rows at its default unpack alignment of 4 bytes. Rows of 1-, 2- and
// 3-channel images whose length is not a multiple of 4 are copied into padded rows, so the
// driver never reads past the end of the image's bytes.
std::vector<std::uint8_t> alignedRows(const emberlume::ImageResource& image) {
    std::size_t rowBytes = std::size_t{image.width()} * image.channels();
    std::size_t stride = (rowBytes + 3) / 4 * 4;
    std::vector<std::uint8_t> padded(stride * image.height());
    for (std::uint32_t row = 0; row < image.height(); ++row) {
        std::copy_n(image.data().begin() + static_cast<std::ptrdiff_t>(row * rowBytes), rowBytes,
                    padded.begin() + static_cast<std::ptrdiff_t>(row * stride));
    }
    return padded;
}

}

std::vector<std::uint8_t> colorTexturePixels(std::uint32_t width, std::uint32_t height, std::uint8_t r,
                                             std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    std::uint64_t pixels = std::uint64_t{width} * height;
    if (pixels > maxColorTexturePixels) {
        throw std::length_error("Colour texture of " + std::to_string(width) + " x " + std::to_string(height) +
                                " pixels exceeds the limit of " + std::to_string(maxColorTexturePixels) + " pixels");
    }
    std::vector<std::uint8_t> data;
    data.reserve(pixels * 4);
    for (std::uint64_t i = 0; i < pixels; ++i) {
        data.insert(data.end(), {r, g, b, a});
    }
    return data;
}

ImageTextureFormat imageTextureFormat(const emberlume::ImageResource& image) {
    auto dataFormat = image.colorSpace() == emberlume::ColorSpace::srgb ? graphics::TextureDataFormat::srgba8
                                                                        : graphics::TextureDataFormat::rgba8;
    switch (image.channels()) {
    case 1:
        return {dataFormat, graphics::PixelFormat::red};
    case 2:
        return {dataFormat, graphics::PixelFormat::rg};
    case 3:
        return {dataFormat, graphics::PixelFormat::rgb};
    default:
        return {dataFormat, graphics::PixelFormat::rgba};
    }
}

std::unique_ptr<graphics::Texture> createColorTexture(graphics::GraphicsDevice& device, std::uint32_t width,
                                                      std::uint32_t height, std::uint8_t r, std::uint8_t g,
                                                      std::uint8_t b, std::uint8_t a) {
    auto pixels = colorTexturePixels(width, height, r, g, b, a);
    return std::make_unique<graphics::Texture>(device, graphics::TextureDataFormat::rgba8, width, height,
                                               graphics::DataType::uint8, graphics::PixelFormat::rgba, false,
                                               pixels.data());
}

std::unique_ptr<graphics::Texture> createImageTexture(graphics::GraphicsDevice& device,
                                                      const emberlume::ImageResource& image) {
    // With no channels the image holds no bytes, yet the device would read four per pixel.
    if (image.channels() == 0 && image.width() != 0 && image.height() != 0) {
        throw std::invalid_argument("Image \"" + image.name() + "\" of " + std::to_string(image.width()) + " x " +
                                    std::to_string(image.height()) + " pixels has 0 channels");
    }
    // The device reads width x height pixels of the format; an array cut short through the
    // image's mutable accessor must not let it read past the end.
    std::uint64_t needed = emberlume::ImageResource::byteCount(image.width(), image.height(),
                                                               std::min<std::uint32_t>(image.channels(), 4));
    if (image.data().size() < needed) {
        throw std::invalid_argument("Image \"" + image.name() + "\" holds " + std::to_string(image.data().size()) +
                                    " bytes, fewer than the " + std::to_string(needed) + " its size needs");
    }
    auto format = imageTextureFormat(image);
    bool rowsAligned = (std::size_t{image.width()} * image.channels()) % 4 == 0;
    std::vector<std::uint8_t> padded;
    if (!rowsAligned && image.channels() < 4) {
        padded = alignedRows(image);
    }
    const void* pixels = padded.empty() ? image.data().data() : padded.data();
    return std::make_unique<graphics::Texture>(device, format.dataFormat, image.width(), image.height(),
                                               graphics::DataType::uint8, format.pixelFormat, false, pixels);
}

}
