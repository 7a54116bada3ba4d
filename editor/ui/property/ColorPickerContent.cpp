#include "editor/ui/property/ColorPickerContent.h"

#include <imgui.h>

namespace lumeditor::ui {

void ColorPickerContent::display() {
    float picked[4] = {static_cast<float>(current.r), static_cast<float>(current.g), static_cast<float>(current.b),
                       static_cast<float>(current.a)};
    wasModified = ImGui::ColorPicker4("##color_picker", picked, flags, nullptr);
    if (wasModified) {
        current = glm::dvec4(picked[0], picked[1], picked[2], picked[3]);
    }
    if (!sharedPalette) {
        return;
    }
    ImGui::SameLine();
    const float fontSize = ImGui::GetFontSize();
    panel.reset(current, *sharedPalette);
    panel.buttonSize(1.5f * fontSize);
    panel.size(ImVec2(15.5f * fontSize, 18.0f * fontSize));
    panel.display();
    if (panel.modified()) {
        sharedPalette->name(panel.palette().name());
        sharedPalette->description(panel.palette().description());
        sharedPalette->colors() = panel.palette().colors();
    }
    if (panel.colorSelected()) {
        current = panel.color();
        wasModified = true;
    }
}

}
