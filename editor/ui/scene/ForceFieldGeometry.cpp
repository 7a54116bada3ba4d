/*
 * Supplies the numbers behind the drawing of force fields: arrow lengths, arrow rotations and the
 * lines of an acceleration grid. strengthToDistance and distanceToStrength convert between a
 * strength and its arrow's length and must be changed together. accelerationGridLines builds its
 * lines from the cell borders of each side, turned about the field's centre. The functions are
 * pure and hold no state.
 */
#include "editor/ui/scene/ForceFieldGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "editor/ui/scene/DrawDomain.h"
#include "engine/common/Transform.h"

namespace lumeditor::ui {

namespace {

// The border offsets of n cells over a side, from -side/2 to side/2.
std::vector<double> cellBorders(std::int32_t n, double side) {
    std::vector<double> borders;
    borders.reserve(static_cast<std::size_t>(n) + 1);
    for (std::int32_t k = 0; k <= n; ++k) {
        // Four cells over a side of 2 give five borders: -1, -0.5, 0, 0.5 and 1.
        borders.push_back((2.0 * k / n - 1.0) * side * 0.5);
    }
    return borders;
}

}

double strengthToDistance(double strength) {
    if (std::isnan(strength)) {
        return 0.0;
    }
    double sign = strength > 0.0 ? 1.0 : (strength < 0.0 ? -1.0 : 0.0);
    // The logarithm keeps strong fields drawable: a strength of about 6.39 gives ln(7.39) / 2 = 1
    // before the cap. An infinite strength ends at the cap.
    double length = std::log(std::abs(strength) + 1.0) * 0.5;
    return sign * std::min(length, maxArrowLength);
}

double distanceToStrength(double length) {
    if (std::isnan(length)) {
        return 0.0;
    }
    // Inverts the magnitude only: a length of 1 gives back about 6.39, and a negative length
    // counts as 0. Strengths beyond the cap do not survive the round trip.
    return std::exp(2.0 * std::clamp(length, 0.0, maxArrowLength)) - 1.0;
}

std::optional<glm::dvec3> arrowDirection(const glm::dvec3& direction) {
    double length = glm::length(direction);
    if (!(length > 0.0) || !std::isfinite(length)) {
        return std::nullopt;
    }
    const glm::dvec3 up(0.0, 1.0, 0.0);
    glm::dvec3 u = direction / length;
    double cosine = glm::dot(up, u);
    constexpr double epsilon = std::numeric_limits<double>::epsilon();
    // Parallel to up, the cross product below would vanish and leave no axis to normalize, so both
    // this case and the opposite one are settled separately.
    if (cosine >= 1.0 - epsilon) {
        return glm::dvec3(0.0);
    }
    glm::dmat4 turn(1.0);
    if (cosine < -(1.0 - epsilon)) {
        turn = glm::rotate(turn, glm::pi<double>(), glm::dvec3(1.0, 0.0, 0.0));
    } else {
        // For the direction (1, 0, 0) the cosine is 0 and the axis (0, 0, -1), a quarter turn that
        // takes up to +x.
        turn = glm::rotate(turn, std::acos(std::clamp(cosine, -1.0, 1.0)), glm::normalize(glm::cross(up, u)));
    }
    return emberlume::Transform(turn).rotation();
}

std::vector<WorldSegment> accelerationGridLines(const glm::dvec3& position, const glm::dvec3& size,
                                                const glm::dvec3& rotation, std::int32_t gridX, std::int32_t gridY,
                                                std::int32_t gridZ) {
    std::vector<WorldSegment> lines;
    // Also keeps cellBorders from dividing by a cell count of 0.
    if (gridX < 1 || gridY < 1 || gridZ < 1) {
        return lines;
    }
    const glm::dmat3 turn = rotationMatrix(rotation);
    const std::vector<double> xs = cellBorders(gridX, size.x);
    const std::vector<double> ys = cellBorders(gridY, size.y);
    const std::vector<double> zs = cellBorders(gridZ, size.z);
    const glm::dvec3 halfX = turn * glm::dvec3(size.x * 0.5, 0.0, 0.0);
    const glm::dvec3 halfY = turn * glm::dvec3(0.0, size.y * 0.5, 0.0);
    const glm::dvec3 halfZ = turn * glm::dvec3(0.0, 0.0, size.z * 0.5);
    // Each pair of borders on two axes carries one line along the third: a single cell gives 4 + 4
    // + 4 = 12 edges, and a 2 x 1 x 1 grid gives 4 + 6 + 6 = 16.
    lines.reserve(ys.size() * zs.size() + xs.size() * zs.size() + xs.size() * ys.size());
    auto add = [&lines, &position, &turn](const glm::dvec3& offset, const glm::dvec3& half) {
        // The offset is turned before the position is added, so the grid rotates about its own
        // centre and not the world's origin.
        glm::dvec3 centre = position + turn * offset;
        lines.push_back({centre - half, centre + half});
    };
    for (double y : ys) {
        for (double z : zs) {
            add(glm::dvec3(0.0, y, z), halfX);
        }
    }
    for (double x : xs) {
        for (double z : zs) {
            add(glm::dvec3(x, 0.0, z), halfY);
        }
    }
    for (double x : xs) {
        for (double y : ys) {
            add(glm::dvec3(x, y, 0.0), halfZ);
        }
    }
    return lines;
}

}
