/*
 * Ties a render buffer's creation and destruction on the device to an object's lifetime, with the
 * handle passing along on a move.
 */
#include "editor/graphics/RenderBuffer.h"

namespace lumeditor::graphics {

RenderBuffer::RenderBuffer(GraphicsDevice& device) : GraphicsDeviceObject(device) {}

RenderBuffer::RenderBuffer(GraphicsDevice& device, TextureDataFormat format, std::uint32_t width, std::uint32_t height)
    : GraphicsDeviceObject(device) {
    handle = device.createRenderBuffer(format, width, height);
    if (handle == invalidHandle) {
        throw GraphicsDeviceException("Failed to create render buffer");
    }
}

RenderBuffer::RenderBuffer(RenderBuffer&& other) noexcept = default;

RenderBuffer& RenderBuffer::operator=(RenderBuffer&& other) noexcept {
    // Without this test, takeOver would destroy the object's own buffer and leave it empty.
    if (this != &other) {
        takeOver(other, &GraphicsDevice::destroyRenderBuffer);
    }
    return *this;
}

RenderBuffer::~RenderBuffer() {
    release(&GraphicsDevice::destroyRenderBuffer);
}

}
