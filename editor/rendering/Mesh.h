#pragma once

#include <cstdint>
#include <vector>

#include "editor/graphics/GraphicsDevice.h"

namespace lumeditor::rendering {

// The device objects of one geometry (attribute buffers, an optional index buffer
// and the vertex layout binding them) with the description a draw command copies. The mesh
// owns every handle in its description; it must not outlive its device.
class Mesh {
public:
    struct BufferData {
        const void* data = nullptr;
        std::uint32_t size = 0;
        // Created with the device's dynamic-buffer operation, for data streamed every frame.
        bool dynamic = false;
    };

    using Type = graphics::GeometryDescription::Type;
    using Primitive = graphics::GeometryDescription::Primitive;

    explicit Mesh(graphics::GraphicsDevice& device);
    // Takes over the description and every handle in it.
    Mesh(graphics::GraphicsDevice& device, const graphics::GeometryDescription& description);
    Mesh(graphics::GraphicsDevice& device, const BufferData& indexData, const std::vector<BufferData>& attributeData,
         const graphics::VertexLayoutDescription& layout, Type type, Primitive primitive);
    Mesh(Mesh&& other) noexcept;
    Mesh& operator=(Mesh&& other) noexcept;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    ~Mesh();

    // Creates the index buffer (when the index data has a pointer), one attribute buffer per
    // entry (at most 16, further entries ignored) and the vertex layout over them.
    void build(const BufferData& indexData, const std::vector<BufferData>& attributeData,
               const graphics::VertexLayoutDescription& layout, Type type, Primitive primitive);
    void configure(std::uint32_t elementCount, std::uint32_t firstIndex, std::int32_t baseVertex,
                   std::uint32_t instanceCount);

    // Streams bytes to offset 0, growing the buffer first when it is too small; a buffer
    // never shrinks. Nothing happens for 0 bytes, an index above 15 or a missing buffer.
    void uploadIndexBufferData(const void* data, std::uint32_t size);
    void uploadAttributeBufferData(const void* data, std::uint32_t size, std::uint32_t bufferIndex);

    const graphics::GeometryDescription& geometry() const { return description; }
    // Instanced types are empty without instances, the others without elements.
    bool empty() const;
    explicit operator bool() const { return description.vertexLayout != graphics::invalidHandle; }

private:
    void release() noexcept;
    void upload(std::uint32_t buffer, const void* data, std::uint32_t size);

    graphics::GraphicsDevice* device;
    graphics::GeometryDescription description;
};

}
