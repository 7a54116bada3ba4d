#include "engine/engine/ColorModifier.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>

#include "engine/effect/Effect.h"
#include "engine/effect/ParticleType.h"
#include "engine/engine/ColorConversion.h"
#include "engine/engine/CurveReader.h"
#include "engine/engine/ModifierLookup.h"

namespace emberlume {

namespace {

// fmod(hue, 360) moved into [0, 360). Within one turn either way fmod returns its argument
// exactly, so the library call is needed only for shifts beyond a full turn (and NaN).
double wrapHue(double hue) {
    if (!(hue > -360.0 && hue < 360.0)) {
        hue = std::fmod(hue, 360.0);
    }
    return hue < 0.0 ? hue + 360.0 : hue;
}

// The HSV entry shifted by a particle's hue, saturation and value offsets; alpha left alone.
glm::dvec4 shifted(glm::dvec4 hsva, const glm::dvec4& offset) {
    hsva.x = wrapHue(hsva.x + offset.x);
    hsva.y = std::clamp(hsva.y + offset.y, 0.0, 1.0);
    hsva.z = std::clamp(hsva.z + offset.z, 0.0, 1.0);
    return hsva;
}

// Hue, saturation and value offsets that are all +0, bit for bit (-0 may shift a -0 entry).
bool unshiftedOffsets(const glm::dvec4& offset) {
    return (std::bit_cast<std::uint64_t>(offset.x) | std::bit_cast<std::uint64_t>(offset.y) |
            std::bit_cast<std::uint64_t>(offset.z)) == 0;
}

}

void ColorModifier::run(const Effect* effect, RuntimeContext, ParticleRuntimeId runtimeId,
                        ParticleCollection::WritePtr particles, std::uint32_t particleCount) const {
    if (const ParticleType* type = findParticleType(*effect, runtimeId)) {
        applyPrepared(*type, particles, particleCount);
    }
}

void ColorModifier::prepare(const Effect& effect, const RuntimeContext&) {
    preparedCount = 0;
    for (const ParticleType& type : effect.particleTypes()) {
        if (preparedCount == hsvCaches.size()) {
            hsvCaches.emplace_back();
        }
        auto& [id, converted] = hsvCaches[preparedCount++];
        id = type.id();
        convertCache(type, converted);
    }
}

const ColorModifier::ConvertedCache* ColorModifier::preparedCache(id_t typeId) const {
    for (std::size_t k = 0; k < preparedCount; ++k) {
        if (hsvCaches[k].first == typeId) {
            return &hsvCaches[k].second;
        }
    }
    return nullptr;
}

void ColorModifier::applyPrepared(const ParticleType& type, ParticleCollection::WritePtr particles,
                                  std::uint32_t particleCount) const {
    if (const ConvertedCache* converted = preparedCache(type.id())) {
        applyConverted(type, *converted, particles, particleCount);
        return;
    }
    apply(type, particles, particleCount);
}

void ColorModifier::apply(const ParticleType& type, ParticleCollection::WritePtr particles,
                          std::uint32_t particleCount) {
    ConvertedCache converted;
    convertCache(type, converted);
    applyConverted(type, converted, particles, particleCount);
}

void ColorModifier::convertCache(const ParticleType& type, ConvertedCache& converted) {
    const std::vector<glm::dvec4>& rgba = type.color().result().cache();
    converted.hsv.resize(rgba.size());
    std::transform(rgba.begin(), rgba.end(), converted.hsv.begin(), [](const glm::dvec4& c) { return rgb2hsv(c); });
    converted.unshifted.resize(rgba.size());
    std::transform(converted.hsv.begin(), converted.hsv.end(), converted.unshifted.begin(),
                   [](const glm::dvec4& hsva) { return glm::dvec3(hsv2rgb(shifted(hsva, glm::dvec4(0.0)))); });
}

// An empty cache reads as (0, 0, 0, 0), which is also what the conversion of the colour an
// empty colour cache reads as gives.
void ColorModifier::applyConverted(const ParticleType& type, const ConvertedCache& converted,
                                   ParticleCollection::WritePtr particles, std::uint32_t particleCount) {
    const CurveReader<glm::dvec4> colorOverLife(converted.hsv);
    const CurveReader<glm::dvec3> unshiftedOverLife(converted.unshifted);
    const CurveReader<double> opacityOverLife(type.opacity());
    for (std::uint32_t i = 0; i < particleCount; ++i) {
        const double life = CurveReader<double>::clampPosition(particles.life[i]);
        const glm::dvec4 offset = particles.colorVariance[i];
        const glm::dvec4 hsva = colorOverLife.atClamped(life);
        // Opacity is not clamped: a factor above 1 may push alpha above 1 on purpose.
        const double alpha = offset.w * hsva.w * opacityOverLife.atClamped(life);
        if (unshiftedOffsets(offset)) {
            particles.color[i] = glm::dvec4(unshiftedOverLife.atClamped(life), alpha);
        } else {
            glm::dvec4 shiftedHsva = shifted(hsva, offset);
            shiftedHsva.w = alpha;
            particles.color[i] = hsv2rgb(shiftedHsva);
        }
    }
}

}
