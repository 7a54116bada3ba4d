/*
 * Ties a device buffer to the lifetime of a C++ object: it is created in the constructor, passed
 * on by moves and released in the destructor. Binding and uploading forward the stored handle to
 * the device.
 */
#include "editor/graphics/BufferObject.h"

namespace lumeditor::graphics {

BufferObject::BufferObject(GraphicsDevice& device) : GraphicsDeviceObject(device) {}

BufferObject::BufferObject(GraphicsDevice& device, BufferType type, std::uint32_t size, const void* data)
    : GraphicsDeviceObject(device) {
    handle = device.createBuffer(type, size, data);
    // Throwing here means ~BufferObject never runs for this object.
    if (handle == invalidHandle) {
        throw GraphicsDeviceException("Failed to create buffer object");
    }
}

BufferObject::BufferObject(BufferObject&& other) noexcept = default;

BufferObject& BufferObject::operator=(BufferObject&& other) noexcept {
    // Moving an object onto itself leaves its buffer untouched.
    if (this != &other) {
        takeOver(other, &GraphicsDevice::destroyBuffer);
    }
    return *this;
}

BufferObject::~BufferObject() {
    release(&GraphicsDevice::destroyBuffer);
}

void BufferObject::bind(std::uint32_t index, std::uint32_t offset, std::uint32_t size) {
    device->bindBuffer(handle, index, offset, size);
}

void BufferObject::upload(std::uint32_t offset, std::uint32_t size, const void* data) {
    device->uploadBufferData(handle, offset, size, data);
}

}
