#pragma once

#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/effect/MeshResource.h"

namespace emberlume::test {

// Triangles of the unit square in the plane z = 0, clockwise seen from +Z (front faces), or
// counter-clockwise (back faces). The lower-left triangle alone has no normals or texture
// coordinates.
inline MeshResource squareMesh(bool lowerLeftOnly, bool clockwise) {
    MeshResource mesh("square");
    mesh.positions() = {{-0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}};
    mesh.faces() = {0, 1, 2};
    if (!lowerLeftOnly) {
        mesh.faces().insert(mesh.faces().end(), {2, 1, 3});
        mesh.normals() = std::vector<glm::vec3>(4, glm::vec3(0, 0, 1));
        mesh.textureCoords() = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    }
    for (std::size_t i = 0; !clockwise && i < mesh.faces().size(); i += 3) {
        std::swap(mesh.faces()[i + 1], mesh.faces()[i + 2]);
    }
    return mesh;
}

}
