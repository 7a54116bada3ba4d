#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/graphics/GraphicsDevice.h"
#include "editor/graphics/Texture.h"
#include "engine/effect/ImageResource.h"

namespace lumeditor::rendering {

// How an image resource's bytes go to the device.
struct ImageTextureFormat {
    graphics::TextureDataFormat dataFormat;
    graphics::PixelFormat pixelFormat;
};

// width x height pixels of (r, g, b, a); the size is counted in 64 bits and refused with
// std::length_error above `maxColorTexturePixels`.
std::vector<std::uint8_t> colorTexturePixels(std::uint32_t width, std::uint32_t height, std::uint8_t r,
                                             std::uint8_t g, std::uint8_t b, std::uint8_t a);
constexpr std::uint64_t maxColorTexturePixels = std::uint64_t{16384} * 16384;

// sRGB images become srgba8 textures, linear ones rgba8; the pixel format follows the
// channel count (1 red, 2 rg, 3 rgb, otherwise rgba).
ImageTextureFormat imageTextureFormat(const emberlume::ImageResource& image);

std::unique_ptr<graphics::Texture> createColorTexture(graphics::GraphicsDevice& device, std::uint32_t width,
                                                      std::uint32_t height, std::uint8_t r, std::uint8_t g,
                                                      std::uint8_t b, std::uint8_t a);
std::unique_ptr<graphics::Texture> createImageTexture(graphics::GraphicsDevice& device,
                                                      const emberlume::ImageResource& image);

}
