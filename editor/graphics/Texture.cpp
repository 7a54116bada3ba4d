/*
 * Owns a two-dimensional device texture and keeps the width and height it was created with beside
 * the handle. Uploads go straight to the device and leave the stored size alone; a move carries
 * the size along with the handle.
 */
#include "editor/graphics/Texture.h"

#include <utility>

namespace lumeditor::graphics {

Texture::Texture(GraphicsDevice& device) : GraphicsDeviceObject(device) {}

Texture::Texture(GraphicsDevice& device, TextureDataFormat format, std::uint32_t width, std::uint32_t height,
    DataType dataType, PixelFormat pixelFormat, bool mipmaps, const void* data)
    : GraphicsDeviceObject(device), textureWidth(width), textureHeight(height) {
    handle = device.create2dTexture(format, width, height, dataType, pixelFormat, mipmaps, data);
    if (handle == invalidHandle) {
        throw GraphicsDeviceException("Failed to create texture");
    }
}

// The source's size drops to 0 by 0, matching its empty handle.
Texture::Texture(Texture&& other) noexcept
    : GraphicsDeviceObject(std::move(other)),
      textureWidth(std::exchange(other.textureWidth, 0)),
      textureHeight(std::exchange(other.textureHeight, 0)) {}

Texture& Texture::operator=(Texture&& other) noexcept {
    if (this != &other) {
        // Destroys the texture held so far before the new handle and size replace it.
        takeOver(other, &GraphicsDevice::destroyTexture);
        textureWidth = std::exchange(other.textureWidth, 0);
        textureHeight = std::exchange(other.textureHeight, 0);
    }
    return *this;
}

Texture::~Texture() {
    release(&GraphicsDevice::destroyTexture);
}

// Passes no size to the device, unlike the overload below, which names a position and extent.
void Texture::upload(DataType dataType, PixelFormat pixelFormat, const void* data) {
    device->uploadTextureData(handle, dataType, pixelFormat, data);
}

void Texture::upload(int x, int y, std::uint32_t width, std::uint32_t height, DataType dataType,
    PixelFormat pixelFormat, const void* data) {
    device->uploadTextureData(handle, x, y, width, height, dataType, pixelFormat, data);
}

void* Texture::internalId() const {
    return device->getInternalTextureId(handle);
}

}
