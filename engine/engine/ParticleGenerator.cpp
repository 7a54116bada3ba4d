/*
 * Hands emission requests on with a scene view built afresh from the effect at that moment. Random
 * sequence, particle ids and scratch lists belong to the one emission object, so all four
 * overloads draw on the same state. Effect and instance collection are held by reference and must
 * outlive the generator.
 */
#include "engine/engine/ParticleGenerator.h"

#include "engine/effect/Effect.h"

namespace emberlume {

ParticleGenerator::ParticleGenerator(const Effect& effect, ParticleRuntimeInstanceCollection& particleRuntimeInstances)
    : effect(effect), emission(particleRuntimeInstances) {}

// The view holds references into the effect, so it serves one call and is not stored.
EmissionScene ParticleGenerator::scene() const {
    return EmissionScene{effect.sceneGraph(), effect.particleTypes(), effect.is3d()};
}

void ParticleGenerator::generate(const RuntimeContext& context) { emission.generate(scene(), context); }

std::uint32_t ParticleGenerator::generate(ParticleRuntimeInstance& instance, std::uint32_t count,
                                          const RuntimeContext& context, bool useTriggers) {
    return emission.generate(scene(), instance, count, context, useTriggers);
}

std::uint32_t ParticleGenerator::generate(ParticleRuntimeInstance& instance, const ParticleRuntimeInstance& parent,
                                          std::uint32_t count, std::uint32_t parentIndex,
                                          const RuntimeContext& context) {
    return emission.generate(scene(), instance, parent, count, parentIndex, context);
}

void ParticleGenerator::generate(id_t emitterId, id_t particleTypeId, std::uint32_t count, double time) {
    emission.generate(scene(), emitterId, particleTypeId, count, time);
}

}
