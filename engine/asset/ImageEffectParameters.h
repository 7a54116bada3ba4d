#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/common/VariantParameter.h"

namespace emberlume {

// The std140 image of the uniform block "ub_PostProcessParameters" that an image-effect
// pass reads its parameter values from: "u_ParameterFloat" (256 vec4) followed by
// "u_ParameterInt" (64 ivec4).
struct ImageEffectParameters {
    static constexpr std::size_t floatSlotCount = 256;
    static constexpr std::size_t intSlotCount = 64;
    static constexpr std::size_t curveSampleCount = 256;

    std::array<glm::vec4, floatSlotCount> floats{};
    std::array<glm::ivec4, intSlotCount> ints{};
};

static_assert(sizeof(ImageEffectParameters) == 5120, "ub_PostProcessParameters is 5120 bytes");

// Writes the values of one image effect into the block by position and kind: the n-th int,
// bool or enum value into ints[n] (all four components, clamped to 32 bits); the m-th float
// to float4 or color value into floats[m] (clamped to the float range); the k-th curve into
// component k mod 4 of every float slot, sampled at i / 255; a gradient into all four
// components of every float slot. Values beyond the block's slots (more than 64 int-kind
// or 256 float-kind values, as an edited palette may hold) are not passed. Slots no value
// reaches keep their content.
void packImageEffectParameters(const std::vector<VariantParameter::Value>& values, ImageEffectParameters& block);

}
