#pragma once

#include "editor/graphics/GraphicsDeviceObject.h"

namespace lumeditor::graphics {

// A write-once device buffer (dynamic buffers are made on the device directly).
class BufferObject final : public GraphicsDeviceObject {
public:
    explicit BufferObject(GraphicsDevice& device);
    // Raises GraphicsDeviceException "Failed to create buffer object" when the device refuses.
    BufferObject(GraphicsDevice& device, BufferType type, std::uint32_t size, const void* data);
    BufferObject(BufferObject&& other) noexcept;
    BufferObject& operator=(BufferObject&& other) noexcept;
    ~BufferObject() override;

    void bind(std::uint32_t index, std::uint32_t offset, std::uint32_t size);
    void upload(std::uint32_t offset, std::uint32_t size, const void* data);
};

}
