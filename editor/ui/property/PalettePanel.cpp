/*
 * Draws the colours as wrapped rows of buttons and records what the mouse did to them. The
 * selection and flags are cleared at the start of each display, so the owner has to read them
 * before the next one.
 */
#include "editor/ui/property/PalettePanel.h"

#include <utility>

#include "editor/ui/Icons.h"

namespace lumeditor::ui {

PalettePanel::PalettePanel(std::string id) : Panel(std::move(id)) {
    flags(ImGuiWindowFlags_AlwaysVerticalScrollbar, true);
}

void PalettePanel::reset(const assets::Palette& palette) {
    colors = palette;
    wasModified = false;
}

void PalettePanel::displayContent() {
    selection.reset();
    wasModified = false;
    wasAdded = false;
    const float gap = ImGui::GetStyle().ItemInnerSpacing.x;
    const ImGuiColorEditFlags buttonFlags = ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoPicker |
                                            ImGuiColorEditFlags_NoTooltip | ImGuiColorEditFlags_NoDragDrop;
    // The count is read again after each button: a right click removes the colour under it.
    for (std::size_t i = 0; i < colors.colors().size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        // With 8 per row, indices 0, 8 and 16 start a new line and the others continue the current
        // one.
        if (i % perRow != 0) {
            ImGui::SameLine(0.0f, gap);
        }
        const glm::dvec4& color = colors.colors()[i];
        const ImVec4 shown(static_cast<float>(color.r), static_cast<float>(color.g), static_cast<float>(color.b),
                           static_cast<float>(color.a));
        ImGui::ColorButton("##color", shown, buttonFlags, ImVec2(button, button));
        if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
            selection = i;
        } else if (removeAllowed && ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
            // Removal changes the container that color refers into, so color must not be used
            // after this.
            colors -= i;
            wasModified = true;
        }
        ImGui::PopID();
    }
    if (!addAllowed) {
        return;
    }
    // Uses the count after removals: with 8 per row, 10 colours put the button third in the second
    // row, while 16 give it a row of its own.
    if (colors.colors().size() % perRow != 0) {
        ImGui::SameLine(0.0f, gap);
    }
    if (ImGui::Button(icons::plusThick, ImVec2(button, button))) {
        colors += addedColor;
        wasModified = true;
        wasAdded = true;
    }
}

}
