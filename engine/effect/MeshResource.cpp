/*
 * Turns indexed triangle meshes into JSON and back, with an array held as number text that is
 * compressed and encoded on its way out. Writing goes from the accessors through serializeArray
 * into one payload with its size; reading takes the size first, decodes, parses and then validates
 * the whole mesh. Both directions go through the same two templates, which differ only in the
 * element function they are given. The revision numbers come from one counter shared by all meshes
 * in the process.
 */
#include "engine/effect/MeshResource.h"

#include <atomic>
#include <cmath>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/common/CompressionJson.h"
#include "engine/common/DeserializationException.h"
#include "engine/effect/PayloadText.h"

namespace emberlume {

// Relaxed ordering is enough because callers need distinct numbers, not an order between threads.
// The atomic increment alone prevents two threads from getting the same one. The first call
// returns 1.
std::uint64_t ContentRevision::next() {
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

namespace {

// The separator goes before each element except the first, so {0, 1, 2} becomes "0 1 2" with no
// space at the end, and an empty array encodes an empty text.
template <typename T, typename AppendElement>
EncodedPayload serializeArray(const std::vector<T>& values, AppendElement appendElement) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) {
            text += ' ';
        }
        appendElement(text, values[i]);
    }
    return encodePayload(text);
}

// Puts spaces only between the components; serializeArray adds the one between vectors. Two vec2
// therefore become four evenly spaced numbers, with nothing marking where a vector ends, so the
// reader must use the same component count.
template <glm::length_t L>
void appendVector(std::string& text, const glm::vec<L, float>& value) {
    for (glm::length_t component = 0; component < L; ++component) {
        if (component != 0) {
            text += ' ';
        }
        appendFixed(text, value[component]);
    }
}

// Parses into a local vector first, so an exception from decoding or from an element leaves the
// target untouched. Values already in the target stay in front of the new ones.
template <typename T, typename ReadElement>
void deserializeArray(std::vector<T>& target, const std::string& payload, std::uint64_t uncompressedSize,
                      CompressionMethod method, ReadElement readElement) {
    auto bytes = decodePayload(payload, uncompressedSize, method);
    if (bytes.empty()) {
        return;
    }
    // The view borrows the decoded bytes, so they must stay alive until the loop has finished.
    PayloadTextReader reader(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::vector<T> values;
    while (!reader.atEnd()) {
        values.push_back(readElement(reader));
    }
    target.insert(target.end(), values.begin(), values.end());
}

template <glm::length_t L>
glm::vec<L, float> readPayloadVector(PayloadTextReader& reader) {
    glm::vec<L, float> value(0.0f);
    for (glm::length_t component = 0; component < L; ++component) {
        value[component] = reader.readFloat();
    }
    return value;
}

// The mesh name and key go into the error text, for example: Mesh "rock" faces_uncompressed_size.
// A missing key throws from at().
std::uint64_t readSize(const nlohmann::ordered_json& j, const std::string& key, const std::string& meshName) {
    return readBoundedUnsigned(j.at(key), maxUncompressedSize, "Mesh \"" + meshName + "\" " + key);
}

// The size key is derived from the array key, "faces" giving "faces_uncompressed_size", and its
// bound is checked before any payload is decoded. Taking the payload by reference avoids copying a
// long string, and throws when the value is not a string.
template <typename T>
void readArray(const nlohmann::ordered_json& j, const std::string& key, const std::string& meshName,
               CompressionMethod method, std::vector<T>& target) {
    auto size = readSize(j, key + "_uncompressed_size", meshName);
    const auto& payload = j.at(key).get_ref<const std::string&>();
    // Must be decided at compile time: the integer and vector functions take different target
    // types, so the branch not taken would not compile.
    if constexpr (std::is_same_v<T, std::uint32_t>) {
        deserializeIntegerData(target, payload, size, method);
    } else {
        deserializeVectorData(target, payload, size, method);
    }
}

// A count of 0 means the attribute is absent and passes. With 4 vertices, 4 normals pass and 3
// throw.
void checkVertexArray(std::size_t count, std::size_t vertexCount, const char* what, const std::string& meshName) {
    if (count != 0 && count != vertexCount) {
        throw DeserializationException("Mesh \"" + meshName + "\" has " + std::to_string(count) + " " + what + " for " +
                                       std::to_string(vertexCount) + " vertices");
    }
}

// Non-finite values would spread NaN through normals, bounds and every pixel the mesh covers.
template <glm::length_t L>
void checkFinite(const std::vector<glm::vec<L, float>>& values, const char* what, const std::string& meshName) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (glm::length_t component = 0; component < L; ++component) {
            if (!std::isfinite(values[i][component])) {
                throw DeserializationException("Mesh \"" + meshName + "\" " + what + " of vertex " +
                                               std::to_string(i) + " is not a finite number");
            }
        }
    }
}

}

