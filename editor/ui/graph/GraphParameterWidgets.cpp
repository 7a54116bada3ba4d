/*
 * Draws the ImGui editors for node parameter values and writes a value back only after a real
 * edit. `edit` picks the widget by the kind the value holds: curves go to `curve`, other drawable
 * kinds to `scalar`, while colours and gradients have entry points of their own. Most editors work
 * on a local copy, so a refused or untouched edit leaves the caller's value alone. Selections in a
 * curve live in the state the caller passes in again each frame.
 */
#include "editor/ui/graph/GraphParameterWidgets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include <imgui.h>

#include "editor/localization/LocalizedString.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/ui/graph/KeyframeGraph.h"
#include "editor/ui/property/ColorGradientEditor.h"

namespace lumeditor::ui {

namespace {

using Value = emberlume::VariantParameter::Value;

// Change per pixel of mouse movement: without modifier keys, dragging 100 pixels changes a number
// by 1.
constexpr float dragSpeed = 0.01f;

// Shared by the two to four component kinds. The vector arrives padded to four components, the
// first N are shown and edited, and `make` builds the value of the right kind from the result. All
// components share one pair of limits.
template <int N>
bool dragDoubles(const char* label, glm::dvec4 current, double low, double high, Value (*make)(const glm::dvec4&),
                 Value& value) {
    double components[4] = {current.x, current.y, current.z, current.w};
    if (!ImGui::DragScalarN(label, ImGuiDataType_Double, components, N, dragSpeed, &low, &high, "%.2f",
            ImGuiSliderFlags_AlwaysClamp)) {
        return false;
    }
    // NaN compares false with both limits, so a clamp by comparison would let it through. One
    // component that is not finite refuses the whole edit, and `value` keeps all its old
    // components.
    if (!std::all_of(components, components + N, [](double c) { return std::isfinite(c); })) {
        return false;
    }
    value = make(glm::dvec4(components[0], components[1], components[2], components[3]));
    return true;
}

// The conversion keeps x and y and drops the padding that `scalar` added.
Value float2(const glm::dvec4& v) {
    return Value::Float2Value(glm::dvec2(v));
}
Value float3(const glm::dvec4& v) {
    return Value::Float3Value(glm::dvec3(v));
}
Value float4(const glm::dvec4& v) {
    return Value::Float4Value(v);
}

// Option keys are translated for display; a stored index outside the list shows no preview.
bool enumCombo(const char* label, const std::vector<std::string>& options, Value& value) {
    const std::int64_t current = value.valueEnum();
    // The sign is tested before the cast to unsigned. With three options, 0 to 2 are in range,
    // while -1 and 3 give an empty preview and no selected row.
    const bool inRange = current >= 0 && static_cast<std::uint64_t>(current) < options.size();
    const std::string preview = inRange ? localization::LocalizedString(options[static_cast<std::size_t>(current)]).value() : "";
    bool changed = false;
    if (ImGui::BeginCombo(label, preview.c_str())) {
        for (std::size_t i = 0; i < options.size(); ++i) {
            // The index is the id scope, so two options whose translations are equal remain
            // separate items.
            ImGui::PushID(static_cast<int>(i));
            const bool selected = inRange && static_cast<std::size_t>(current) == i;
            // Picking the entry already shown changes nothing.
            if (ImGui::Selectable(localization::LocalizedString(options[i]).c_str(), selected) && !selected) {
                // `current` was read before the loop, so writing here does not change which row
                // the remaining passes mark as selected.
                value = Value::EnumValue(static_cast<std::int64_t>(i));
                changed = true;
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    return changed;
}

}

// The kind is taken from `value`, not from the definition, which supplies only the name, limits
// and options. `label` has to outlive the switch because `text` points into its buffer.
bool GraphParameterWidgets::scalar(const emberlume::VariantParameter& definition, Value& value) {
    const std::string label = localization::LocalizedString(definition.name()).value();
    const char* text = label.c_str();
    switch (value.type()) {
    case Value::type_int: {
        std::int64_t current = value.valueInt();
        std::int64_t low = definition.min().valueInt();
        std::int64_t high = definition.max().valueInt();
        if (ImGui::DragInteger(text, ImGuiDataType_S64, &current, dragSpeed, &low, &high, "%lld", ImGuiSliderFlags_AlwaysClamp)) {
            value = Value::IntValue(current);
            return true;
        }
        return false;
    }
    case Value::type_float: {
        double current = value.valueFloat();
        double low = definition.min().valueFloat();
        double high = definition.max().valueFloat();
        // The finite test runs only after an edit was reported; a refused number stays in
        // `current` and is lost on return.
        if (ImGui::DragScalar(text, ImGuiDataType_Double, &current, dragSpeed, &low, &high, "%.2f",
                ImGuiSliderFlags_AlwaysClamp) &&
            std::isfinite(current)) {
            value = Value::FloatValue(current);
            return true;
        }
        return false;
    }
    case Value::type_float2:
        // The zeros only fill the vector up to four components. The limits are read as single
        // floats, which `dragDoubles` applies to x and y alike.
        return dragDoubles<2>(text, glm::dvec4(value.valueFloat2(), 0.0, 0.0), definition.min().valueFloat(),
            definition.max().valueFloat(), &float2, value);
    case Value::type_float3:
        return dragDoubles<3>(text, glm::dvec4(value.valueFloat3(), 0.0), definition.min().valueFloat(),
            definition.max().valueFloat(), &float3, value);
    case Value::type_float4:
        return dragDoubles<4>(text, value.valueFloat4(), definition.min().valueFloat(), definition.max().valueFloat(),
            &float4, value);
    case Value::type_bool: {
        bool current = value.valueBool();
        if (ImGui::Checkbox(text, &current)) {
            value = Value::BoolValue(current);
            return true;
        }
        return false;
    }
    // Enums take their range from the option list; minimum and maximum are not used.
    case Value::type_enum:
        return enumCombo(text, definition.options(), value);
    default:
        return false;
    }
}

// The point limit is set and the value loaded before drawing, and `modified` is asked afterwards,
// so it covers this frame's input. An edit must reach `value` in the same frame, because the next
// call loads the editor from it again.
bool GraphParameterWidgets::gradient(ColorGradientEditor& editor, Value& value, float width) {
    editor.maxPoints(maxCurvePoints);
    editor.reset(value.valueGradient4());
    editor.size(ImVec2(width, ImGui::GetFrameHeight()));
    editor.display();
    if (!editor.modified()) {
        return false;
    }
    value = Value::GradientValue(editor.gradient());
    return true;
}

// Only shows the colour, narrowed from double to float; `value` is not changed here. With the
// tooltip switched off the translated name is not displayed and serves as the item's id.
bool GraphParameterWidgets::colorButton(const emberlume::VariantParameter& definition, const Value& value, float width) {
    const glm::dvec4 c = value.valueColor();
    const ImVec4 shown(static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), static_cast<float>(c.a));
    return ImGui::ColorButton(localization::LocalizedString(definition.name()).c_str(), shown,
                              ImGuiColorEditFlags_AlphaPreview | ImGuiColorEditFlags_NoDragDrop | ImGuiColorEditFlags_NoTooltip,
                              ImVec2(width, ImGui::GetFrameHeight()));
}

// The curve is edited as a copy and stored only when the widget reports a change. Its id "##curve"
// is the same for every parameter, so a window showing several needs a separate id scope around
// each call.
bool GraphParameterWidgets::edit(const emberlume::VariantParameter& definition, Value& value, ImVec2 curveSize,
                                 CurveEditState& curveState) {
    switch (value.type()) {
    case Value::type_curve: {
        auto edited = value.valueCurve();
        if (!curve("##curve", edited, curveSize.x, curveSize.y, curveState)) {
            return false;
        }
        value = Value::CurveValue(edited);
        return true;
    }
    case Value::type_color:
    case Value::type_gradient:
    case Value::type_resource_image:
        return false;
    default:
        return scalar(definition, value);
    }
}

bool GraphParameterWidgets::curve(const char* id, emberlume::Curve<double>& curve, float width, float height,
                                  CurveEditState& state) {
    // Keeps the fixed ids "##graph" and "##interpolation" apart between curves. The function has
    // no early return, so the matching PopID is always reached.
    ImGui::PushID(id);
    // The state outlives the frame, and the curve may have lost points since. With three points
    // left, a selected index 4 is dropped and 2 is kept.
    if (state.selectedKeyframe && *state.selectedKeyframe >= curve.points().size()) {
        state.selectedKeyframe.reset();
    }
    if (state.selectedControlPoint && *state.selectedControlPoint >= curve.controlPoints().size()) {
        state.selectedControlPoint.reset();
    }
    KeyframeGraphConfiguration configuration;
    configuration.maxNumPoints = maxCurvePoints;
    // The value axis runs from 0 to 1, and a grid step of 0.25 divides it into four bands.
    configuration.minValue = 0.0;
    configuration.maxValue = 1.0;
    configuration.positionGrid = 0.25;
    configuration.valueGrid = 0.25;
    configuration.backgroundColor = ImGui::GetColorU32(ImGuiCol_FrameBg);
    configuration.positionColor = ImGui::GetColorU32(ImGuiCol_Text);
    configuration.gridColor = ImGui::GetColorU32(ImGuiCol_TextDisabled, 0.5f);
    // One curve is passed to the graph, so only the first colour is set.
    configuration.graphColors = {ImGui::GetColorU32(ImGuiCol_Text), 0, 0, 0};
    configuration.pointSize = 4.0f;
    configuration.lineWidth = 2.0f;
    configuration.allowNegative = true;
    configuration.snapToGrid = false;
    // Keeps the plot at least 16 pixels each way, so a zero or negative size from a tight layout
    // becomes 16.
    const ImVec2 size(std::max(width, 16.0f), std::max(height, 16.0f));
    bool changed = displayKeyframeGraph<double>(&curve, 1, "##graph", size, configuration, state.position, std::size_t{0},
                                                state.selectedKeyframe, state.selectedControlPoint);

    ImGui::Spacing();
    // The order is fixed: the index of a key is cast to CurveInterpolation when chosen and
    // compared with the cast of the current one.
    static constexpr const char* interpolationKeys[] = {"interpolation_none", "interpolation_linear", "interpolation_spline"};
    const auto current = static_cast<std::int32_t>(curve.interpolation());
    // Bezier curves (3) are shown with an empty choice and keep their interpolation until one
    // of the offered ones is chosen.
    const bool offered = current >= 0 && current < 3;
    // The combo takes the clamped width, so it lines up with the plot above.
    ImGui::SetNextItemWidth(size.x);
    if (ImGui::BeginCombo("##interpolation", offered ? localization::LocalizedString(interpolationKeys[current]).c_str() : "")) {
        for (std::int32_t i = 0; i < 3; ++i) {
            // Choosing the interpolation already in use does not count as a change. A choice adds
            // to `changed` and leaves an edit reported by the graph in place.
            if (ImGui::Selectable(localization::LocalizedString(interpolationKeys[i]).c_str(), offered && i == current) &&
                i != current) {
                curve.interpolation(static_cast<emberlume::CurveInterpolation>(i));
                changed = true;
            }
        }
        ImGui::EndCombo();
    }
    ImGui::PopID();
    return changed;
}

}
