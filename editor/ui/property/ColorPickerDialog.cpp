/*
 * Puts OK and Cancel under a colour picker and readies it for each new use.
 */
#include "editor/ui/property/ColorPickerDialog.h"

#include <imgui.h>

namespace lumeditor::ui {

ColorPickerDialog::ColorPickerDialog(FilePreviewCache& previewCache, std::string titleKey, std::string titlePrefix,
                                     int colorEditFlags)
    : ActionDialog(std::move(titleKey), std::move(titlePrefix),
                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings, false),
      content(previewCache, colorEditFlags) {
    actions({{resultOk, "label_ok"}, {resultCancel, "label_cancel"}});
}

void ColorPickerDialog::reset(const glm::dvec4& color) {
    content.color(color);
    // modified() would otherwise go on reporting the edit of the previous use until the next
    // display.
    content.clearModified();
    resetResult();
}

}
