#pragma once

#include <cstddef>

#include <imgui.h>

#include "engine/common/VariantParameter.h"

namespace lumeditor::ui {

// In-place editors of node parameters for the graph windows, one widget per value kind. Each
// returns true when the user changed the value this frame; a typed value that is not finite
// ("nan", "1e999") is refused and leaves the value as it was. Colour, gradient and image values
// are edited by the windows themselves.
class GraphParameterWidgets {
public:
    // Curves of more points than a stored parameter keeps are never offered.
    static constexpr std::size_t maxCurvePoints = emberlume::VariantParameter::Value::maxCurvePoints;

    // Drags, checkbox and enum combo, labelled with the translated parameter name and clamped
    // to the parameter's minimum and maximum.
    static bool scalar(const emberlume::VariantParameter& definition, emberlume::VariantParameter::Value& value);

    // A plot of the curve's points in [0, 1] x [0, 1] (a click on empty space adds a point while
    // fewer than `maxCurvePoints` exist, a right click on a point removes it), and below it
    // the interpolation combo.
    static bool curve(const char* id, emberlume::Curve<double>& curve, float width, float height);

    // A colour swatch that opens a picker with alpha.
    static bool color(const emberlume::VariantParameter& definition, emberlume::VariantParameter::Value& value);

    // The widget of the value's kind: scalars, colour, or the curve plot of the given size.
    // Gradients and images are the windows' own; for them nothing is drawn.
    static bool edit(const emberlume::VariantParameter& definition, emberlume::VariantParameter::Value& value,
                     ImVec2 curveSize);
};

}
