/*
 * Edits ambient light, HDR, bloom and exposure in a two-column table that works on a private copy
 * of the settings. The owner fills the copy through reset before showing the dialog and reads it
 * back through settings once there is a result. The ambient colour takes a detour: the swatch
 * opens a nested picker, which is drawn after the table and whose answer is written into the copy.
 */
#include "editor/ui/files/AdvancedRenderSettingsDialog.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "editor/controller/SceneController.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/Icons.h"

namespace lumeditor::ui {
namespace {

using controller::SceneController;

// Leaves the cursor in the second column, so the widget submitted next becomes the value of this
// row.
void labelCell(const char* key) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(localization::LocalizedString(key).c_str());
    ImGui::TableSetColumnIndex(1);
}

// Typed "nan" or "1e999" passes ImGui's clamp; such a value is dropped.
void boundedDrag(const char* id, double& value, double minimum, double maximum, float width) {
    // ImGui writes into this copy, so a rejected entry leaves the caller's value as it was. The
    // finite test is needed besides the clamp, because std::clamp hands a NaN straight back.
    double edited = value;
    ImGui::SetNextItemWidth(width);
    if (ImGui::DragScalar(id, ImGuiDataType_Double, &edited, 0.001f, &minimum, &maximum, "%.2f",
                          ImGuiSliderFlags_AlwaysClamp) &&
        std::isfinite(edited)) {
        value = std::clamp(edited, minimum, maximum);
    }
}

}

// The picker is a popup of this dialog's own, so it may open while this modal is shown.
AdvancedRenderSettingsDialog::AdvancedRenderSettingsDialog(FilePreviewCache& previewCache)
    : ActionDialog("title_rendersettings", icons::cog,
                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings, true),
      ambientLightDialog(previewCache, "label_color", "",
                         ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoSmallPreview |
                             ImGuiColorEditFlags_NoLabel | ImGuiColorEditFlags_NoSidePreview) {
    actions({{resultApply, "label_apply"}, {resultClose, "label_close"}});
}

void AdvancedRenderSettingsDialog::reset(const emberlume::RenderSettings& renderSettings) {
    edited = renderSettings;
    // Without this the answer of the previous opening would still be waiting for the owner.
    resetResult();
}

void AdvancedRenderSettingsDialog::displayInnerContent() {
    const float fontSize = ImGui::GetFontSize();
    const float controlWidth = 14.0f * fontSize;
    // Table cells get the spacing of ordinary items. It is pushed before BeginTable, which reads
    // the padding, and popped whether or not the table was drawn.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImGui::GetStyle().ItemSpacing);
    if (ImGui::BeginTable("##properties", 2, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed, 10.0f * fontSize);
        ImGui::TableSetupColumn("property", ImGuiTableColumnFlags_WidthFixed, controlWidth);
        labelCell("label_ambientlight");
        const glm::dvec3& ambient = edited.ambientLighting;
        // ImGui colours are floats; the narrowed values only paint the swatch, and the copy keeps
        // its doubles.
        const ImVec4 swatch(static_cast<float>(ambient.r), static_cast<float>(ambient.g), static_cast<float>(ambient.b),
                            1.0f);
        if (ImGui::ColorButton("##ambient_light", swatch,
                               ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoTooltip |
                                   ImGuiColorEditFlags_NoDragDrop,
                               ImVec2(controlWidth, 0.0f))) {
            // The picker works on four components, so an opaque alpha is added here and dropped
            // again when the answer is taken.
            ambientLightDialog.reset(glm::dvec4(ambient, 1.0));
            ambientLightDialog.open();
        }
        labelCell("label_hdr");
        ImGui::Checkbox("##hdr", &edited.hdrEnabled);
        // Switching HDR off hides the two rows but keeps their values, which return when it is
        // switched on again.
        if (edited.hdrEnabled) {
            labelCell("label_bloom");
            boundedDrag("##bloom", edited.hdrBloomIntensity, SceneController::minBloomIntensity,
                        SceneController::maxBloomIntensity, controlWidth);
            labelCell("label_exposure");
            boundedDrag("##exposure", edited.hdrExposure, SceneController::minExposure, SceneController::maxExposure,
                        controlWidth);
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();

    ambientLightDialog.display();
    if (ambientLightDialog.hasResult()) {
        if (ambientLightDialog.result() == ColorPickerDialog::resultOk) {
            const glm::dvec4& picked = ambientLightDialog.color();
            edited.ambientLighting = glm::dvec3(picked.r, picked.g, picked.b);
        }
        // Cleared after every answer, not just OK; a result left standing would be applied again
        // in the next frame and undo later changes to the colour.
        ambientLightDialog.resetResult();
    }
}

}
