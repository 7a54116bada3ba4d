#include "editor/project/ResourceHash.h"

#include <cstddef>

namespace lumeditor::assets {

namespace {

// Little-endian whatever the host order, so ids agree between machines.
std::uint64_t readLittleEndian(std::string_view bytes, std::size_t offset, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value |= std::uint64_t(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    }
    return value;
}

std::uint64_t hashPath(const std::filesystem::path& path) {
    return murmurHash64A(path.generic_string(), ResourceHash::seed);
}

}

std::uint64_t murmurHash64A(std::string_view bytes, std::uint64_t seed) {
    constexpr std::uint64_t m = 0xc6a4a7935bd1e995ull;
    constexpr int r = 47;
    std::uint64_t h = seed ^ (std::uint64_t(bytes.size()) * m);
    std::size_t blocks = bytes.size() / 8;
    for (std::size_t block = 0; block < blocks; ++block) {
        std::uint64_t k = readLittleEndian(bytes, block * 8, 8);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    std::size_t remaining = bytes.size() % 8;
    if (remaining != 0) {
        h ^= readLittleEndian(bytes, blocks * 8, remaining);
        h *= m;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

ResourceHash::ResourceHash(const std::filesystem::path& path) : value(hashPath(path)) {}

ResourceHash::ResourceHash(const std::filesystem::path& path, bool srgb) : value(hashPath(path) ^ (srgb ? 1u : 0u)) {}

// The normals mode takes the two lowest bits and the reverse flag the third, so every pair of
// options gives its own id: with both in bit 0, flat normals reversed named the same resource
// as the file without options, and importing one replaced the other.
ResourceHash::ResourceHash(const std::filesystem::path& path, MeshNormalsAutoGeneration normals, bool reverseNormals)
    : value(hashPath(path) ^ static_cast<std::uint64_t>(normals) ^ (reverseNormals ? 4u : 0u)) {}

}
