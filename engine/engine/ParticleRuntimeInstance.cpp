/*
 * Builds a pair's instance and, on reset, clears particles and emission state together, so no
 * fraction or grid cell carries over.
 */
#include "engine/engine/ParticleRuntimeInstance.h"

namespace emberlume {

ParticleRuntimeInstance::ParticleRuntimeInstance(id_t emitterId, id_t typeId, std::uint32_t capacity)
    : emitter(emitterId), type(typeId), particleCollection(capacity) {}

void ParticleRuntimeInstance::reset() {
    particleCollection.clear();
    pendingEmission = 0.0;
    gridIndex = 0;
    previousStepTime.reset();
}

}
