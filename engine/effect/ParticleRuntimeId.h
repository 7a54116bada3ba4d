#pragma once

#include <cstddef>

#include "engine/common/Id.h"

namespace emberlume {

// Names one runtime instance of the simulation: the particles that one emitter emits of one
// particle type. Used as the key of unordered maps; it has no order.
struct ParticleRuntimeId {
    ParticleRuntimeId(id_t emitterId, id_t particleTypeId) : emitterId(emitterId), particleTypeId(particleTypeId) {}

    id_t emitterId;
    id_t particleTypeId;
};

inline bool operator==(const ParticleRuntimeId& a, const ParticleRuntimeId& b) {
    return a.emitterId == b.emitterId && a.particleTypeId == b.particleTypeId;
}

}

// Swapped pairs hash alike; equality still tells them apart.
template <>
struct std::hash<emberlume::ParticleRuntimeId> {
    std::size_t operator()(const emberlume::ParticleRuntimeId& id) const noexcept {
        return static_cast<std::size_t>(id.emitterId.value() ^ id.particleTypeId.value());
    }
};
