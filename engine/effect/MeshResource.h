#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/common/Compression.h"
#include "engine/common/CopyOnWrite.h"
#include "engine/effect/Resource.h"
#include "engine/effect/ResourcePayload.h"

namespace emberlume {

// A number that stands for the content of the object holding it: unique in the process for
// each new content, kept by copies (which hold the same content), renewed for a moved-from
// object. It takes no part in comparing the objects.
class ContentRevision {
public:
    ContentRevision() : number(next()) {}
    ContentRevision(const ContentRevision& other) = default;
    ContentRevision(ContentRevision&& other) noexcept : number(std::exchange(other.number, next())) {}
    ContentRevision& operator=(const ContentRevision& other) = default;
    ContentRevision& operator=(ContentRevision&& other) noexcept {
        number = std::exchange(other.number, next());
        return *this;
    }

    std::uint64_t value() const { return number; }
    void renew() { number = next(); }

    bool operator==(const ContentRevision&) const { return true; }

private:
    static std::uint64_t next();

    std::uint64_t number;
};

// Indexed triangle list: three indices per face into the per-vertex arrays. Normals and
// texture coordinates are either absent (empty) or given for every vertex. Copies share the
// four arrays until one of them asks for one mutably (see CopyOnWrite).
class MeshResource : public Resource {
public:
    MeshResource();
    explicit MeshResource(const std::string& name);

    // Every mutable accessor renews the revision and gives this mesh arrays of its own first
    // when copies share them: write through the reference it returns right away, not after
    // the mesh was drawn or copied.
    std::vector<std::uint32_t>& faces() {
        revision.renew();
        return meshFaces.mutate();
    }
    const std::vector<std::uint32_t>& faces() const { return meshFaces.get(); }
    std::vector<glm::vec3>& positions() {
        revision.renew();
        return meshPositions.mutate();
    }
    const std::vector<glm::vec3>& positions() const { return meshPositions.get(); }
    std::vector<glm::vec3>& normals() {
        revision.renew();
        return meshNormals.mutate();
    }
    const std::vector<glm::vec3>& normals() const { return meshNormals.get(); }
    std::vector<glm::vec2>& textureCoords() {
        revision.renew();
        return meshTextureCoords.mutate();
    }
    const std::vector<glm::vec2>& textureCoords() const { return meshTextureCoords.get(); }

    // Whether two meshes hold the very same vertex and index arrays (copies not yet written to).
    bool sharesData(const MeshResource& other) const;

    // Changes whenever the arrays may have changed, so renderers tell a changed mesh without
    // comparing or keeping a copy of the arrays.
    std::uint64_t contentRevision() const { return revision.value(); }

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
    ContentRevision revision;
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
