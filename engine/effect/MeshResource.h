#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/common/Compression.h"
#include "engine/effect/Resource.h"
#include "engine/effect/ResourcePayload.h"

namespace emberlume {

// Indexed triangle list: three indices per face into the per-vertex arrays. Normals and
// texture coordinates are either absent (empty) or given for every vertex.
class MeshResource : public Resource {
public:
    MeshResource();
    explicit MeshResource(const std::string& name);

    std::vector<std::uint32_t>& faces() { return meshFaces; }
    const std::vector<std::uint32_t>& faces() const { return meshFaces; }
    std::vector<glm::vec3>& positions() { return meshPositions; }
    const std::vector<glm::vec3>& positions() const { return meshPositions; }
    std::vector<glm::vec3>& normals() { return meshNormals; }
    const std::vector<glm::vec3>& normals() const { return meshNormals; }
    std::vector<glm::vec2>& textureCoords() { return meshTextureCoords; }
    const std::vector<glm::vec2>& textureCoords() const { return meshTextureCoords; }

    // Throws DeserializationException when the arrays do not form a mesh: a face count that
    // is not a multiple of 3, an index beyond the vertices, or normals or texture
    // coordinates that are neither empty nor one per vertex.
    void validate() const;

    bool operator==(const MeshResource& other) const = default;

private:
    std::vector<std::uint32_t> meshFaces;
    std::vector<glm::vec3> meshPositions;
    std::vector<glm::vec3> meshNormals;
    std::vector<glm::vec2> meshTextureCoords;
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
