/*
 * Ties a device frame buffer to the lifetime of a C++ object and forwards attachment, draw buffer
 * and clear calls with its handle. The constructors that take attachments all end in create, which
 * obtains the handle; the one taking only a device creates nothing. Moves and the destructor name
 * destroyFrameBuffer as the matching way to give the handle up.
 */
#include "editor/graphics/FrameBuffer.h"

#include "editor/graphics/Texture.h"

namespace lumeditor::graphics {

FrameBuffer::FrameBuffer(GraphicsDevice& device) : GraphicsDeviceObject(device) {}

FrameBuffer::FrameBuffer(GraphicsDevice& device, const std::vector<FrameBufferAttachment>& attachments)
    : GraphicsDeviceObject(device) {
    create(attachments.data(), static_cast<std::uint32_t>(attachments.size()));
}

FrameBuffer::FrameBuffer(GraphicsDevice& device, FrameBufferAttachment::Buffer buffer,
    FrameBufferAttachment::Target target, std::uint32_t attached)
    : GraphicsDeviceObject(device) {
    FrameBufferAttachment attachment(buffer, target, attached);
    // The single attachment is passed as an array of one, and the local lives until create
    // returns.
    create(&attachment, 1);
}

// Only the texture's device handle is passed on; the Texture object itself is not kept.
FrameBuffer::FrameBuffer(GraphicsDevice& device, FrameBufferAttachment::Buffer buffer, const Texture& texture)
    : FrameBuffer(device, buffer, FrameBufferAttachment::Target::texture, texture.deviceHandle()) {}

FrameBuffer::FrameBuffer(FrameBuffer&& other) noexcept = default;

FrameBuffer& FrameBuffer::operator=(FrameBuffer&& other) noexcept {
    if (this != &other) {
        takeOver(other, &GraphicsDevice::destroyFrameBuffer);
    }
    return *this;
}

FrameBuffer::~FrameBuffer() {
    release(&GraphicsDevice::destroyFrameBuffer);
}

void FrameBuffer::create(const FrameBufferAttachment* attachments, std::uint32_t count) {
    handle = device->createFrameBuffer(attachments, count);
    // create runs inside constructors, so this exception leaves no FrameBuffer behind and its
    // destructor doesn't run.
    if (handle == invalidHandle) {
        throw GraphicsDeviceException("Failed to create frame buffer");
    }
}

void FrameBuffer::attach(
    FrameBufferAttachment::Buffer buffer, FrameBufferAttachment::Target target, std::uint32_t attached) {
    device->setFrameBufferAttachment(handle, FrameBufferAttachment(buffer, target, attached));
}

void FrameBuffer::attach(const std::vector<FrameBufferAttachment>& attachments) {
    // An empty list arrives as a count of 0 with a pointer that may be null.
    device->setFrameBufferAttachments(handle, attachments.data(), static_cast<std::uint32_t>(attachments.size()));
}

void FrameBuffer::setDrawBuffers(const std::vector<FrameBufferAttachment::Buffer>& buffers) {
    device->setFrameBufferDrawBuffers(handle, buffers.data(), static_cast<std::uint32_t>(buffers.size()));
}

void FrameBuffer::clearColor(float r, float g, float b, float a) {
    device->clearFrameBufferColor(handle, r, g, b, a);
}

void FrameBuffer::clearDepth(float depth) {
    device->clearFrameBufferDepth(handle, depth);
}

}
