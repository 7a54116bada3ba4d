#pragma once

#include <vector>

#include "editor/graphics/GraphicsDeviceObject.h"

namespace lumeditor::graphics {

class Texture;

// A framebuffer made of textures and render buffers. The constructors raise
// GraphicsDeviceException: the device's own message for an incomplete framebuffer, or
// "Failed to create frame buffer" when the device refuses otherwise.
class FrameBuffer final : public GraphicsDeviceObject {
public:
    explicit FrameBuffer(GraphicsDevice& device);
    FrameBuffer(GraphicsDevice& device, const std::vector<FrameBufferAttachment>& attachments);
    FrameBuffer(GraphicsDevice& device, FrameBufferAttachment::Buffer buffer, FrameBufferAttachment::Target target,
        std::uint32_t attached);
    FrameBuffer(GraphicsDevice& device, FrameBufferAttachment::Buffer buffer, const Texture& texture);
    FrameBuffer(FrameBuffer&& other) noexcept;
    FrameBuffer& operator=(FrameBuffer&& other) noexcept;
    ~FrameBuffer() override;

    void attach(FrameBufferAttachment::Buffer buffer, FrameBufferAttachment::Target target, std::uint32_t attached);
    void attach(const std::vector<FrameBufferAttachment>& attachments);
    void setDrawBuffers(const std::vector<FrameBufferAttachment::Buffer>& buffers);
    void clearColor(float r, float g, float b, float a);
    void clearDepth(float depth);

private:
    void create(const FrameBufferAttachment* attachments, std::uint32_t count);
};

}
