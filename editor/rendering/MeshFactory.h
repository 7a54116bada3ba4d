#pragma once

#include <cstdint>
#include <memory>

#include "editor/graphics/GraphicsDevice.h"
#include "editor/rendering/Mesh.h"

namespace lumeditor::rendering {

// The fixed meshes of the pipeline and the material preview, built from the arrays of
// MeshGeometry: static single-precision buffers, attribute k at location k.
std::unique_ptr<Mesh> createScreenQuadMesh(graphics::GraphicsDevice& device);
std::unique_ptr<Mesh> createSpriteMesh(graphics::GraphicsDevice& device, float width, float height);
std::unique_ptr<Mesh> createGroundMesh(graphics::GraphicsDevice& device);
std::unique_ptr<Mesh> createGridMesh(graphics::GraphicsDevice& device, float lineWidth, float minimum, float maximum,
                                     float step);
std::unique_ptr<Mesh> createSphereMesh(graphics::GraphicsDevice& device, float diameter, std::uint32_t rings,
                                       std::uint32_t segments);

}
