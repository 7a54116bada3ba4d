/*
 * Implements compute graph nodes that produce one float4 colour, either from other colours or from
 * a scalar looked up in a gradient. Each constructor hands its slots, signature, input defaults
 * and parameters to `ComputeNodeBase`, and `evaluate` reads its inputs by position in that same
 * slot order. The inputs are indexed without a size check, so the caller must pass one value per
 * declared slot. `evaluate` is const and works from its inputs and the current parameter values
 * alone. Apart from two blend modes, the arithmetic does not clamp channels, so results may leave
 * [0, 1].
 */
#include "engine/computegraph/ColorComputeNodes.h"

#include <algorithm>
#include <cmath>

namespace emberlume {

const std::string BlendComputeNode::typeName = "compute_node_blend";
const std::string ColorRampComputeNode::typeName = "compute_node_colorramp";
const std::string BrightnessComputeNode::typeName = "compute_node_brightness";
const std::string ExposureComputeNode::typeName = "compute_node_exposure";
const std::string ContrastComputeNode::typeName = "compute_node_contrast";
const std::string SaturationComputeNode::typeName = "compute_node_saturation";
const std::string PosterizeComputeNode::typeName = "compute_node_posterize";

namespace {

using Type = VariantValue::Type;
using Slots = std::vector<std::string>;

const std::string colorCategory = "compute_category_color";
const Slots colorSlot = {"compute_slot_color"};

// The numbers are indices into `blendModeNames`, since `evaluate` casts the parameter's index
// straight to this enum. Both lists must keep the same order and length.
enum class ColorBlendMode : std::int64_t {
    multiply = 0,
    add = 1,
    subtract = 2,
    difference = 3,
    screen = 4,
    overlay = 5,
    lighten = 6,
    darken = 7,
    colorOnly = 8,
};

const std::vector<std::string> blendModeNames = {"blend_multiply", "blend_add",     "blend_subtract",
                                                 "blend_difference", "blend_screen", "blend_overlay",
                                                 "blend_lighten",  "blend_darken",  "blend_coloronly"};

// One signature with two inputs, the colour first and the amount second, and a single float4
// output.
std::vector<ComputeNode::Signature> colorAndAmountSignature(Type amount) {
    return {{{Type::type_float4, amount}, {Type::type_float4}}};
}

// The maximum with 0 is taken first, and a NaN component stays NaN.
double clampChannel(double x) { return std::min(std::max(x, 0.0), 1.0); }

// Blends one channel. Only add and subtract clamp; multiply, for example, turns 2 and 3 into 6.
// Overlay branches on `a` alone, so swapping the inputs can change its result: with b = 0.5, a =
// 0.25 gives 0.25 and a = 0.75 gives 0.75. At a = 0.5 both overlay formulas give b, so there is no
// jump between them.
double blendComponent(ColorBlendMode mode, double a, double b) {
    switch (mode) {
    case ColorBlendMode::multiply:
        return a * b;
    case ColorBlendMode::add:
        return clampChannel(a + b);
    case ColorBlendMode::subtract:
        return clampChannel(a - b);
    case ColorBlendMode::difference:
        return std::abs(a - b);
    case ColorBlendMode::screen:
        return 1.0 - (1.0 - a) * (1.0 - b);
    case ColorBlendMode::overlay:
        return a < 0.5 ? 2.0 * a * b : 1.0 - 2.0 * (1.0 - a) * (1.0 - b);
    case ColorBlendMode::lighten:
        return std::max(a, b);
    case ColorBlendMode::darken:
        return std::min(a, b);
    case ColorBlendMode::colorOnly:
    default:
        return b;
    }
}

// Red, green and blue through `f`; alpha kept.
template <typename F>
VariantValue mapRgb(const glm::dvec4& color, F f) {
    return VariantValue::Float4({f(color.r), f(color.g), f(color.b), color.a});
}

Curve<glm::dvec4> defaultGradient() {
    Curve<glm::dvec4> gradient;
    // The single-value constructor fills all four components, so the default is a mid grey whose
    // alpha is 0.5 too.
    gradient.addPoint(0.5, glm::dvec4(0.5));
    return gradient;
}

}

// Both input defaults are values of kind none, not colours. Index 0 in the mode parameter is
// multiply.
BlendComputeNode::BlendComputeNode()
    : ComputeNodeBase(typeName, colorCategory, Slots{"compute_slot_a", "compute_slot_b"}, colorSlot,
                      std::vector<ComputeNode::Signature>{{{Type::type_float4, Type::type_float4}, {Type::type_float4}}},
                      std::vector<VariantValue>(2),
                      std::vector<VariantParameter>{
                          VariantParameter::EnumParameter("compute_param_mode", 0, blendModeNames)}) {}

std::vector<VariantValue> BlendComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    auto modeIndex = currentParameterValue(0).valueEnum();
    // Checked before the cast: with nine names the valid indices are 0 to 8, and any other gives
    // opaque white whatever the inputs are.
    if (modeIndex < 0 || modeIndex >= static_cast<std::int64_t>(blendModeNames.size())) {
        return {VariantValue::Float4(glm::dvec4(1.0))};
    }
    auto mode = static_cast<ColorBlendMode>(modeIndex);
    auto a = inputs[0].toFloat4();
    auto b = inputs[1].toFloat4();
    // The mode affects red, green and blue only. Alpha is the product in every mode, so two alphas
    // of 0.5 give 0.25, even for `colorOnly`, which otherwise takes its channels from `b`.
    return {VariantValue::Float4({blendComponent(mode, a.r, b.r), blendComponent(mode, a.g, b.g),
                                  blendComponent(mode, a.b, b.b), a.a * b.a})};
}

