/*
 * Moves a device handle between owners by swapping the source's handle for invalidHandle, so one
 * object at a time is left to destroy it.
 */
#include "editor/graphics/GraphicsDeviceObject.h"

#include <utility>

namespace lumeditor::graphics {

GraphicsDeviceObject::GraphicsDeviceObject(GraphicsDeviceObject&& other) noexcept
    : device(other.device), handle(std::exchange(other.handle, invalidHandle)) {}

void GraphicsDeviceObject::release(Destroy destroy) noexcept {
    if (handle != invalidHandle) {
        // Destroy operations ignore handles the device does not hold and raise nothing.
        (device->*destroy)(std::exchange(handle, invalidHandle));
    }
}

void GraphicsDeviceObject::takeOver(GraphicsDeviceObject& other, Destroy destroy) noexcept {
    // Must come first: the old handle belongs to the old device.
    release(destroy);
    device = other.device;
    handle = std::exchange(other.handle, invalidHandle);
}

}
