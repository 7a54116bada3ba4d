#pragma once

#include <cstddef>
#include <optional>

#include <imgui.h>

#include "engine/common/VariantParameter.h"

namespace lumeditor::ui {

class ColorGradientEditor;

// In-place editors of node parameters for the graph windows, one widget per value kind. Each
// returns true when the user changed the value this frame; a typed value that is not finite
// ("nan", "1e999") is refused and leaves the value as it was. Curve and gradient editors keep
// state between frames, which their windows hold per parameter; images are the windows' own.
class GraphParameterWidgets {
public:
    // What the keyframe graph of one curve parameter keeps between frames. Each parameter has
    // its own, so a selection never names a keyframe of another parameter's curve.
    struct CurveEditState {
        double position = 0.0;
        std::optional<std::size_t> selectedKeyframe;
        std::optional<std::size_t> selectedControlPoint;
    };

    // Curves of more points than a stored parameter keeps are never offered.
    static constexpr std::size_t maxCurvePoints = emberlume::VariantParameter::Value::maxCurvePoints;

    // Drags, checkbox and enum combo, labelled with the translated parameter name and clamped
    // to the parameter's minimum and maximum.
    static bool scalar(const emberlume::VariantParameter& definition, emberlume::VariantParameter::Value& value);

    // The keyframe graph of the curve (a right click on empty space adds a keyframe while fewer
    // than `maxCurvePoints` exist, a right click on a keyframe removes it, dragging moves it),
    // and below it the interpolation combo. A selection the curve no longer has is dropped
    // before drawing.
    static bool curve(const char* id, emberlume::Curve<double>& curve, float width, float height, CurveEditState& state);

    // The gradient in the editor of this parameter, loaded from the value in every frame; marks
    // beyond `maxCurvePoints` are not added.
    static bool gradient(ColorGradientEditor& editor, emberlume::VariantParameter::Value& value, float width);

    // The swatch of a colour parameter, labelled with its translated name; true when clicked.
    // The windows then open their colour popup (with the shared palette) on the parameter.
    static bool colorButton(const emberlume::VariantParameter& definition, const emberlume::VariantParameter::Value& value,
                            float width);

    // The widget of the value's kind: scalars, or the curve plot of the given size. Colours
    // (see `colorButton`), gradients (see `gradient`) and images are the windows' own; for
    // them nothing is drawn.
    static bool edit(const emberlume::VariantParameter& definition, emberlume::VariantParameter::Value& value,
                     ImVec2 curveSize, CurveEditState& curveState);
};

}
