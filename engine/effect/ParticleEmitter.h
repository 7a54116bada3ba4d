#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/common/Curve.h"
#include "engine/computegraph/AnimatedProperty.h"
#include "engine/effect/Node.h"

namespace emberlume {

// The node that emits particles: which particle types, where (shape, path, distribution and
// grid), when (emission mode, primary or from parent particles) and in which direction.
class ParticleEmitter final : public Node {
public:
    enum class Shape : std::int32_t {
        point = 0,
        line = 1,
        ellipse = 2,
        rectangle = 3,
        path = 4,
        ellipsoid = 5,
        cuboid = 6,
        cylinder = 7,
    };

    enum class Distribution : std::int32_t {
        uniform = 0,
        center = 1,
        hole = 2,
        boundary = 3,
        grid_random = 4,
        grid_ordered = 5,
    };

    // The axes from the fastest-changing to the slowest as the ordered grid advances.
    enum class GridOrder : std::int32_t {
        x_y_z = 0,
        x_z_y = 1,
        y_x_z = 2,
        y_z_x = 3,
        z_x_y = 4,
        z_y_x = 5,
    };

    enum class EmissionMode : std::int32_t {
        continuous = 0,
        burst_start = 1,
        burst_end = 2,
    };

    enum class DirectionMode : std::int32_t {
        fixed = 0,
        outwards = 1,
        inwards = 2,
        inherit = 3,
        inherit_inverse = 4,
    };

    // The range of grid sizes per axis that the editor offers; files and callers may hold any
    // unsigned 32-bit value.
    static constexpr std::uint32_t minGridSize = 2;
    static constexpr std::uint32_t maxGridSize = 1000;

    ParticleEmitter();
    ParticleEmitter(id_t id, id_t parentId);

    void applyInputs(const ComputeGraph::InputValues& inputValues) override;

    bool primary() const { return primaryEmitter; }
    void primary(bool primary) { primaryEmitter = primary; }
    const std::vector<id_t>& particleTypes() const { return particleTypeIds; }
    void particleTypes(const std::vector<id_t>& particleTypes) { particleTypeIds = particleTypes; }
    // Appends without checking for duplicates; removal takes every occurrence.
    void addParticleType(id_t particleTypeId) { particleTypeIds.push_back(particleTypeId); }
    void removeParticleType(id_t particleTypeId);
    bool hasParticleType(id_t particleTypeId) const;

    Shape shape() const { return emissionShape; }
    void shape(Shape shape) { emissionShape = shape; }
    Curve<glm::dvec3>& path() { return pathCurve; }
    const Curve<glm::dvec3>& path() const { return pathCurve; }
    Distribution distribution() const { return emissionDistribution; }
    void distribution(Distribution distribution) { emissionDistribution = distribution; }
    GridOrder gridOrder() const { return emissionGridOrder; }
    void gridOrder(GridOrder order) { emissionGridOrder = order; }
    void gridSize(std::uint32_t x, std::uint32_t y, std::uint32_t z);
    std::uint32_t gridSizeX() const { return gridX; }
    std::uint32_t gridSizeY() const { return gridY; }
    std::uint32_t gridSizeZ() const { return gridZ; }
    EmissionMode emissionMode() const { return mode; }
    void emissionMode(EmissionMode mode) { this->mode = mode; }
    DirectionMode directionMode() const { return emissionDirectionMode; }
    void directionMode(DirectionMode mode) { emissionDirectionMode = mode; }

    AnimatedProperty<glm::dvec3>& direction() { return directionProperty; }
    const AnimatedProperty<glm::dvec3>& direction() const { return directionProperty; }
    AnimatedProperty<double>& spread() { return spreadProperty; }
    const AnimatedProperty<double>& spread() const { return spreadProperty; }

protected:
    Node* cloneImpl() const override { return new ParticleEmitter(*this); }

private:
    bool primaryEmitter = true;
    std::vector<id_t> particleTypeIds;
    Shape emissionShape = Shape::point;
    Curve<glm::dvec3> pathCurve;
    Distribution emissionDistribution = Distribution::uniform;
    GridOrder emissionGridOrder = GridOrder::x_y_z;
    std::uint32_t gridX = 5;
    std::uint32_t gridY = 5;
    std::uint32_t gridZ = 5;
    EmissionMode mode = EmissionMode::continuous;
    DirectionMode emissionDirectionMode = DirectionMode::fixed;
    AnimatedProperty<glm::dvec3> directionProperty;
    AnimatedProperty<double> spreadProperty;
};

void to_json(nlohmann::ordered_json& j, const ParticleEmitter::Shape& shape);
void from_json(const nlohmann::ordered_json& j, ParticleEmitter::Shape& shape);
void to_json(nlohmann::ordered_json& j, const ParticleEmitter::Distribution& distribution);
void from_json(const nlohmann::ordered_json& j, ParticleEmitter::Distribution& distribution);
void to_json(nlohmann::ordered_json& j, const ParticleEmitter::GridOrder& order);
void from_json(const nlohmann::ordered_json& j, ParticleEmitter::GridOrder& order);
void to_json(nlohmann::ordered_json& j, const ParticleEmitter::EmissionMode& mode);
void from_json(const nlohmann::ordered_json& j, ParticleEmitter::EmissionMode& mode);
void to_json(nlohmann::ordered_json& j, const ParticleEmitter::DirectionMode& mode);
void from_json(const nlohmann::ordered_json& j, ParticleEmitter::DirectionMode& mode);

// The Node keys, then "node_type" and the emitter's 13 keys.
void to_json(nlohmann::ordered_json& j, const ParticleEmitter& emitter);
// "id" is required; the emitter is replaced by a fresh one before the other keys are read.
// Grid sizes are any unsigned 32-bit value (the simulation copes with 0 and 1, and a file
// that holds them must reopen); numbers outside that range raise a DeserializationException.
void from_json(const nlohmann::ordered_json& j, ParticleEmitter& emitter);

}
