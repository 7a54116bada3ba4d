#pragma once

#include <memory>

#include <glm/vec4.hpp>

#include "editor/assets/Palette.h"
#include "editor/ui/property/PaletteColorPickerPanel.h"

namespace lumeditor::ui {

// What the colour picker popup and dialog show: ImGui's colour picker and, when a palette is
// shared, the palette half beside it. Changes through the palette reach the shared palette in
// the same frame, so every other picker shows them from the next frame on.
class ColorPickerContent {
public:
    ColorPickerContent(FilePreviewCache& previewCache, int colorEditFlags)
        : flags(colorEditFlags), panel(previewCache, "palette_color_picker") {}

    void color(const glm::dvec4& value) { current = value; }
    const glm::dvec4& color() const { return current; }
    // Whether the last display changed the colour (by the picker or a palette click).
    bool modified() const { return wasModified; }
    void clearModified() { wasModified = false; }

    // An empty pointer hides the palette half.
    void palette(std::shared_ptr<assets::Palette> shared) { sharedPalette = std::move(shared); }
    void palettePresetRepository(const PaletteRepository* repository) { panel.presetRepository(repository); }

    void display();

    // The palette file dialog while the palette half is loading a file, else null.
    FileDialog* paletteFileDialog() { return panel.loadFileDialog(); }

private:
    glm::dvec4 current{1.0};
    bool wasModified = false;
    int flags = 0;
    std::shared_ptr<assets::Palette> sharedPalette;
    PaletteColorPickerPanel panel;
};

}
