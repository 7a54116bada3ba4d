#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/common/CopyOnWrite.h"
#include "engine/computegraph/AnimatedProperty.h"
#include "engine/effect/ForceField.h"

namespace emberlume {

// Accelerates particles along a rotation of the world up axis. Its box is divided into a grid
// of cells; each cell turns the direction and scales the strength by its own entries, times
// the two variance properties. Entry i + j*X + k*X*Y belongs to the cell i along x, j along y
// and k along z.
class AccelerationField final : public ForceField {
public:
    // The cells per axis that the editor offers; stored files and callers stay within them.
    static constexpr std::int32_t minGridSize = 1;
    static constexpr std::int32_t maxGridSize = 100;

    AccelerationField();
    AccelerationField(id_t id, id_t parentId);

    void applyInputs(const ComputeGraph::InputValues& inputValues) override;
    ForceFieldType forceFieldType() const override { return ForceFieldType::acceleration; }

    AnimatedProperty<glm::dvec3>& accelerationDirection() { return directionProperty; }
    const AnimatedProperty<glm::dvec3>& accelerationDirection() const { return directionProperty; }
    AnimatedProperty<double>& accelerationDirectionVariance() { return directionVarianceProperty; }
    const AnimatedProperty<double>& accelerationDirectionVariance() const { return directionVarianceProperty; }
    AnimatedProperty<double>& accelerationStrengthVariance() { return strengthVarianceProperty; }
    const AnimatedProperty<double>& accelerationStrengthVariance() const { return strengthVarianceProperty; }

    std::int32_t accelerationGridSizeX() const { return gridX; }
    std::int32_t accelerationGridSizeY() const { return gridY; }
    std::int32_t accelerationGridSizeZ() const { return gridZ; }
    const std::vector<glm::dvec3>& accelerationDirectionGrid() const { return directionGrid.get(); }
    const std::vector<double>& accelerationStrengthGrid() const { return strengthGrid.get(); }
    // Whether two fields hold the very same grids: copies (undo snapshots among them) share
    // them until one is given new ones.
    bool sharesGrids(const AccelerationField& other) const {
        return directionGrid.sharesWith(other.directionGrid) && strengthGrid.sharesWith(other.strengthGrid);
    }

    // New sizes with every cell reset to zero. A size below 1 leaves no cell; a size above
    // `maxGridSize` is refused with std::out_of_range and changes nothing.
    void accelerationGrid(std::int32_t x, std::int32_t y, std::int32_t z);
    // New sizes and entries, each sequence cut or padded with zeros to the cell count; the
    // entries keep their index, not their cell. Sizes are checked as above.
    void accelerationGrid(std::int32_t x, std::int32_t y, std::int32_t z, const std::vector<glm::dvec3>& directions,
                          const std::vector<double>& strengths);

    // x*y*z in 64 bits; 0 when a size is below 1.
    static std::size_t cellCount(std::int32_t x, std::int32_t y, std::int32_t z);

protected:
    Node* cloneImpl() const override { return new AccelerationField(*this); }

private:
    void storeSizes(std::int32_t x, std::int32_t y, std::int32_t z);

    AnimatedProperty<glm::dvec3> directionProperty;
    AnimatedProperty<double> directionVarianceProperty;
    AnimatedProperty<double> strengthVarianceProperty;
    std::int32_t gridX = 1;
    std::int32_t gridY = 1;
    std::int32_t gridZ = 1;
    CopyOnWrite<std::vector<glm::dvec3>> directionGrid;
    CopyOnWrite<std::vector<double>> strengthGrid;
};

// The grid sizes x, y and z that a stored field object declares under "acceleration", read and
// checked as from_json reads them, so that a reader can count the cells before allocating them.
std::array<std::int32_t, 3> readAccelerationGridSizes(const nlohmann::ordered_json& j);

// The shared force field keys, "force_field_type" "acceleration" and the object
// "acceleration" with the direction, the two variances, the grid sizes and both grids.
void to_json(nlohmann::ordered_json& j, const AccelerationField& field);
// "id" is required; a missing "acceleration" object reads as empty, so every own member takes
// its default. Grid sizes outside [1, 100] raise a DeserializationException.
void from_json(const nlohmann::ordered_json& j, AccelerationField& field);

}
