#pragma once

#include <cstdint>
#include <random>

#include <glm/vec3.hpp>

#include "engine/engine/ParticleCollection.h"

namespace emberlume {

class ParticleEmitter;
class ParticleRuntimeInstance;
class ParticleType;

// The emitter's state at the moment of emission, computed once per batch of new particles,
// so that particles emitted by an emitter and particles emitted from a parent particle are
// initialised by the same routine.
struct EmissionSource {
    // The emitter's normalised life; properties of the type are sampled there.
    double emitterLife = 0.0;
    glm::dvec3 emitterPosition{0.0};
    // Euler angles in degrees.
    glm::dvec3 emitterRotation{0.0};
    // The size of the emission shape.
    glm::dvec3 emitterScale{1.0};
    // Added to the rotated shape point to give the particle's position.
    glm::dvec3 positionOffset{0.0};
    // What the inherit direction modes follow and whose speed inherited velocity blends in.
    glm::dvec3 sourceVelocity{0.0};
};

// Fills all fifteen arrays of slot `index` for a new particle with the given id. Every random
// number comes from `rng` in a fixed order: the lifespan, the shape's draws, the direction
// (three in 3D, one in 2D), the speed, three for the rotation, three for the angular
// velocity, the size, the opacity and three for the colour offsets. Reads the type's
// properties by reference and allocates nothing.
void initializeParticle(std::mt19937& rng, bool is3d, std::uint32_t particleId, ParticleRuntimeInstance& instance,
                        ParticleCollection::WritePtr particles, std::uint32_t index, std::uint32_t parentId,
                        const ParticleEmitter& emitter, const ParticleType& type, const EmissionSource& source);

}
