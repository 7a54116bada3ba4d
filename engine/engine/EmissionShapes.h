#pragma once

#include <cstdint>
#include <random>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/common/Curve.h"
#include "engine/effect/ParticleEmitter.h"

namespace emberlume {

// Where a new particle is born relative to its emitter: one point of the emitter's shape in
// the emitter's local space, centred on its origin and not yet rotated. The shapes draw from
// the particle generator's random engine in a fixed order per distribution, which together
// with the seed makes a simulation reproducible; only the ordered grid reads and advances
// the caller's grid cursor instead.
//
// A size is the full extent of the shape per axis. Grid axes of fewer than two cells (only
// programmatic settings or damaged files give them) have one cell in the middle of the axis.
class EmissionShapes {
public:
    using Distribution = ParticleEmitter::Distribution;
    using GridOrder = ParticleEmitter::GridOrder;

    explicit EmissionShapes(std::mt19937& randomEngine) : rng(randomEngine) {}

    // The point of the emitter's shape for an emitter of world scale `size`.
    glm::dvec3 emit(const ParticleEmitter& emitter, const glm::dvec3& size, std::uint32_t& gridCursor);

    // Along the local y axis, from -length/2 to +length/2.
    glm::dvec3 emitOnSegment(double length, Distribution distribution, GridOrder gridOrder, std::uint32_t gridSize,
                             std::uint32_t& gridCursor);
    // A disc in the xy plane; grid X is the radius, grid Y the angle.
    glm::dvec3 emitInEllipse(const glm::dvec2& size, Distribution distribution, GridOrder gridOrder,
                             std::uint32_t gridSizeX, std::uint32_t gridSizeY, std::uint32_t& gridCursor);
    glm::dvec3 emitInRectangle(const glm::dvec2& size, Distribution distribution, GridOrder gridOrder,
                               std::uint32_t gridSizeX, std::uint32_t gridSizeY, std::uint32_t& gridCursor);
    // The path's cached sample at a curve parameter, scaled per component.
    glm::dvec3 emitOnPath(const glm::dvec3& scale, const Curve<glm::dvec3>& path, Distribution distribution,
                          GridOrder gridOrder, std::uint32_t gridSize, std::uint32_t& gridCursor);
    // Grid X is the radius, Y the azimuth, Z the polar angle from the z axis.
    glm::dvec3 emitInEllipsoid(const glm::dvec3& size, Distribution distribution, GridOrder gridOrder,
                               std::uint32_t gridSizeX, std::uint32_t gridSizeY, std::uint32_t gridSizeZ,
                               std::uint32_t& gridCursor);
    glm::dvec3 emitInCuboid(const glm::dvec3& size, Distribution distribution, GridOrder gridOrder,
                            std::uint32_t gridSizeX, std::uint32_t gridSizeY, std::uint32_t gridSizeZ,
                            std::uint32_t& gridCursor);
    // The axis is z; grid X is the radius, Y the angle, Z the height.
    glm::dvec3 emitInCylinder(const glm::dvec3& size, Distribution distribution, GridOrder gridOrder,
                              std::uint32_t gridSizeX, std::uint32_t gridSizeY, std::uint32_t gridSizeZ,
                              std::uint32_t& gridCursor);

    // Turns (x, y) by the angle in degrees; z becomes 0.
    static glm::dvec3 rotate2d(const glm::dvec3& point, double angle);
    // About z by rotation.x, then about x by rotation.z, then about y by rotation.y (degrees),
    // the order in which node rotations are composed.
    static glm::dvec3 rotate3d(const glm::dvec3& point, const glm::dvec3& rotation);

    // The coordinate of the first, second and third axis of an x-fastest ordered grid.
    static double sampleGrid1D(std::uint32_t index, std::uint32_t n, double min, double max);
    static double sampleGrid2D(std::uint32_t index, std::uint32_t nA, std::uint32_t nB, double min, double max);
    static double sampleGrid3D(std::uint32_t index, std::uint32_t nA, std::uint32_t nB, std::uint32_t nC, double min,
                               double max);

    // Rejection loops give up after this many rounds and keep their last candidate. Every
    // loop accepts at least a quarter of its rounds, so the bound is never reached in
    // practice; it only guarantees that emission ends whatever the input.
    static constexpr int maxRejectionRounds = 1000;

private:
    double canonical();
    double uniform(double a, double b);
    double normal(double min, double max);
    // The fraction of a cell drawn with I(0, n - 1).
    double randomCellFraction(std::uint32_t n);
    // A point of the unit disc drawn until a third draw accepts its radius: small radii are
    // favoured for the centre distribution, large ones for the hole.
    glm::dvec2 weightedDiscPoint(bool favourCentre);

    std::mt19937& rng;
};

}
