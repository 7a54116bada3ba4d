#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/common/Id.h"
#include "engine/engine/ParticleCollection.h"
#include "engine/engine/ParticleModifier.h"

namespace emberlume {

class ParticleType;

// Sets each particle's colour from the type's colour and opacity over life, shifted in hue,
// saturation and value by the particle's colour offsets and scaled by its opacity factor.
//
// Every particle reads its colour from the type's colour cache and shifts it in HSV, so
// `prepare` converts each type's cache to HSV once per step instead of converting the sampled
// colour of every particle; the entry read is the conversion of the same cache entry, so the
// colours are the same bit for bit. Particles whose hue, saturation and value offsets are all
// +0 (a type without colour variance) read their colour from the cache converted back for those
// offsets, which is the same conversion of the same entry.
class ColorModifier final : public ParticleModifier {
public:
    // Looks up what the pass needs for the runtime instance and applies it; an instance whose
    // particle type the effect does not hold is left alone.
    void run(const Effect* effect, RuntimeContext runtimeContext, ParticleRuntimeId runtimeId,
             ParticleCollection::WritePtr particles, std::uint32_t particleCount) const override;
    // Converts the colour caches of the effect's particle types to HSV for this step.
    void prepare(const Effect& effect, const RuntimeContext& runtimeContext) override;

    // The pass with the caches converted by the last `prepare`; a type that was not there
    // then has its cache converted for this call.
    void applyPrepared(const ParticleType& type, ParticleCollection::WritePtr particles,
                       std::uint32_t particleCount) const;
    // The pass itself, over particles 0 to particleCount - 1, converting the type's cache.
    static void apply(const ParticleType& type, ParticleCollection::WritePtr particles, std::uint32_t particleCount);

private:
    struct ConvertedCache {
        // The colour cache in HSV, entry by entry.
        std::vector<glm::dvec4> hsv;
        // Each entry's colour for offsets of +0.
        std::vector<glm::dvec3> unshifted;
    };

    static void convertCache(const ParticleType& type, ConvertedCache& converted);
    static void applyConverted(const ParticleType& type, const ConvertedCache& converted,
                               ParticleCollection::WritePtr particles, std::uint32_t particleCount);
    const ConvertedCache* preparedCache(id_t typeId) const;

    // Per particle type id; the storage is reused from step to step.
    std::vector<std::pair<id_t, ConvertedCache>> hsvCaches;
    std::size_t preparedCount = 0;
};

}
