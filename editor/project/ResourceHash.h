#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "editor/assets/MeshNormalsAutoGeneration.h"

namespace lumeditor::assets {

// Names an imported file by its path and import options, so that the same file imported with
// other options becomes another resource. The path is hashed as passed (generic form, not made
// absolute), so another installation folder gives other ids.
class ResourceHash {
public:
    static constexpr std::uint64_t seed = 0xc70f6907u;

    explicit ResourceHash(const std::filesystem::path& path);
    ResourceHash(const std::filesystem::path& path, bool srgb);
    ResourceHash(const std::filesystem::path& path, MeshNormalsAutoGeneration normals, bool reverseNormals);

    std::uint64_t operator()() const { return value; }

private:
    std::uint64_t value;
};

// 64-bit MurmurHash64A of the bytes.
std::uint64_t murmurHash64A(std::string_view bytes, std::uint64_t seed);

}
