/*
 * Computes vertex arrays as plain float vectors, with no state kept between calls. The quads and
 * the grid are lists of separate triangles, six vertices per rectangle, while the sphere shares
 * vertices through an index list. Arrays describing the same vertices are filled in the same
 * order, which is what ties a position to its normal, texture coordinate or line position. Grid
 * and sphere sizes are checked before storage is reserved, so an oversized request throws instead
 * of allocating.
 */
#include "editor/rendering/MeshGeometry.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

namespace lumeditor::rendering {

namespace {

void appendPoint(std::vector<float>& points, float x, float y, float z) {
    points.insert(points.end(), {x, y, z, 1.0f});
}

std::uint64_t gridLineCount(float minimum, float maximum, float step) {
    // The comparisons are negated so that a NaN, which fails them, ends up here too.
    if (!(step > 0.0f) || !std::isfinite(step) || !std::isfinite(minimum) || !std::isfinite(maximum) ||
        !(maximum > minimum)) {
        return 0;
    }
    double count = std::ceil((static_cast<double>(maximum) - minimum) / step);
    if (count > static_cast<double>(maxGridLines)) {
        throw std::length_error("Grid of " + std::to_string(count) + " lines exceeds the limit of " +
                                std::to_string(maxGridLines) + " lines per direction");
    }
    // One spare, as float rounding in the caller's loop may leave a further line below the
    // maximum. 0 to 1 by 0.25 gives 4 + 1 = 5, and the loop stops at k = 4, where p = 1.
    return static_cast<std::uint64_t>(count) + 1;
}

}

std::vector<float> screenQuadPositions() {
    return {-1, -1, 0, 0, 1, -1, 0, 0, -1, 1, 0, 0, 1, -1, 0, 0, 1, 1, 0, 0, -1, 1, 0, 0};
}

std::vector<float> spritePositions(float width, float height) {
    float w = width / 2.0f;
    float h = height / 2.0f;
    return {-w, -h, 0, w, -h, 0, -w, h, 0, w, -h, 0, w, h, 0, -w, h, 0};
}

std::vector<float> spriteNormals() {
    return {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
}

std::vector<float> quadTextureCoords() {
    // Follows the corner order of spritePositions and groundPositions: (0, 0) meets their first
    // corner, (1, 1) their fifth. Reordering one list alone would distort the texture.
    return {0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1};
}

std::vector<float> groundPositions() {
    return {-1, -0.1f, -1, 1, -0.1f, -1, -1, -0.1f, 1, 1, -0.1f, -1, 1, -0.1f, 1, -1, -0.1f, 1};
}

GridGeometry gridGeometry(float lineWidth, float minimum, float maximum, float step) {
    // The count is an upper bound; the float comparison below decides where the lines end.
    std::uint64_t bound = gridLineCount(minimum, maximum, step);
    float hw = lineWidth / 2.0f;
    float a = minimum;
    float b = maximum;
    GridGeometry grid;
    grid.positions.reserve(bound * 2 * 6 * 4);
    grid.linePositions.reserve(bound * 2 * 6 * 4);
    for (std::uint64_t k = 0; k < bound; ++k) {
        // Computed from k rather than summed up, so rounding errors do not pile up along the grid.
        float p = a + static_cast<float>(k) * step;
        if (!(p < b)) {
            break;
        }
        for (auto [x, z] : {std::pair{p - hw, a}, {p + hw, a}, {p - hw, b}, {p + hw, a}, {p + hw, b}, {p - hw, b}}) {
            appendPoint(grid.positions, x, 0.0f, z);
        }
        // Same z order as the six corners above, so a vertex and its line position differ by half
        // the width in x alone.
        for (float z : {a, a, b, a, b, b}) {
            appendPoint(grid.linePositions, p, 0.0f, z);
        }
    }
    for (std::uint64_t k = 0; k < bound; ++k) {
        float p = a + static_cast<float>(k) * step;
        if (!(p < b)) {
            break;
        }
        for (auto [x, z] : {std::pair{a, p - hw}, {a, p + hw}, {b, p - hw}, {a, p + hw}, {b, p + hw}, {b, p - hw}}) {
            appendPoint(grid.positions, x, 0.0f, z);
        }
        for (float x : {a, a, b, a, b, b}) {
            appendPoint(grid.linePositions, x, 0.0f, p);
        }
    }
    return grid;
}

SphereGeometry sphereGeometry(float diameter, std::uint32_t rings, std::uint32_t segments) {
    SphereGeometry sphere;
    if (rings < 2 || segments < 2) {
        return sphere;
    }
    std::uint64_t vertexCount = std::uint64_t{rings} * segments;
    if (vertexCount > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("Sphere of " + std::to_string(rings) + " rings and " + std::to_string(segments) +
                                " segments has more vertices than 32-bit indices can address");
    }
    constexpr double pi = std::numbers::pi;
    sphere.positions.reserve(vertexCount * 3);
    sphere.normals.reserve(vertexCount * 3);
    sphere.textureCoords.reserve(vertexCount * 2);
    for (std::uint32_t i = 0; i < rings; ++i) {
        // From 0 to pi, so ny below goes from -1 to 1: three rings lie at -1, 0 and 1 times the
        // radius. The early return for fewer than two rings also keeps this divisor from being
        // zero.
        double phi = i * pi / (rings - 1);
        for (std::uint32_t j = 0; j < segments; ++j) {
            // A full turn from pi to 3 pi: the last vertex of a ring repeats the first one's
            // position, but with u = 1 instead of 0.
            double theta = pi + j * 2.0 * pi / (segments - 1);
            double nx = std::sin(theta) * std::sin(phi);
            double ny = std::sin(phi - pi / 2.0);
            double nz = std::cos(theta) * std::sin(phi);
            double radius = diameter * 0.5;
            sphere.normals.insert(sphere.normals.end(),
                                  {static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz)});
            sphere.positions.insert(sphere.positions.end(), {static_cast<float>(nx * radius),
                                                             static_cast<float>(ny * radius),
                                                             static_cast<float>(nz * radius)});
            sphere.textureCoords.insert(sphere.textureCoords.end(),
                                        {static_cast<float>(double(j) / (segments - 1)),
                                         static_cast<float>(double(i) / (rings - 1))});
        }
    }
    sphere.indices.reserve(6 * std::uint64_t{rings - 1} * (segments - 1));
    for (std::uint32_t i = 0; i + 1 < rings; ++i) {
        for (std::uint32_t j = 0; j + 1 < segments; ++j) {
            // With 3 rings of 4 segments, i = 1 and j = 2 give v = 6 and the triangles 6 7 10 and
            // 7 11 10; 11 is the last of the 12 vertices.
            std::uint32_t v = i * segments + j;
            sphere.indices.insert(sphere.indices.end(), {v, v + 1, v + segments, v + 1, v + segments + 1, v + segments});
        }
    }
    return sphere;
}

}
