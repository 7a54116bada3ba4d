#pragma once

#include <memory>
#include <string>

#include "editor/ui/Dialog.h"
#include "editor/ui/property/ColorPickerContent.h"

namespace lumeditor::ui {

// A colour picker with OK and Cancel: the owner takes the colour only on OK (result 1).
// Palette changes made in it stay in the shared palette either way.
class ColorPickerDialog : public ActionDialog {
public:
    static constexpr int resultOk = 1;
    static constexpr int resultCancel = 0;

    ColorPickerDialog(FilePreviewCache& previewCache, std::string titleKey, std::string titlePrefix, int colorEditFlags);

    // Sets the colour and clears the result.
    void reset(const glm::dvec4& color);
    const glm::dvec4& color() const { return content.color(); }
    bool modified() const { return content.modified(); }
    void palette(std::shared_ptr<assets::Palette> shared) { content.palette(std::move(shared)); }
    void palettePresetRepository(const PaletteRepository* repository) { content.palettePresetRepository(repository); }

protected:
    void displayInnerContent() override { content.display(); }

private:
    ColorPickerContent content;
};

}
