#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "editor/assets/AssetRepository.h"
#include "editor/assets/Palette.h"
#include "editor/filebrowser/FileDialog.h"
#include "editor/ui/Panel.h"
#include "editor/ui/property/PalettePanel.h"

namespace lumeditor::ui {

using PaletteRepository = assets::AssetRepository<assets::Palette>;

// The right half of every colour picker: the shared palette as a grid, with buttons to load a
// palette file, to clear it and a list of preset palettes. It works on a copy that its owner resets from the shared
// palette before each display and copies back when modified.
class PaletteColorPickerPanel : public Panel {
public:
    PaletteColorPickerPanel(FilePreviewCache& previewCache, std::string id);

    const glm::dvec4& color() const { return pickedColor; }
    const assets::Palette& palette() const { return workingPalette; }
    bool colorSelected() const { return wasSelected; }
    bool modified() const { return wasModified; }

    void presetRepository(const PaletteRepository* repository) { presets = repository; }
    const PaletteRepository* presetRepository() const { return presets; }
    void buttonSize(float size) { grid.buttonSize(size); }
    float buttonSize() const { return grid.buttonSize(); }

    void reset(const glm::dvec4& color, const assets::Palette& palette);

    // A preset's entry in the list: its name, or its file name when it has none.
    static std::string presetLabel(const std::filesystem::path& path, const assets::Palette& preset);

    // The load dialog while a palette file is being chosen, else null. Every colour picker (one
    // per gradient parameter, say) has this panel, so the dialog, with its folder-listing
    // thread, exists only from the press of the load button until its result is taken.
    const FileDialog* loadFileDialog() const { return loadDialog.get(); }
    FileDialog* loadFileDialog() { return loadDialog.get(); }

protected:
    void displayContent() override;

private:
    void displayPaletteRow();
    void displayLoadDialog();
    std::filesystem::path presetFolder() const;
    void usePalette(const assets::Palette& palette);

    assets::Palette workingPalette;
    glm::dvec4 pickedColor{1.0};
    bool wasModified = false;
    bool wasSelected = false;
    const PaletteRepository* presets = nullptr;
    PalettePanel grid{"palette_color_picker_palette"};
    FilePreviewCache& previews;
    std::unique_ptr<FileDialog> loadDialog;
};

}
