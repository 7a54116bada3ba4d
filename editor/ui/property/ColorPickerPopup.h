#pragma once

#include <memory>
#include <string>

#include "editor/ui/Dialog.h"
#include "editor/ui/property/ColorPickerContent.h"

namespace lumeditor::ui {

// A colour picker that applies while it is open: the owner reads color() in every frame in
// which modified() is set. Used where colours are edited live (gradients, material and graph
// parameters).
class ColorPickerPopup : public Dialog {
public:
    ColorPickerPopup(FilePreviewCache& previewCache, std::string id, int colorEditFlags);

    void reset(const glm::dvec4& color);
    const glm::dvec4& color() const { return content.color(); }
    // Only a popup shown by the last display can have changed the colour: an owner that draws
    // one popup in several rows (each with an ImGui id of its own) sees the change only in the
    // row that opened it, never a colour left over from another row.
    bool modified() const { return isOpen() && content.modified(); }
    void palette(std::shared_ptr<assets::Palette> shared) { content.palette(std::move(shared)); }
    void palettePresetRepository(const PaletteRepository* repository) { content.palettePresetRepository(repository); }
    FileDialog* paletteFileDialog() { return content.paletteFileDialog(); }

protected:
    void displayContent() override { content.display(); }

private:
    ColorPickerContent content;
};

}
