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
    bool modified() const { return content.modified(); }
    void palette(std::shared_ptr<assets::Palette> shared) { content.palette(std::move(shared)); }
    void palettePresetRepository(const PaletteRepository* repository) { content.palettePresetRepository(repository); }

protected:
    void displayContent() override { content.display(); }

private:
    ColorPickerContent content;
};

}
