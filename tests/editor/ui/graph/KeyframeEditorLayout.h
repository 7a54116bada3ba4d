#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/property/EffectPropertyMetadata.h"
#include "editor/ui/graph/KeyframeEditorWindow.h"

namespace lumeditor::ui::test {

// Where the keyframe editor laid out its tool bar, strip and graph in the last frame, from
// ImGui's layout values and the window's view of the shown property.
struct KeyframeEditorLayout {
    ImGuiWindow* window = nullptr;
    property::EffectPropertyId property{};
    glm::dvec2 zoom{1.0};
    glm::dvec2 offset{0.0};

    static KeyframeEditorLayout of(const KeyframeEditorWindow& editor, property::EffectPropertyId property) {
        return {ImGui::FindWindowByName(editor.name().c_str()), property, editor.viewZoom(), editor.viewOffset()};
    }

    static float fontSize() { return ImGui::GetFontSize(); }
    static float frameHeight() { return fontSize() + 2.0f * ImGui::GetStyle().FramePadding.y; }
    float contentLeft() const { return window->DC.CursorStartPos.x; }
    float toolBarY() const {
        return window->DC.CursorStartPos.y + ImGui::GetStyle().ItemSpacing.y + 0.5f * frameHeight();
    }
    float stripTop() const {
        return window->DC.CursorStartPos.y + 2.0f * ImGui::GetStyle().ItemSpacing.y + frameHeight();
    }
    float stripMiddle() const { return stripTop() + 0.75f * fontSize(); }
    float plotLeft() const { return contentLeft() + 2.0f * fontSize(); }
    float plotWidth() const { return window->ContentRegionRect.Max.x - contentLeft() - 2.5f * fontSize(); }
    // The x of a position on the strip and the graph, which share one axis.
    float positionX(double position) const {
        double positionMin = offset.x;
        double positionMax = 1.0 / zoom.x + offset.x;
        return static_cast<float>(plotLeft() + (position - positionMin) / (positionMax - positionMin) * plotWidth());
    }
    // The pixel of a curve point in the graph, from the property's range and the view.
    ImVec2 graphPoint(double position, double value) const {
        const auto& metadata = property::EffectPropertyMetadata::properties.at(property);
        float graphTop = stripTop() + 1.5f * fontSize();
        float plotTop = graphTop + 0.5f * fontSize();
        float plotHeight = window->ContentRegionRect.Max.y - graphTop - fontSize();
        double valueMin = metadata.minValue / zoom.y + offset.y;
        double valueMax = metadata.maxValue / zoom.y + offset.y;
        return ImVec2(positionX(position),
                      static_cast<float>(plotTop + (1.0 - (value - valueMin) / (valueMax - valueMin)) * plotHeight));
    }
};

}
