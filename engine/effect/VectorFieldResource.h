#pragma once

#include <cstdint>
#include <string>

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/common/Grid3d.h"
#include "engine/effect/Resource.h"

namespace emberlume {

// A three-dimensional grid of vectors that vector-field force fields sample.
class VectorFieldResource : public Resource {
public:
    // Most cells a file may declare (256^3, 384 MiB of vectors): the grid is allocated before
    // its text is read.
    static constexpr std::uint64_t maxCellCount = std::uint64_t(1) << 24;
    // Cells that a text ending early may leave zero beyond those it can hold.
    static constexpr std::uint64_t maxMissingCells = std::uint64_t(1) << 16;

    // Most cells a grid read from `textBytes` bytes of cell text may have: each cell takes at
    // least three one-digit numbers and their separators (six bytes, the last cell's final
    // separator may be missing), plus maxMissingCells. A larger grid is refused before it is
    // allocated, so a short text cannot make a large grid of zeros.
    static std::uint64_t maxCellsForText(std::uint64_t textBytes) { return (textBytes + 1) / 6 + maxMissingCells; }

    VectorFieldResource();
    VectorFieldResource(const std::string& name, const Grid3d<glm::dvec3>& field);

    Grid3d<glm::dvec3>& field() { return vectorField; }
    const Grid3d<glm::dvec3>& field() const { return vectorField; }

    bool operator==(const VectorFieldResource& other) const = default;

private:
    Grid3d<glm::dvec3> vectorField;
};

// {"name", "width", "height", "depth", "compression": "zlib", "uncompressed_size", "field"}.
// The text holds x, y, z of every cell ("%f"), z outermost and x innermost, each number
// followed by one space. A grid without cells writes an empty "field".
void to_json(nlohmann::ordered_json& j, const VectorFieldResource& vectorField);

// "field" is required. Sizes are bounded before the grid is allocated (each below 2^32, at
// most maxCellCount cells and no more than maxCellsForText of the decoded text), else
// DeserializationException. A text that ends before the
// grid does (without a final space) leaves the remaining cells zero; numbers beyond the
// last cell are ignored. A failed read leaves the vector field as it was.
void from_json(const nlohmann::ordered_json& j, VectorFieldResource& vectorField);

}
