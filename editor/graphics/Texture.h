#pragma once

#include "editor/graphics/GraphicsDeviceObject.h"

namespace lumeditor::graphics {

// A two-dimensional texture that remembers its size, so the user interface can show it.
class Texture final : public GraphicsDeviceObject {
public:
    explicit Texture(GraphicsDevice& device);
    // Raises GraphicsDeviceException "Failed to create texture" when the device refuses.
    Texture(GraphicsDevice& device, TextureDataFormat format, std::uint32_t width, std::uint32_t height,
        DataType dataType, PixelFormat pixelFormat, bool mipmaps, const void* data);
    Texture(Texture&& other) noexcept;
    Texture& operator=(Texture&& other) noexcept;
    ~Texture() override;

    void upload(DataType dataType, PixelFormat pixelFormat, const void* data);
    void upload(int x, int y, std::uint32_t width, std::uint32_t height, DataType dataType, PixelFormat pixelFormat,
        const void* data);

    std::uint32_t width() const { return textureWidth; }
    std::uint32_t height() const { return textureHeight; }
    // The id the immediate-mode user interface takes for an image.
    void* internalId() const;

private:
    std::uint32_t textureWidth = 0;
    std::uint32_t textureHeight = 0;
};

}
