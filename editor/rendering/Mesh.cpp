/*
 * Creates, fills and destroys the device buffers and vertex layout of one geometry, keeping their
 * handles in a description that doubles as the record of what to free. `build` makes the objects
 * but leaves the draw range empty, so `configure` must set the counts before there is anything to
 * draw. Moves hand the description over and reset the source, which leaves one mesh responsible
 * for each handle.
 */
#include "editor/rendering/Mesh.h"

#include <algorithm>

namespace lumeditor::rendering {

namespace {

std::uint32_t createBuffer(graphics::GraphicsDevice& device, graphics::BufferType type, const Mesh::BufferData& data) {
    return data.dynamic ? device.createDynamicBuffer(type, data.size, data.data)
                        : device.createBuffer(type, data.size, data.data);
}

}

Mesh::Mesh(graphics::GraphicsDevice& device) : device(&device) {}

Mesh::Mesh(graphics::GraphicsDevice& device, const graphics::GeometryDescription& description)
    : device(&device), description(description) {}

Mesh::Mesh(graphics::GraphicsDevice& device, const BufferData& indexData, const std::vector<BufferData>& attributeData,
           const graphics::VertexLayoutDescription& layout, Type type, Primitive primitive)
    : device(&device) {
    build(indexData, attributeData, layout, type, primitive);
}

Mesh::Mesh(Mesh&& other) noexcept : device(other.device), description(other.description) {
    // Without the reset both destructors would destroy the same handles.
    other.description = graphics::GeometryDescription();
}

Mesh& Mesh::operator=(Mesh&& other) noexcept {
    if (this != &other) {
        // The old handles must go while `device` still points to the device that made them.
        release();
        device = other.device;
        description = other.description;
        other.description = graphics::GeometryDescription();
    }
    return *this;
}

Mesh::~Mesh() {
    release();
}

void Mesh::build(const BufferData& indexData, const std::vector<BufferData>& attributeData,
                 const graphics::VertexLayoutDescription& layout, Type type, Primitive primitive) {
    description.type = type;
    description.primitive = primitive;
    // A freshly built mesh counts as empty until its range is configured.
    configure(0, 0, 0, 0);
    description.indexBuffer = indexData.data != nullptr
                                  ? createBuffer(*device, graphics::BufferType::index, indexData)
                                  : graphics::invalidHandle;
    // The description has a fixed number of attribute slots; the limit keeps the loop inside them.
    auto count = std::min<std::size_t>(attributeData.size(), graphics::maxVertexAttributes);
    for (std::size_t i = 0; i < count; ++i) {
        description.attributeBuffers[i] = createBuffer(*device, graphics::BufferType::attribute, attributeData[i]);
        // Raised after each creation, so the count covers just the buffers that exist if a later
        // one throws.
        description.attributeBufferCount = static_cast<std::uint32_t>(i + 1);
    }
    // Comes last because the layout refers to the buffers made above.
    description.vertexLayout = device->createVertexLayout(description.indexBuffer, description.attributeBuffers.data(),
                                                          description.attributeBufferCount, layout);
}

void Mesh::configure(std::uint32_t elementCount, std::uint32_t firstIndex, std::int32_t baseVertex,
                     std::uint32_t instanceCount) {
    description.count = elementCount;
    description.first = firstIndex;
    description.baseVertex = baseVertex;
    description.instanceCount = instanceCount;
}

void Mesh::uploadIndexBufferData(const void* data, std::uint32_t size) {
    upload(description.indexBuffer, data, size);
}

void Mesh::uploadAttributeBufferData(const void* data, std::uint32_t size, std::uint32_t bufferIndex) {
    // Guards the array access below; a slot within range but without a buffer is caught in
    // `upload`.
    if (bufferIndex >= graphics::maxVertexAttributes) {
        return;
    }
    upload(description.attributeBuffers[bufferIndex], data, size);
}

bool Mesh::empty() const {
    if (description.type == Type::arraysInstanced || description.type == Type::elementsInstanced) {
        return description.instanceCount == 0;
    }
    return description.count == 0;
}

void Mesh::upload(std::uint32_t buffer, const void* data, std::uint32_t size) {
    if (size == 0 || buffer == graphics::invalidHandle) {
        return;
    }
    // Growing has to precede the write: 300 bytes for a 256-byte buffer resize it to 300, and a
    // later 100 bytes leave that size alone.
    if (device->getBufferSize(buffer) < size) {
        device->resizeBuffer(buffer, size);
    }
    device->uploadBufferData(buffer, 0, size, data);
}

// Used by the destructor and by move assignment. The final reset forgets the destroyed handles, so
// a repeated call finds nothing to destroy.
void Mesh::release() noexcept {
    for (std::uint32_t i = 0; i < description.attributeBufferCount; ++i) {
        device->destroyBuffer(description.attributeBuffers[i]);
    }
    if (description.indexBuffer != graphics::invalidHandle) {
        device->destroyBuffer(description.indexBuffer);
    }
    if (description.vertexLayout != graphics::invalidHandle) {
        device->destroyVertexLayout(description.vertexLayout);
    }
    description = graphics::GeometryDescription();
}

}
