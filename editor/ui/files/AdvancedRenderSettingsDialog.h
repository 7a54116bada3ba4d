#pragma once

#include "editor/ui/Dialog.h"
#include "editor/ui/property/ColorPickerDialog.h"
#include "engine/asset/RenderSettings.h"

namespace lumeditor::ui {

class FilePreviewCache;

// Edits the lighting and high-dynamic-range part of the preview render settings: the ambient
// light colour, HDR on or off, bloom intensity and exposure. It edits a copy; the owner sends
// the four values on Apply (result 1). Every other field of the settings travels unchanged.
class AdvancedRenderSettingsDialog final : public ActionDialog {
public:
    static constexpr int resultApply = 1;
    static constexpr int resultClose = 0;

    explicit AdvancedRenderSettingsDialog(FilePreviewCache& previewCache);

    // Copies all of the settings and clears the result.
    void reset(const emberlume::RenderSettings& renderSettings);
    const emberlume::RenderSettings& settings() const { return edited; }
    ColorPickerDialog& ambientLightPicker() { return ambientLightDialog; }

protected:
    void displayInnerContent() override;

private:
    emberlume::RenderSettings edited;
    ColorPickerDialog ambientLightDialog;
};

}
