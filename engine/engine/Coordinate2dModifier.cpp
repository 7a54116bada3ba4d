/*
 * Flattens particles for 2D effects by zeroing the components that would leave the plane; 3D
 * effects return before any particle is touched.
 */
#include "engine/engine/Coordinate2dModifier.h"

#include "engine/effect/Effect.h"

namespace emberlume {

void Coordinate2dModifier::run(const Effect* effect, RuntimeContext, ParticleRuntimeId,
                               ParticleCollection::WritePtr particles, std::uint32_t particleCount) const {
    apply(effect->is3d(), particles, particleCount);
}

void Coordinate2dModifier::apply(bool is3d, ParticleCollection::WritePtr particles, std::uint32_t particleCount) {
    if (is3d) {
        return;
    }
    for (std::uint32_t i = 0; i < particleCount; ++i) {
        // Position z is not written, so a particle keeps whatever depth it has.
        particles.velocity[i].z = 0.0;
        particles.force[i].z = 0.0;
        particles.rotation[i].y = 0.0;
        particles.rotation[i].z = 0.0;
    }
}

}
