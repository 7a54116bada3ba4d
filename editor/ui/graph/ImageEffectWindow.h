#pragma once

#include <cstdint>
#include <filesystem>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/assets/AssetRepository.h"
#include "editor/assets/Palette.h"
#include "engine/asset/ImageEffectSettings.h"
#include "engine/common/Id.h"
#include "editor/filebrowser/FileDialog.h"
#include "editor/ui/TypedNumberGuard.h"
#include "editor/ui/Window.h"
#include "editor/ui/property/ColorPickerDialog.h"
#include "editor/ui/property/PalettePanel.h"

namespace lumeditor::ui {

// The effect's stack of post-processing image effects: add from the catalogue, remove,
// reorder, show and hide, and edit the selected effect's parameters; the palette effect has a
// page of its own with a palette. The window only reads the settings it is handed: every edit
// is queued as an image effect event for the image effect controller, which applies it as an
// undoable command in the next frame.
//
// The user-interface root hands over the settings, the palette presets and the current
// palette. The palette page's load button opens a file dialog; the chosen file feeds the palette
// effect the dialog was opened for.
class ImageEffectWindow final : public Window {
public:
    static const std::unordered_map<std::string, const char*> effectIcons;

    explicit ImageEffectWindow(FilePreviewCache& previewCache);

    void imageEffectSettings(const emberlume::ImageEffectSettings* settings) { effectSettings = settings; }
    // Both are handed on to the parameters' colour dialog.
    void palettePresetRepository(const assets::AssetRepository<assets::Palette>* repository);
    void palette(std::shared_ptr<assets::Palette> palette);

    // Index of the selected effect; null when none. An index past the list selects nothing
    // until the list has grown to it. A number being typed into the shown effect's parameters
    // is applied to that effect before another is shown.
    emberlume::id_t selectedEffect() const { return selectedEffectIndex; }
    void selectEffect(emberlume::id_t index);

    // Where the palette file dialog starts: the folder of the first preset.
    std::filesystem::path paletteStartDirectory() const;
    // Reads the palette file into the selected palette effect; its warnings are logged. A file
    // that can not be read raises "Failed to load palette" and changes nothing.
    void loadPaletteFile(const std::filesystem::path& path);
    // The dialog of the load button while it is in use, else null: it exists (and lists
    // folders) only from the press of the button until its result has been taken.
    FileDialog* paletteFileDialog() { return paletteDialog.get(); }

protected:
    void displayContent() override;

private:
    std::size_t effectCount() const { return effectSettings->effects.size(); }
    bool selectionIsValid() const;
    void remove();
    void move(std::uint32_t to);
    void toggleVisibility();

    void displayToolBar();
    void displayAddMenuItems();
    void displayList();
    void displayContextMenu();
    void displaySettings();
    bool displayParameterTable(emberlume::ImageEffect& effect);
    bool displaySettingsPalette(emberlume::ImageEffect& effect, float labelWidth);
    void displayColorDialogs();
    void displayPaletteFileDialog();
    bool displayCurve(std::size_t parameterIndex, emberlume::VariantParameter::Value& value);

    const emberlume::ImageEffectSettings* effectSettings = nullptr;
    const assets::AssetRepository<assets::Palette>* presetRepository = nullptr;
    std::shared_ptr<assets::Palette> currentPalette;
    std::map<std::string, std::vector<std::string>> effectTypesByCategory;
    emberlume::id_t selectedEffectIndex;
    emberlume::id_t pendingSelectionIndex;
    bool contextMenuRequested = false;
    FilePreviewCache& previews;
    std::unique_ptr<FileDialog> paletteDialog;
    // The palette effect the file dialog was opened for.
    emberlume::id_t paletteDialogEffect;
    PalettePanel palettePanel{"palette_panel"};
    ColorPickerDialog addColorDialog;
    ColorPickerDialog parameterColorDialog;
    // What the keyframe graph of a curve parameter keeps between frames, per parameter index;
    // the catalogue's curves are parameters 0 to 3, any later one shares the last slot.
    struct CurveGraphState {
        double positionCursor = 0.0;
        std::optional<std::size_t> selectedKeyframe;
        std::optional<std::size_t> selectedControlPoint;
    };
    std::array<CurveGraphState, 5> curveGraphState{};
    // Holds another selection back until a number typed into the shown effect is applied to it.
    TypedNumberGuard typedNumbers;

    // The effect and parameter whose colour the parameter dialog edits.
    emberlume::id_t colorDialogEffect;
    std::size_t colorDialogParameter = 0;
};

}
