#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

// The arrow and grid of an acceleration field as the force field overlay draws and edits them.
namespace lumeditor::ui {

// The longest arrow a drag can make: its strength, e^40 - 1 (about 2.4e17), is still finite,
// where e^(2d) overflows to infinity beyond a length of about 355.
inline constexpr double maxArrowLength = 20.0;

// The arrow's length for a strength, logarithmic so that strong fields keep short arrows;
// negative for a negative strength. Non-finite strengths give 0 (NaN) or the longest arrow.
double strengthToDistance(double strength);
// The inverse for lengths in [0, maxArrowLength]; the length is clamped into that range and a
// NaN length counts as 0.
double distanceToStrength(double length);

// Euler angles (degrees, the engine's order) of the shortest turn of the local y axis onto the
// direction; nothing for a direction without length, which keeps the arrow's old direction.
std::optional<glm::dvec3> arrowDirection(const glm::dvec3& direction);

struct WorldSegment {
    glm::dvec3 a{0.0};
    glm::dvec3 b{0.0};
};

// The 3D grid of an acceleration field's cells, boundary lines included: every line through the
// box along x, y and z at the cell borders, turned with the box about its centre. Nothing when
// a grid size is below 1.
std::vector<WorldSegment> accelerationGridLines(const glm::dvec3& position, const glm::dvec3& size,
                                                const glm::dvec3& rotation, std::int32_t gridX, std::int32_t gridY,
                                                std::int32_t gridZ);

}
