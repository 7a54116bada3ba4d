#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/common/Compression.h"
#include "engine/common/CopyOnWrite.h"
#include "engine/effect/Resource.h"
#include "engine/effect/ResourcePayload.h"

namespace emberlume {

// Indexed triangle list: three indices per face into the per-vertex arrays. Normals and
// texture coordinates are either absent (empty) or given for every vertex. Copies share the
// four arrays until one of them asks for one mutably (see CopyOnWrite).
class MeshResource : public Resource {
public:
    MeshResource();
    explicit MeshResource(const std::string& name);

    // The mutable accessors give this mesh arrays of its own first when copies share them.
    std::vector<std::uint32_t>& faces() { return meshFaces.mutate(); }
    const std::vector<std::uint32_t>& faces() const { return meshFaces.get(); }
    std::vector<glm::vec3>& positions() { return meshPositions.mutate(); }
    const std::vector<glm::vec3>& positions() const { return meshPositions.get(); }
    std::vector<glm::vec3>& normals() { return meshNormals.mutate(); }
    const std::vector<glm::vec3>& normals() const { return meshNormals.get(); }
    std::vector<glm::vec2>& textureCoords() { return meshTextureCoords.mutate(); }
    const std::vector<glm::vec2>& textureCoords() const { return meshTextureCoords.get(); }

    // Whether two meshes hold the very same vertex and index arrays (copies not yet written to).
    bool sharesData(const MeshResource& other) const;

    // Throws DeserializationException when the arrays do not form a mesh: a face count that
    // is not a multiple of 3, an index beyond the vertices, normals or texture coordinates
    // that are neither empty nor one per vertex, or a value that is not finite.
    void validate() const;

    bool operator==(const MeshResource& other) const = default;

private:
    CopyOnWrite<std::vector<std::uint32_t>> meshFaces;
    CopyOnWrite<std::vector<glm::vec3>> meshPositions;
    CopyOnWrite<std::vector<glm::vec3>> meshNormals;
    CopyOnWrite<std::vector<glm::vec2>> meshTextureCoords;
};

// Payload texts: numbers in decimal ("%u" for indices, "%f" for each vector component),
// separated by single spaces, without a space at either end; zlib-compressed and base64.
EncodedPayload serializeIntegerData(const std::vector<std::uint32_t>& values);
EncodedPayload serializeVectorData(const std::vector<glm::vec2>& values);
EncodedPayload serializeVectorData(const std::vector<glm::vec3>& values);

// Append the decoded values to the target, or nothing when decoding fails.
void deserializeIntegerData(std::vector<std::uint32_t>& target, const std::string& payload,
                            std::uint64_t uncompressedSize, CompressionMethod method);
void deserializeVectorData(std::vector<glm::vec2>& target, const std::string& payload, std::uint64_t uncompressedSize,
                           CompressionMethod method);
void deserializeVectorData(std::vector<glm::vec3>& target, const std::string& payload, std::uint64_t uncompressedSize,
                           CompressionMethod method);

// {"name", "faces", "faces_uncompressed_size", "positions", ..., "texture_coords",
// "texture_coords_uncompressed_size", "compression"}. Empty arrays write an empty payload.
void to_json(nlohmann::ordered_json& j, const MeshResource& mesh);

// Every payload and size key is required. A mesh that fails validate() is refused. A failed
// read leaves the mesh as it was.
void from_json(const nlohmann::ordered_json& j, MeshResource& mesh);

}
