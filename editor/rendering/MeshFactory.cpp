/*
 * Turns the arrays of MeshGeometry into triangle meshes on the device. Each builder computes its
 * arrays as locals, wraps them with bufferOf as pointer and byte count, pairs them with a
 * floatLayout whose entries follow the buffers in order, and sets the draw count through
 * configure. The pointers refer to those locals, so the mesh has to be constructed before the
 * builder returns. The sphere alone is drawn through indices; the other shapes repeat their shared
 * corners and go through triangleMesh.
 */
#include "editor/rendering/MeshFactory.h"

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/rendering/MeshGeometry.h"

namespace lumeditor::rendering {

namespace {

template <typename T>
Mesh::BufferData bufferOf(const std::vector<T>& values) {
    // Multiplied in 64 bits so that the check sees the true size: 2^30 floats are 4294967296
    // bytes, one more than the limit, and would become 0 in the cast below.
    std::uint64_t bytes = std::uint64_t{values.size()} * sizeof(T);
    if (bytes > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("Mesh buffer of " + std::to_string(bytes) + " bytes exceeds the limit of " +
                                std::to_string(std::numeric_limits<std::uint32_t>::max()) + " bytes");
    }
    // Borrows the vector's storage: the result is valid while the vector lives and is not resized.
    return {values.data(), static_cast<std::uint32_t>(bytes), false};
}

// Attribute k reads buffer k at location k, tightly packed floats.
graphics::VertexLayoutDescription floatLayout(std::initializer_list<std::uint32_t> componentCounts) {
    graphics::VertexLayoutDescription layout;
    std::uint32_t location = 0;
    // {3, 3, 2} gives locations 0, 1 and 2 with 3, 3 and 2 floats, so the counts must be listed in
    // the order of the buffers.
    for (auto components : componentCounts) {
        auto& attribute = layout.attributes[location];
        attribute.bufferIndex = location;
        attribute.location = location;
        attribute.elementCount = components;
        attribute.dataType = graphics::DataType::float32;
        ++location;
    }
    layout.attributeCount = location;
    return layout;
}

std::unique_ptr<Mesh> triangleMesh(graphics::GraphicsDevice& device, const std::vector<Mesh::BufferData>& buffers,
                                   const graphics::VertexLayoutDescription& layout, std::size_t vertexCount) {
    auto mesh = std::make_unique<Mesh>(device, Mesh::BufferData{}, buffers, layout, Mesh::Type::arrays,
                                       Mesh::Primitive::triangles);
    mesh->configure(static_cast<std::uint32_t>(vertexCount), 0, 0, 0);
    return mesh;
}

}

std::unique_ptr<Mesh> createScreenQuadMesh(graphics::GraphicsDevice& device) {
    auto positions = screenQuadPositions();
    return triangleMesh(device, {bufferOf(positions)}, floatLayout({4}), positions.size() / 4);
}

std::unique_ptr<Mesh> createSpriteMesh(graphics::GraphicsDevice& device, float width, float height) {
    auto positions = spritePositions(width, height);
    auto normals = spriteNormals();
    auto textureCoords = quadTextureCoords();
    // 18 position floats / 3 make 6 vertices; the normals (18 / 3) and texture coordinates (12 /
    // 2) must come to the same six.
    return triangleMesh(device, {bufferOf(positions), bufferOf(normals), bufferOf(textureCoords)},
                        floatLayout({3, 3, 2}), positions.size() / 3);
}

std::unique_ptr<Mesh> createGroundMesh(graphics::GraphicsDevice& device) {
    auto positions = groundPositions();
    auto textureCoords = quadTextureCoords();
    return triangleMesh(device, {bufferOf(positions), bufferOf(textureCoords)}, floatLayout({3, 2}),
                        positions.size() / 3);
}

std::unique_ptr<Mesh> createGridMesh(graphics::GraphicsDevice& device, float lineWidth, float minimum, float maximum,
                                     float step) {
    auto grid = gridGeometry(lineWidth, minimum, maximum, step);
    return triangleMesh(device, {bufferOf(grid.positions), bufferOf(grid.linePositions)}, floatLayout({4, 4}),
                        grid.vertexCount());
}

std::unique_ptr<Mesh> createSphereMesh(graphics::GraphicsDevice& device, float diameter, std::uint32_t rings,
                                       std::uint32_t segments) {
    auto sphere = sphereGeometry(diameter, rings, segments);
    auto indices = bufferOf(sphere.indices);
    // An empty sphere still gets an (empty) index buffer, so the mesh stays an indexed one.
    static const std::uint32_t noIndex = 0;
    if (indices.data == nullptr) {
        // Just the pointer changes; the byte count stays 0.
        indices.data = &noIndex;
    }
    auto mesh = std::make_unique<Mesh>(
        device, indices,
        std::vector<Mesh::BufferData>{bufferOf(sphere.positions), bufferOf(sphere.normals),
                                      bufferOf(sphere.textureCoords)},
        floatLayout({3, 3, 2}), Mesh::Type::elements, Mesh::Primitive::triangles);
    // Counts indices, not vertices: 3 rings of 4 segments have 12 vertices but 36 indices.
    mesh->configure(static_cast<std::uint32_t>(sphere.indices.size()), 0, 0, 0);
    return mesh;
}

}
