#include "engine/engine/ColorModifier.h"

#include <algorithm>
#include <cmath>

#include "engine/effect/ParticleType.h"
#include "engine/engine/ColorConversion.h"

namespace emberlume {

void ColorModifier::apply(const ParticleType& type, ParticleCollection::WritePtr particles,
                          std::uint32_t particleCount) {
    const auto& colorOverLife = type.color();
    const auto& opacityOverLife = type.opacity();
    for (std::uint32_t i = 0; i < particleCount; ++i) {
        const double life = particles.life[i];
        const glm::dvec4 offset = particles.colorVariance[i];
        glm::dvec4 hsva = rgb2hsv(colorOverLife.at(life));
        hsva.x = std::fmod(hsva.x + offset.x, 360.0);
        if (hsva.x < 0.0) {
            hsva.x += 360.0;
        }
        hsva.y = std::clamp(hsva.y + offset.y, 0.0, 1.0);
        hsva.z = std::clamp(hsva.z + offset.z, 0.0, 1.0);
        // Opacity is not clamped: a factor above 1 may push alpha above 1 on purpose.
        hsva.w = offset.w * hsva.w * opacityOverLife.at(life);
        particles.color[i] = hsv2rgb(hsva);
    }
}

}
