#include "engine/engine/ColorModifier.h"

#include <algorithm>
#include <cmath>

#include "engine/effect/ParticleType.h"
#include "engine/engine/ColorConversion.h"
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
        apply(*type, particles, particleCount);
    }
}

void ColorModifier::apply(const ParticleType& type, ParticleCollection::WritePtr particles,
                          std::uint32_t particleCount) {
    const auto& colorOverLife = type.color();
    const auto& opacityOverLife = type.opacity();
    for (std::uint32_t i = 0; i < particleCount; ++i) {
        const double life = particles.life[i];
        const glm::dvec4 offset = particles.colorVariance[i];
        glm::dvec4 hsva = rgb2hsv(colorOverLife.at(life));
        hsva.x = wrapHue(hsva.x + offset.x);
        hsva.y = std::clamp(hsva.y + offset.y, 0.0, 1.0);
        hsva.z = std::clamp(hsva.z + offset.z, 0.0, 1.0);
        // Opacity is not clamped: a factor above 1 may push alpha above 1 on purpose.
        hsva.w = offset.w * hsva.w * opacityOverLife.at(life);
        particles.color[i] = hsv2rgb(hsva);
    }
}

}
