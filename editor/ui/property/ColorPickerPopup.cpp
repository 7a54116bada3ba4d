/*
 * Hosts the colour picker in an undecorated window that fits its content and saves no settings.
 */
#include "editor/ui/property/ColorPickerPopup.h"

#include <imgui.h>

namespace lumeditor::ui {

ColorPickerPopup::ColorPickerPopup(FilePreviewCache& previewCache, std::string id, int colorEditFlags)
    : Dialog(std::move(id), "",
             ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings,
             false),
      content(previewCache, colorEditFlags) {}

void ColorPickerPopup::reset(const glm::dvec4& color) {
    content.color(color);
    // Without this, an edit from the previous use would be reported for the new colour.
    content.clearModified();
}

}
