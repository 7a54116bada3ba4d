/*
 * Shows an editable palette grid with a row for loading, clearing and presets below it, all acting
 * on a working copy. The owner calls reset(), displays the panel, then reads modified() and
 * colorSelected(), which describe that one display. Grid edits, loaded files and presets go
 * through usePalette(), which fills the copy and raises the modified flag. The file dialog lives
 * across frames and is polled at the end of each display until it has a result.
 */
#include "editor/ui/property/PaletteColorPickerPanel.h"

#include <utility>

#include "editor/assets/PaletteImport.h"
#include "editor/events/ErrorEvent.h"
#include "editor/localization/LocalizedString.h"
#include "editor/log/LogWarnings.h"
#include "editor/ui/Icons.h"

namespace lumeditor::ui {

using localization::LocalizedString;

// Eight colours per row replaces the grid's own default of ten.
PaletteColorPickerPanel::PaletteColorPickerPanel(FilePreviewCache& previewCache, std::string id)
    : Panel(std::move(id)), previews(previewCache) {
    grid.colorsPerRow(8);
}

void PaletteColorPickerPanel::reset(const glm::dvec4& color, const assets::Palette& palette) {
    pickedColor = color;
    workingPalette = palette;
    grid.reset(workingPalette);
    grid.newColor(color);
    wasModified = false;
    wasSelected = false;
}

std::string PaletteColorPickerPanel::presetLabel(const std::filesystem::path& path, const assets::Palette& preset) {
    return preset.name().empty() ? path.filename().generic_string() : preset.name();
}

// Leaves the grid's own copy alone: a loaded or preset palette appears there once the owner has
// taken it over and called reset() again.
void PaletteColorPickerPanel::usePalette(const assets::Palette& palette) {
    workingPalette.name(palette.name());
    workingPalette.description(palette.description());
    workingPalette.colors() = palette.colors();
    wasModified = true;
}

void PaletteColorPickerPanel::displayContent() {
    wasModified = false;
    wasSelected = false;
    const ImGuiStyle& style = ImGui::GetStyle();
    // With 12 pixel buttons and a spacing of 4, eight columns take 8 * (12 + 4) = 128 pixels, plus
    // the scrollbar and the frame padding on both sides.
    const float perRow = static_cast<float>(grid.colorsPerRow());
    // As many rows as columns are visible; more rows scroll.
    grid.size(ImVec2(perRow * (grid.buttonSize() + style.ItemInnerSpacing.x) + style.ScrollbarSize +
                         2.0f * style.FramePadding.x,
                     perRow * (grid.buttonSize() + style.ItemInnerSpacing.y) + 2.0f * style.FramePadding.y));
    grid.display();
    if (grid.modified()) {
        usePalette(grid.palette());
    }
    // The grid may have changed during its display, so the index is checked against its present
    // colours before use.
    if (grid.selectionIndex() && *grid.selectionIndex() < grid.palette().colors().size()) {
        pickedColor = grid.palette().colors()[*grid.selectionIndex()];
        grid.newColor(pickedColor);
        wasSelected = true;
    }
    displayPaletteRow();
    displayLoadDialog();
}

// Takes the folder of the first preset as the starting place for the load dialog, or an empty path
// when there is no repository or it holds no presets.
std::filesystem::path PaletteColorPickerPanel::presetFolder() const {
    if (presets == nullptr || presets->assets().empty()) {
        return {};
    }
    return presets->assets().front().first.parent_path();
}

void PaletteColorPickerPanel::displayLoadDialog() {
    if (!loadDialog) {
        return;
    }
    loadDialog->display();
    if (!loadDialog->hasResult()) {
        return;
    }
    // Only result 1 with a path loads a file; any other result just closes the dialog.
    if (loadDialog->result() == 1 && !loadDialog->filepath().empty()) {
        try {
            std::vector<std::string> warnings;
            // Loading finishes before usePalette() starts, so a file that throws leaves the
            // working palette as it was and the dialog still goes away below.
            usePalette(assets::loadPalette(loadDialog->filepath(), warnings));
            log::logWarnings(warnings);
        } catch (const std::exception& failure) {
            raiseError("Failed to load palette", failure.what());
        }
    }
    loadDialog.reset();
}

void PaletteColorPickerPanel::displayPaletteRow() {
    const float gap = ImGui::GetStyle().ItemInnerSpacing.x;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(LocalizedString("label_palette").c_str());
    ImGui::SameLine();
    if (ImGui::Button(icons::folderOpen)) {
        if (!loadDialog) {
            loadDialog = std::make_unique<FileDialog>(previews, "label_loadfromfile", icons::folderOpen);
        }
        loadDialog->openFile(FileUse::palettes, presetFolder());
        loadDialog->open();
    }
    ImGui::SameLine(0.0f, gap);
    // The condition is read before the button, and EndDisabled() runs in either case, so the pair
    // stays balanced when the click empties the palette. Name and description survive the
    // clearing.
    ImGui::BeginDisabled(workingPalette.colors().empty());
    if (ImGui::Button(icons::eraser)) {
        workingPalette.colors().clear();
        wasModified = true;
    }
    ImGui::EndDisabled();
    ImGui::SameLine(0.0f, gap);
    ImGui::SetNextItemWidth(-1.0f);
    if (ImGui::BeginCombo("##presets", LocalizedString("label_preset").c_str())) {
        // Static, so that the reference below stays valid when no repository is set; the loop then
        // runs zero times.
        static const std::vector<PaletteRepository::Entry> none;
        const std::vector<PaletteRepository::Entry>& entries = presets != nullptr ? presets->assets() : none;
        for (std::size_t index = 0; index < entries.size(); ++index) {
            const auto& [path, preset] = entries[index];
            // Preset names may repeat, be empty or hold "##": the index keeps each entry apart.
            ImGui::PushID(static_cast<int>(index));
            if (ImGui::Selectable(presetLabel(path, preset).c_str(), false)) {
                usePalette(preset);
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
}

}
