#pragma once

#include <cstdint>
#include <vector>

namespace lumeditor::rendering {

// Vertex data of the fixed meshes, single precision, before it goes to the device: the
// builders of MeshFactory upload these arrays one buffer per attribute.
struct GridGeometry {
    // Four floats per vertex (w = 1).
    std::vector<float> positions;
    // The point on the line's centre line each vertex belongs to, four floats per vertex.
    std::vector<float> linePositions;

    std::size_t vertexCount() const { return positions.size() / 4; }
};

struct SphereGeometry {
    std::vector<float> positions;     // three floats per vertex
    std::vector<float> normals;       // three floats per vertex
    std::vector<float> textureCoords; // two floats per vertex
    std::vector<std::uint32_t> indices;

    std::size_t vertexCount() const { return positions.size() / 3; }
};

// Six vertices of four floats covering clip space; x and y give the texture coordinate.
std::vector<float> screenQuadPositions();
// Six vertices of three floats centred on the origin in the plane z = 0.
std::vector<float> spritePositions(float width, float height);
std::vector<float> spriteNormals();
// Texture coordinates of the six quad vertices, shared by the sprite and the ground.
std::vector<float> quadTextureCoords();
// Six vertices of three floats spanning [-1, 1] in x and z at y = -0.1.
std::vector<float> groundPositions();

// Lines of the given width in the plane y = 0 at minimum, minimum + step, ... below
// maximum, parallel to Z and then to X. A step that is not positive and finite yields no
// lines (it would never reach the maximum), as does a maximum not above the minimum.
GridGeometry gridGeometry(float lineWidth, float minimum, float maximum, float step);
// Largest number of lines in one direction; a finer grid would be no use to look at and
// would only exhaust memory.
constexpr std::uint64_t maxGridLines = 100000;

// A UV sphere of `rings` rings from the pole at -Y to the pole at +Y and `segments`
// vertices per ring, the first and last segment meeting at the texture seam. Fewer than two
// rings or segments leave nothing to span and yield empty geometry; so many that a vertex
// number would not fit its 32-bit index throw std::length_error.
SphereGeometry sphereGeometry(float diameter, std::uint32_t rings, std::uint32_t segments);

}
