#pragma once

#include "editor/graphics/GraphicsDeviceObject.h"

namespace lumeditor::graphics {

class RenderBuffer final : public GraphicsDeviceObject {
public:
    explicit RenderBuffer(GraphicsDevice& device);
    // Raises GraphicsDeviceException "Failed to create render buffer" when the device refuses.
    RenderBuffer(GraphicsDevice& device, TextureDataFormat format, std::uint32_t width, std::uint32_t height);
    RenderBuffer(RenderBuffer&& other) noexcept;
    RenderBuffer& operator=(RenderBuffer&& other) noexcept;
    ~RenderBuffer() override;
};

}