MeshResource::MeshResource() : Resource("unknown") {}

MeshResource::MeshResource(const std::string& name) : Resource(name) {}

// Uses the const accessors, so checking neither renews the revision nor detaches shared arrays. A
// mesh with no faces and no vertices passes.
void MeshResource::validate() const {
    if (faces().size() % 3 != 0) {
        throw DeserializationException("Mesh \"" + name() + "\" has " + std::to_string(faces().size()) +
                                       " face indices, which is not a multiple of 3");
    }
    // Indices are unsigned, so only the upper bound needs a test: with 4 vertices, index 3 passes
    // and 4 throws. Without positions, any index is out of range.
    for (std::size_t i = 0; i < faces().size(); ++i) {
        if (faces()[i] >= positions().size()) {
            throw DeserializationException("Mesh \"" + name() + "\" face index " + std::to_string(faces()[i]) +
                                           " at position " + std::to_string(i) + " is out of range for " +
                                           std::to_string(positions().size()) + " vertices");
        }
    }
    checkVertexArray(normals().size(), positions().size(), "normals", name());
    checkVertexArray(textureCoords().size(), positions().size(), "texture coordinates", name());
    checkFinite(positions(), "position", name());
    checkFinite(normals(), "normal", name());
    checkFinite(textureCoords(), "texture coordinate", name());
}

// All four arrays must be shared; a copy that has detached just one of them no longer counts, even
// though the other three are still common.
bool MeshResource::sharesData(const MeshResource& other) const {
    return meshFaces.sharesWith(other.meshFaces) && meshPositions.sharesWith(other.meshPositions) &&
           meshNormals.sharesWith(other.meshNormals) && meshTextureCoords.sharesWith(other.meshTextureCoords);
}

EncodedPayload serializeIntegerData(const std::vector<std::uint32_t>& values) {
    return serializeArray(values, appendUnsigned);
}

EncodedPayload serializeVectorData(const std::vector<glm::vec2>& values) {
    return serializeArray(values, appendVector<2>);
}

EncodedPayload serializeVectorData(const std::vector<glm::vec3>& values) {
    return serializeArray(values, appendVector<3>);
}

void deserializeIntegerData(std::vector<std::uint32_t>& target, const std::string& payload,
                            std::uint64_t uncompressedSize, CompressionMethod method) {
    deserializeArray(target, payload, uncompressedSize, method,
                     [](PayloadTextReader& reader) { return reader.readUnsigned(); });
}

void deserializeVectorData(std::vector<glm::vec2>& target, const std::string& payload, std::uint64_t uncompressedSize,
                           CompressionMethod method) {
    deserializeArray(target, payload, uncompressedSize, method, readPayloadVector<2>);
}

void deserializeVectorData(std::vector<glm::vec3>& target, const std::string& payload, std::uint64_t uncompressedSize,
                           CompressionMethod method) {
    deserializeArray(target, payload, uncompressedSize, method, readPayloadVector<3>);
}

// All four arrays are encoded before j is reset, so an exception while encoding leaves j as it
// was. The mesh is const, which selects the accessors that do not renew its revision.
void to_json(nlohmann::ordered_json& j, const MeshResource& mesh) {
    auto faces = serializeIntegerData(mesh.faces());
    auto positions = serializeVectorData(mesh.positions());
    auto normals = serializeVectorData(mesh.normals());
    auto textureCoords = serializeVectorData(mesh.textureCoords());
    j = nlohmann::ordered_json::object();
    j["name"] = mesh.name();
    j["faces"] = std::move(faces.text);
    j["faces_uncompressed_size"] = faces.uncompressedSize;
    j["positions"] = std::move(positions.text);
    j["positions_uncompressed_size"] = positions.uncompressedSize;
    j["normals"] = std::move(normals.text);
    j["normals_uncompressed_size"] = normals.uncompressedSize;
    j["texture_coords"] = std::move(textureCoords.text);
    j["texture_coords_uncompressed_size"] = textureCoords.uncompressedSize;
    j["compression"] = CompressionMethod::zlib;
}

// Works on a local, non-const mesh, whose mutable accessors supply the vectors to fill. Validation
// waits until all four arrays are in, since it compares them with the positions. The final
// assignment also hands over the local mesh's revision, so the target's content number changes
// with its arrays.
void from_json(const nlohmann::ordered_json& j, MeshResource& mesh) {
    MeshResource result(j.value("name", std::string("unknown")));
    auto method = readCompressionMethod(j);
    readArray(j, "faces", result.name(), method, result.faces());
    readArray(j, "positions", result.name(), method, result.positions());
    readArray(j, "normals", result.name(), method, result.normals());
    readArray(j, "texture_coords", result.name(), method, result.textureCoords());
    result.validate();
    mesh = std::move(result);
}

}
