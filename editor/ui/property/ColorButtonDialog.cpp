/*
 * Runs a small modal dialog that shows a message and a colour button, with a second dialog nested
 * inside it for picking the colour. A click on the button loads the current colour into the picker
 * and opens it; the picker's OK result is copied back on a later frame. The owner calls reset
 * before opening, then reads the colour once the dialog reports OK.
 */
#include "editor/ui/property/ColorButtonDialog.h"

#include <imgui.h>

#include "editor/localization/LocalizedString.h"

namespace lumeditor::ui {

using localization::LocalizedString;

ColorButtonDialog::ColorButtonDialog(FilePreviewCache& previewCache, std::string titleKey, std::string titlePrefix)
    : ActionDialog(std::move(titleKey), std::move(titlePrefix),
                   ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                       ImGuiWindowFlags_AlwaysAutoResize,
                   true),
      colorPicker(previewCache, "label_color", "",
                  ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoSmallPreview | ImGuiColorEditFlags_NoLabel |
                      ImGuiColorEditFlags_NoSidePreview) {
    actions({{ColorPickerDialog::resultOk, "label_ok"}});
}

void ColorButtonDialog::reset(std::string messageKey) {
    message = std::move(messageKey);
    chosen = glm::dvec4(0.0, 0.0, 0.0, 1.0);
    resetResult();
}

void ColorButtonDialog::pushStyle() {
    const float fontSize = ImGui::GetFontSize();
    // The width is 20 font sizes plus padding, for example 276 pixels for a font size of 13 and a
    // padding of 8. A height of 0 leaves that axis to fit the content.
    ImGui::SetNextWindowSize(ImVec2(20.0f * fontSize + 2.0f * ImGui::GetStyle().WindowPadding.x, 0.0f),
                             ImGuiCond_Appearing);
}

void ColorButtonDialog::displayInnerContent() {
    const float fontSize = ImGui::GetFontSize();
    ImGui::TextWrapped("%s", LocalizedString(message).c_str());
    ImGui::Columns(2, nullptr, false);
    ImGui::SetColumnWidth(0, 8.0f * fontSize);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(LocalizedString("label_color").c_str());
    ImGui::NextColumn();
    const ImVec4 shown(static_cast<float>(chosen.r), static_cast<float>(chosen.g), static_cast<float>(chosen.b), 1.0f);
    // The button's 12 font sizes and the 8 of the label column add up to the 20 asked for in
    // pushStyle.
    if (ImGui::ColorButton("##background_color", shown,
                           ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoTooltip | ImGuiColorEditFlags_NoDragDrop,
                           ImVec2(12.0f * fontSize, 0.0f))) {
        colorPicker.reset(chosen);
        colorPicker.open();
    }
    ImGui::Columns(1);
    // The picker is displayed on each frame, not just after the click, because it stays open
    // across frames.
    colorPicker.display();
    if (colorPicker.result() == ColorPickerDialog::resultOk) {
        chosen = colorPicker.color();
        // Clearing the result makes each OK count once; otherwise the same colour would be copied
        // again on the following frames.
        colorPicker.resetResult();
    }
}

}
