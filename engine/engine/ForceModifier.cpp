#include "engine/engine/ForceModifier.h"

namespace emberlume {

void ForceModifier::run(const Effect*, RuntimeContext, ParticleRuntimeId, ParticleCollection::WritePtr,
                       std::uint32_t) const {}

void ForceModifier::prepare(const Effect&, const RuntimeContext&) {}

}
