/*
 * Packs a list of typed parameter values into the fixed arrays of a uniform block. The type of a
 * value picks the array, and a separate counter per kind picks the slot or component. Curves and
 * gradients spread over the whole float array without advancing the float counter, so where they
 * meet plain float values the later entry in the list overwrites the earlier one.
 */
#include "engine/asset/ImageEffectParameters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace emberlume {

namespace {

using Value = VariantParameter::Value;

// Out-of-range conversions to float or int are undefined; NaN passes through as NaN.
float toSlotFloat(double value) {
    // The largest float is exact as a double. A value of 1e39 or positive infinity therefore
    // becomes about 3.4e38.
    constexpr double limit = std::numeric_limits<float>::max();
    return std::isnan(value) ? std::numeric_limits<float>::quiet_NaN()
                             : static_cast<float>(std::clamp(value, -limit, limit));
}

int toSlotInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

glm::vec4 toSlot(const glm::dvec4& value) {
    return glm::vec4(toSlotFloat(value.x), toSlotFloat(value.y), toSlotFloat(value.z), toSlotFloat(value.w));
}

// Maps slots 0 to 255 onto 0 to 1 with both ends included: slot 51 gives 51 / 255 = 0.2. The
// callers loop over floatSlotCount, so the last slot lands on 1 only while both counts are equal.
double samplePosition(std::size_t slot) {
    return static_cast<double>(slot) / static_cast<double>(ImageEffectParameters::curveSampleCount - 1);
}

// Writes one component per slot and leaves the other three alone, which lets four curves share the
// array.
void packCurve(const Curve<double>& curve, std::size_t component, ImageEffectParameters& block) {
    for (std::size_t slot = 0; slot < ImageEffectParameters::floatSlotCount; ++slot) {
        block.floats[slot][static_cast<glm::length_t>(component)] = toSlotFloat(curve.at(samplePosition(slot)));
    }
}

void packGradient(const Curve<glm::dvec4>& gradient, ImageEffectParameters& block) {
    for (std::size_t slot = 0; slot < ImageEffectParameters::floatSlotCount; ++slot) {
        block.floats[slot] = toSlot(gradient.at(samplePosition(slot)));
    }
}

}

void packImageEffectParameters(const std::vector<Value>& values, ImageEffectParameters& block) {
    std::size_t intCount = 0;
    std::size_t floatCount = 0;
    std::size_t curveCount = 0;
    // For the values int, float, color, bool, the slots are ints[0], floats[0], floats[1] and
    // ints[1].
    for (const auto& value : values) {
        switch (value.type()) {
        case Value::type_int:
        case Value::type_bool:
        case Value::type_enum:
            if (intCount < ImageEffectParameters::intSlotCount) {
                block.ints[intCount] = glm::ivec4(toSlotInt(value.valueInt()));
            }
            ++intCount;
            break;
        case Value::type_float:
        case Value::type_float2:
        case Value::type_float3:
        case Value::type_float4:
        case Value::type_color:
            if (floatCount < ImageEffectParameters::floatSlotCount) {
                block.floats[floatCount] = toSlot(value.valueFloat4());
            }
            ++floatCount;
            break;
        case Value::type_curve:
            // A fifth curve wraps round to component 0 and replaces the first.
            packCurve(value.valueCurve(), curveCount % 4, block);
            ++curveCount;
            break;
        case Value::type_gradient:
            packGradient(value.valueGradient4(), block);
            break;
        // Other types write nothing and advance no counter, so they do not shift the slots of the
        // values after them.
        default:
            break;
        }
    }
}

}