ColorRampComputeNode::ColorRampComputeNode()
    : ComputeNodeBase(typeName, colorCategory, Slots{"compute_slot_value"}, colorSlot,
                      std::vector<ComputeNode::Signature>{{{Type::type_float}, {Type::type_float4}}},
                      std::vector<VariantValue>{VariantValue::Float(0.0)},
                      std::vector<VariantParameter>{
                          VariantParameter::GradientParameter("compute_param_gradient", defaultGradient())}) {}

std::vector<VariantValue> ColorRampComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // The gradient's own sampling clamps to [0, 1], reads NaN as 0 and truncates the index.
    auto gradient = currentParameterValue(0).valueGradient4();
    return {VariantValue::Float4(gradient.at(inputs[0].toFloat()))};
}

// The default amount of 0 leaves the colour unchanged. The same holds for exposure, contrast and
// saturation, whose formulas add 1 to the amount to get their factor.
BrightnessComputeNode::BrightnessComputeNode()
    : ComputeNodeBase(typeName, colorCategory, Slots{"compute_slot_color", "compute_slot_brightness"}, colorSlot,
                      colorAndAmountSignature(Type::type_float),
                      std::vector<VariantValue>{VariantValue(), VariantValue::Float(0.0)},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> BrightnessComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    double s = inputs[1].toFloat();
    // A plain offset without a clamp: 0.9 with brightness 0.3 becomes 1.2.
    return {mapRgb(inputs[0].toFloat4(), [s](double c) { return c + s; })};
}

ExposureComputeNode::ExposureComputeNode()
    : ComputeNodeBase(typeName, colorCategory, Slots{"compute_slot_color", "compute_slot_exposure"}, colorSlot,
                      colorAndAmountSignature(Type::type_float),
                      std::vector<VariantValue>{VariantValue(), VariantValue::Float(0.0)},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> ExposureComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // The factor is linear in the amount, not a power of two: 0 keeps the colour, 1 doubles it and
    // -1 gives black. Below -1 the channels change sign.
    double k = inputs[1].toFloat() + 1.0;
    return {mapRgb(inputs[0].toFloat4(), [k](double c) { return c * k; })};
}

ContrastComputeNode::ContrastComputeNode()
    : ComputeNodeBase(typeName, colorCategory, Slots{"compute_slot_color", "compute_slot_contrast"}, colorSlot,
                      colorAndAmountSignature(Type::type_float),
                      std::vector<VariantValue>{VariantValue(), VariantValue::Float(0.0)},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> ContrastComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    double k = 1.0 + inputs[1].toFloat();
    // Scales the distance from 0.5, so mid grey stays fixed. With contrast 1 the factor is 2 and
    // 0.75 becomes 1.0; with contrast -1 every channel becomes 0.5.
    return {mapRgb(inputs[0].toFloat4(), [k](double c) { return (c - 0.5) * k + 0.5; })};
}

SaturationComputeNode::SaturationComputeNode()
    : ComputeNodeBase(typeName, colorCategory, Slots{"compute_slot_color", "compute_slot_saturation"}, colorSlot,
                      colorAndAmountSignature(Type::type_float),
                      std::vector<VariantValue>{VariantValue(), VariantValue::Float(0.0)},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> SaturationComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    double k = inputs[1].toFloat() + 1.0;
    auto color = inputs[0].toFloat4();
    // BT.709 luminance, summed in this order so results match bit for bit.
    double luminance = (0.7152 * color.g + 0.2126 * color.r) + 0.0722 * color.b;
    // Moves each channel along the line through the luminance. With saturation -1, k is 0 and pure
    // red (1, 0, 0) becomes 0.2126 in all three channels; a positive amount pushes channels away
    // from the luminance. The two weights sum to 1, so a channel equal to the luminance keeps its
    // value, apart from rounding.
    return {mapRgb(color, [k, luminance](double c) { return c * k + luminance * (1.0 - k); })};
}

PosterizeComputeNode::PosterizeComputeNode()
    : ComputeNodeBase(typeName, colorCategory, Slots{"compute_slot_color", "compute_slot_number"}, colorSlot,
                      colorAndAmountSignature(Type::type_int),
                      std::vector<VariantValue>{VariantValue(), VariantValue::Int(256)},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> PosterizeComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // The integer slot is read as a double, so one value serves the checks and the scaling.
    double steps = inputs[1].toFloat();
    auto color = inputs[0].toFloat4();
    // Zero or non-finite steps have no levels to snap to; the colour goes through as it is.
    if (steps == 0.0 || !std::isfinite(steps)) {
        return {VariantValue::Float4(color)};
    }
    // Snaps to the nearest multiple of 1 / steps, with halves rounded away from zero. With 4
    // steps, 0.3 becomes 1.2, rounds to 1 and gives 0.25; the range [0, 1] then holds five levels,
    // since both ends count.
    auto snap = [steps](double c) { return std::round(c * steps) / steps; };
    // Alpha is quantised as well, so `mapRgb`, which keeps alpha, does not fit here.
    return {VariantValue::Float4({snap(color.r), snap(color.g), snap(color.b), snap(color.a)})};
}

}
