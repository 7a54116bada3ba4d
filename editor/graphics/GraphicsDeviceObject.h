#pragma once

#include <cstdint>

#include "editor/graphics/GraphicsDevice.h"

namespace lumeditor::graphics {

// Owns one handle of one kind on one device and releases it when it dies. The common base
// lets the graphics resource collection keep any kind by name. Objects move, never copy; a
// moved-from object is empty and releases nothing. An object must not outlive its device.
class GraphicsDeviceObject {
public:
    explicit GraphicsDeviceObject(GraphicsDevice& device) : device(&device) {}
    virtual ~GraphicsDeviceObject() = default;
    GraphicsDeviceObject(const GraphicsDeviceObject&) = delete;
    GraphicsDeviceObject& operator=(const GraphicsDeviceObject&) = delete;

    explicit operator bool() const { return handle != invalidHandle; }
    std::uint32_t deviceHandle() const { return handle; }

protected:
    using Destroy = void (GraphicsDevice::*)(std::uint32_t);

    GraphicsDeviceObject(GraphicsDeviceObject&& other) noexcept;

    // Releases the handle held, if any, through the device's destroy operation of the kind.
    void release(Destroy destroy) noexcept;
    // Releases the handle held, then takes over the other's device and handle.
    void takeOver(GraphicsDeviceObject& other, Destroy destroy) noexcept;

    GraphicsDevice* device;
    std::uint32_t handle = invalidHandle;
};

}
