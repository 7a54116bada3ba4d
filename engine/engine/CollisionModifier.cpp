#include "engine/engine/CollisionModifier.h"

namespace emberlume {

void CollisionModifier::run(const Effect*, RuntimeContext, ParticleRuntimeId, ParticleCollection::WritePtr,
                       std::uint32_t) const {}

void CollisionModifier::prepare(const Effect&, const RuntimeContext&) {}

}
