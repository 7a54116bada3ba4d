/*
 * Ties a sampler's creation and destruction on the device to an object's lifetime.
 */
#include "editor/graphics/Sampler.h"

namespace lumeditor::graphics {

Sampler::Sampler(GraphicsDevice& device) : GraphicsDeviceObject(device) {}

Sampler::Sampler(GraphicsDevice& device, TextureFilter filter, TextureWrapMode mode, bool mipmaps)
    : GraphicsDeviceObject(device) {
    handle = device.createSampler(filter, mode, mipmaps);
    if (handle == invalidHandle) {
        throw GraphicsDeviceException("Failed to create sampler");
    }
}

// The base move is enough, since this class adds no fields of its own.
Sampler::Sampler(Sampler&& other) noexcept = default;

Sampler& Sampler::operator=(Sampler&& other) noexcept {
    if (this != &other) {
        takeOver(other, &GraphicsDevice::destroySampler);
    }
    return *this;
}

Sampler::~Sampler() {
    // Done here because the base destructor releases nothing.
    release(&GraphicsDevice::destroySampler);
}

}
