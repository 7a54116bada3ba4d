#include "engine/engine/ColorModifier.h"

#include <algorithm>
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
        auto& [id, hsv] = hsvCaches[preparedCount++];
        id = type.id();
        convertCache(type, hsv);
    }
}

const std::vector<glm::dvec4>* ColorModifier::preparedCache(id_t typeId) const {
    for (std::size_t k = 0; k < preparedCount; ++k) {
        if (hsvCaches[k].first == typeId) {
            return &hsvCaches[k].second;
        }
    }
    return nullptr;
}

void ColorModifier::applyPrepared(const ParticleType& type, ParticleCollection::WritePtr particles,
                                  std::uint32_t particleCount) const {
    if (const std::vector<glm::dvec4>* hsv = preparedCache(type.id())) {
        applyHsv(type, *hsv, particles, particleCount);
        return;
    }
    apply(type, particles, particleCount);
}

void ColorModifier::apply(const ParticleType& type, ParticleCollection::WritePtr particles,
                          std::uint32_t particleCount) {
    std::vector<glm::dvec4> hsv;
    convertCache(type, hsv);
    applyHsv(type, hsv, particles, particleCount);
}

void ColorModifier::convertCache(const ParticleType& type, std::vector<glm::dvec4>& hsv) {
    const std::vector<glm::dvec4>& rgba = type.color().result().cache();
    hsv.resize(rgba.size());
    std::transform(rgba.begin(), rgba.end(), hsv.begin(), [](const glm::dvec4& c) { return rgb2hsv(c); });
}

// An empty cache reads as (0, 0, 0, 0), which is also what the conversion of the colour an
// empty colour cache reads as gives.
void ColorModifier::applyHsv(const ParticleType& type, const std::vector<glm::dvec4>& hsvOverLife,
                             ParticleCollection::WritePtr particles, std::uint32_t particleCount) {
    const CurveReader<glm::dvec4> colorOverLife(hsvOverLife);
    const CurveReader<double> opacityOverLife(type.opacity());
    for (std::uint32_t i = 0; i < particleCount; ++i) {
        const double life = CurveReader<double>::clampPosition(particles.life[i]);
        const glm::dvec4 offset = particles.colorVariance[i];
        glm::dvec4 hsva = colorOverLife.atClamped(life);
        hsva.x = wrapHue(hsva.x + offset.x);
        hsva.y = std::clamp(hsva.y + offset.y, 0.0, 1.0);
        hsva.z = std::clamp(hsva.z + offset.z, 0.0, 1.0);
        // Opacity is not clamped: a factor above 1 may push alpha above 1 on purpose.
        hsva.w = offset.w * hsva.w * opacityOverLife.atClamped(life);
        particles.color[i] = hsv2rgb(hsva);
    }
}

}
