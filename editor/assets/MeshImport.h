#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "editor/assets/MeshNormalsAutoGeneration.h"
#include "engine/effect/MeshResource.h"

namespace lumeditor::assets {

// Extensions, lower case with the dot, that loadMesh reads.
extern const std::set<std::string> supportedMeshImportTypes;

// Largest mesh file that is read into memory.
constexpr std::uint64_t maxMeshFileBytes = std::uint64_t(256) << 20;

// What the OBJ parser reports about a file that still loaded, for the caller to log: its
// error text at error level, its warning text at warning level.
struct MeshImportMessages {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

// Reads an OBJ or PLY file (extension in any letter case), computes normals as `mode` asks
// when the file has none, negates them all when `reverseNormals` is set, and fills normals
// and texture coordinates up to one per position with zeros. Every face index lies below the
// position count. A mesh with a value that is not finite, or without a triangle, is refused.
// Failures raise std::runtime_error and return nothing. The loaders log their progress at
// debug level.
emberlume::MeshResource loadMesh(const std::filesystem::path& path, MeshNormalsAutoGeneration mode,
                                 bool reverseNormals, MeshImportMessages* messages = nullptr);

// An OBJ file's mesh: corners that repeat a (position, normal, texture coordinate) triple
// share one vertex, and each triangle's first and third corner are swapped. Normals only
// when the file gives some.
emberlume::MeshResource loadMeshOBJ(const std::filesystem::path& path, MeshImportMessages* messages = nullptr);

// A PLY file's mesh (ASCII or binary of either byte order): one vertex per PLY vertex,
// triangles in file corner order, normals and texture coordinates only where the file gives
// them.
emberlume::MeshResource loadMeshPLY(const std::filesystem::path& path);

// Unless the mode is none or the mesh has normals: per-vertex normals from the triangles,
// either the area-weighted sum (smooth) or the last triangle's (flat), normalised. A vertex
// that no proper triangle touches keeps a zero normal.
void generateMeshNormals(emberlume::MeshResource& mesh, MeshNormalsAutoGeneration mode);

void reverseMeshNormals(emberlume::MeshResource& mesh);

}
