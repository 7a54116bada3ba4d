/*
 * Manages a force field made of a three-dimensional grid, with one direction and one strength per
 * cell, plus animated properties for an overall direction and two variances. Both
 * `accelerationGrid` overloads check and store the sizes first, then replace the two cell arrays
 * with ones of exactly `cellCount` entries. Reading JSON ends in the same setter, so stored arrays
 * of another length are fitted to the grid there. `applyInputs` passes effect inputs on to the
 * animated properties; the grid does not depend on them.
 */
#include "engine/effect/AccelerationField.h"

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/common/VectorJson.h"
#include "engine/common/BoundedJsonInteger.h"

namespace emberlume {

namespace {

AnimatedProperty<glm::dvec3> defaultAccelerationDirection() { return AnimatedProperty<glm::dvec3>(glm::dvec3(0.0)); }
AnimatedProperty<double> defaultVariance() { return AnimatedProperty<double>(0.0); }

// Checks only the upper limit. A size below 1 passes and leads to a grid without cells, see
// `cellCount`.
void requireGridSize(const char* axis, std::int32_t size) {
    if (size > AccelerationField::maxGridSize) {
        throw std::out_of_range(std::string("Acceleration grid size ") + axis + " " + std::to_string(size) +
                                " exceeds " + std::to_string(AccelerationField::maxGridSize));
    }
}

std::int32_t readGridSize(const nlohmann::ordered_json& j, const char* key) {
    auto member = j.find(key);
    if (member == j.end()) {
        // A missing size counts as 1, which fits the single zero cell that missing cell arrays are
        // read as.
        return 1;
    }
    return static_cast<std::int32_t>(
        readBoundedInteger(*member, key, AccelerationField::minGridSize, AccelerationField::maxGridSize));
}

std::array<std::int32_t, 3> readOwnGridSizes(const nlohmann::ordered_json& own) {
    return {readGridSize(own, "grid_size_x"), readGridSize(own, "grid_size_y"), readGridSize(own, "grid_size_z")};
}

// A missing key gives one zero strength, while an empty array stays empty and is filled up later
// by `accelerationGrid`. Anything but an array of numbers throws the JSON library's own type
// error, so callers can handle it like any other failed conversion.
std::vector<double> readStrengths(const nlohmann::ordered_json& j) {
    auto member = j.find("grid_strength");
    if (member == j.end()) {
        return {0.0};
    }
    if (!member->is_array()) {
        throw nlohmann::ordered_json::type_error::create(
            302, std::string("type must be array, but is ") + member->type_name(), &*member);
    }
    std::vector<double> strengths;
    strengths.reserve(member->size());
    for (const auto& element : *member) {
        // Integers count as numbers too, so a stored 2 is read as 2.0, but null or a string such
        // as "2" throws.
        if (!element.is_number()) {
            throw nlohmann::ordered_json::type_error::create(
                302, std::string("type must be number, but is ") + element.type_name(), &element);
        }
        strengths.push_back(element.get<double>());
    }
    return strengths;
}

}

AccelerationField::AccelerationField() : AccelerationField(id_t(), id_t()) {}

AccelerationField::AccelerationField(id_t id, id_t parentId)
    : ForceField(id, parentId),
      directionProperty(defaultAccelerationDirection()),
      directionVarianceProperty(defaultVariance()),
      strengthVarianceProperty(defaultVariance()),
      directionGrid(std::vector<glm::dvec3>(1, glm::dvec3(0.0))),
      strengthGrid(std::vector<double>(1, 0.0)) {}

void AccelerationField::applyInputs(const ComputeGraph::InputValues& inputValues) {
    // Without this call the override would skip what `ForceField` itself does with the inputs.
    ForceField::applyInputs(inputValues);
    directionProperty.input(inputValues);
    directionVarianceProperty.input(inputValues);
    strengthVarianceProperty.input(inputValues);
}

std::size_t AccelerationField::cellCount(std::int32_t x, std::int32_t y, std::int32_t z) {
    // Must come before the casts below: a size of -1 would turn into a huge unsigned number
    // instead of meaning no cells.
    if (x < 1 || y < 1 || z < 1) {
        return 0;
    }
    // Widened before multiplying, because the product can exceed 32 bits: 2000 x 2000 x 2000 is
    // 8000000000.
    return static_cast<std::size_t>(static_cast<std::uint64_t>(x) * static_cast<std::uint64_t>(y) *
                                    static_cast<std::uint64_t>(z));
}

void AccelerationField::storeSizes(std::int32_t x, std::int32_t y, std::int32_t z) {
    // All three sizes are checked before the first is stored, so a size that is too large leaves
    // the old sizes in place. As the setters call this first, the old cells stay as well.
    requireGridSize("x", x);
    requireGridSize("y", y);
    requireGridSize("z", z);
    gridX = x;
    gridY = y;
    gridZ = z;
}

// Discards the previous cells even when the sizes stay the same; every new cell has a zero
// direction and zero strength.
void AccelerationField::accelerationGrid(std::int32_t x, std::int32_t y, std::int32_t z) {
    storeSizes(x, y, z);
    std::size_t cells = cellCount(x, y, z);
    directionGrid = CopyOnWrite(std::vector<glm::dvec3>(cells, glm::dvec3(0.0)));
    strengthGrid = CopyOnWrite(std::vector<double>(cells, 0.0));
}

void AccelerationField::accelerationGrid(std::int32_t x, std::int32_t y, std::int32_t z,
                                         const std::vector<glm::dvec3>& directions,
                                         const std::vector<double>& strengths) {
    storeSizes(x, y, z);
    std::size_t cells = cellCount(x, y, z);
    std::vector<glm::dvec3> newDirections = directions;
    std::vector<double> newStrengths = strengths;
    // Fits each array to the grid on its own. For sizes 2, 2, 1 there are 4 cells: 3 given
    // directions gain one zero direction, and 6 given strengths lose the last two.
    newDirections.resize(cells, glm::dvec3(0.0));
    newStrengths.resize(cells, 0.0);
    directionGrid = CopyOnWrite(std::move(newDirections));
    strengthGrid = CopyOnWrite(std::move(newStrengths));
}

// Reads the sizes alone, without converting the cell arrays. A missing block gives the same sizes
// as `from_json` would.
std::array<std::int32_t, 3> readAccelerationGridSizes(const nlohmann::ordered_json& j) {
    auto own = j.find("acceleration");
    if (own == j.end()) {
        return {1, 1, 1};
    }
    return readOwnGridSizes(*own);
}

void to_json(nlohmann::ordered_json& j, const AccelerationField& field) {
    // The cast selects the overload for the base class; without it this function would call itself
    // endlessly.
    to_json(j, static_cast<const ForceField&>(field));
    nlohmann::ordered_json own = nlohmann::ordered_json::object();
    own["direction"] = field.accelerationDirection();
    own["direction_variance"] = field.accelerationDirectionVariance();
    own["strength_variance"] = field.accelerationStrengthVariance();
    own["grid_size_x"] = field.accelerationGridSizeX();
    own["grid_size_y"] = field.accelerationGridSizeY();
    own["grid_size_z"] = field.accelerationGridSizeZ();
    own["grid_direction"] = field.accelerationDirectionGrid();
    own["grid_strength"] = field.accelerationStrengthGrid();
    mergeForceFieldKind(j, ForceFieldType::acceleration, "acceleration", std::move(own));
}

void from_json(const nlohmann::ordered_json& j, AccelerationField& field) {
    readForceFieldBase(j, field);
    // A missing block becomes an empty object, so every read below falls back to its default, and
    // old values of `field` are replaced rather than kept.
    auto own = j.value("acceleration", nlohmann::ordered_json::object());
    field.accelerationDirection() = own.value("direction", defaultAccelerationDirection());
    field.accelerationDirectionVariance() = own.value("direction_variance", defaultVariance());
    field.accelerationStrengthVariance() = own.value("strength_variance", defaultVariance());
    auto [x, y, z] = readOwnGridSizes(own);
    auto directions = own.value("grid_direction", std::vector<glm::dvec3>(1, glm::dvec3(0.0)));
    auto strengths = readStrengths(own);
    // The arrays need not match the sizes: with sizes 2, 1, 1 and no stored arrays, the one
    // default cell is extended to two zero cells.
    field.accelerationGrid(x, y, z, directions, strengths);
}

}
