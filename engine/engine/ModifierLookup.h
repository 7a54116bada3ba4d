#pragma once

#include <glm/vec3.hpp>

#include "engine/effect/ParticleRuntimeId.h"
#include "engine/effect/RuntimeContext.h"

namespace emberlume {

class Effect;
class ParticleType;

// The particle type of a runtime instance, or null when the effect no longer holds it: a
// modifier then leaves the instance alone instead of failing in every step.
const ParticleType* findParticleType(const Effect& effect, ParticleRuntimeId runtimeId);

// The translation of the instance's emitter's global transform at the context, triggers
// taken into account; the origin when the emitter is gone.
glm::dvec3 emitterPosition(const Effect& effect, const RuntimeContext& context, ParticleRuntimeId runtimeId);

}
