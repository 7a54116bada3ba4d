#include "editor/ui/property/ColorPickerContent.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <imgui.h>

namespace lumeditor::ui {

void ColorPickerContent::display() {
    float picked[4] = {static_cast<float>(current.r), static_cast<float>(current.g), static_cast<float>(current.b),
                       static_cast<float>(current.a)};
    float shown[4];
    std::copy(std::begin(picked), std::end(picked), std::begin(shown));
    // The picker's options menu switches its fields to floats, which take "1e999" and "-5"
    // typed in; 0..255 fields take 999. A non-finite colour is refused (the colour stays, no
    // change is reported) and the rest is clamped to 0..1 before any owner sees it.
    wasModified = ImGui::ColorPicker4("##color_picker", picked, flags, nullptr) &&
                  std::all_of(std::begin(picked), std::end(picked), [](float c) { return std::isfinite(c); });
    if (wasModified) {
        for (float& component : picked) {
            component = std::clamp(component, 0.0f, 1.0f);
        }
        // A typed value clamped back to the colour shown is no change.
        wasModified = !std::equal(std::begin(picked), std::end(picked), std::begin(shown));
    }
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
