/*
 * Collects the dimension, preset and frame size of a new effect and queues them as one event once
 * the dialog is accepted. There is one preset list per dimension, and the dimension buttons decide
 * which one the combo shows; switching drops the chosen preset, since it belongs to the other
 * list. The large dimension icons come from a separate font that reloadFont adds to ImGui's atlas,
 * and they are drawn in the current font when that one is absent. Calling reset gives the
 * selection its default name, so it belongs before the dialog is shown.
 */
#include "editor/ui/NewProjectDialog.h"

#include <algorithm>
#include <cstddef>

#include "editor/assets/EffectPresetPathRepository.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/ProjectEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/ui/ResolutionDialog.h"
#include "editor/util/Constants.h"

namespace emberlume::resources {
// Declared without a bound, so sizeof cannot measure the array here; its length comes from the
// separate size constant.
extern const char font_MaterialDesignIcons_ttf[];
extern const std::size_t font_MaterialDesignIcons_ttfSize;
}

namespace lumeditor::ui {

namespace {

constexpr int newProjectDialogFlags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                                      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoSavedSettings;

// The first entry is the default one with an empty path, so the list is never empty. Paths keep
// the repository's order within their category: a file "torch" with any extension in the category
// "Fire" is listed as "Fire/torch".
std::vector<NewProjectDialog::Preset> presetList(const char* defaultName,
                                                 const assets::EffectPresetPathRepository* repository) {
    std::vector<NewProjectDialog::Preset> presets{{defaultName, {}}};
    if (repository == nullptr) {
        return presets;
    }
    // The repository keeps its categories unordered; the list shows them by name.
    std::vector<const std::string*> categories;
    for (const auto& entry : repository->presetPaths()) {
        categories.push_back(&entry.first);
    }
    // The names are compared, not the pointers. The order goes by character code, so "Zoo" comes
    // before "air".
    std::sort(categories.begin(), categories.end(), [](const auto* a, const auto* b) { return *a < *b; });
    for (const std::string* category : categories) {
        for (const auto& path : repository->presetPaths().at(*category)) {
            presets.emplace_back(*category + "/" + path.stem().string(), path);
        }
    }
    return presets;
}

}

NewProjectDialog::NewProjectDialog(graphics::GraphicsDevice& device, rendering::GraphicsResourceCollection& resources,
                                   assets::CachedAssetLoader<emberlume::EffectAsset>& effectLoader)
    : ActionDialog("title_neweffect", icons::file, newProjectDialogFlags, true),
      presetList2d{{defaultPresetName2d, {}}}, presetList3d{{defaultPresetName3d, {}}},
      previewTooltip(device, resources, effectLoader) {
    // Only the glyphs of the two icons are collected, which keeps the double-size font small in
    // the atlas. The ranges are stored in a member because ImGui keeps the pointer and reads it
    // when the atlas is built, after reloadFont has returned.
    ImFontGlyphRangesBuilder builder;
    builder.AddText(icons::video2d);
    builder.AddText(icons::video3d);
    builder.BuildRanges(&iconGlyphRanges);
    // queueResult takes code 1, and no other, as acceptance.
    addAction(1, "label_create");
    addAction(0, "label_cancel");
}

void NewProjectDialog::effectPreset2dRepository(const assets::EffectPresetPathRepository* repository) {
    // Only the list is replaced: a preset selected earlier keeps its name and path even if the new
    // list lacks it.
    presetList2d = presetList(defaultPresetName2d, repository);
}

void NewProjectDialog::effectPreset3dRepository(const assets::EffectPresetPathRepository* repository) {
    presetList3d = presetList(defaultPresetName3d, repository);
}

void NewProjectDialog::reset() {
    effect3d = false;
    selectedPreset = Preset(defaultPresetName2d, {});
    width = constants::defaultFrameSize;
    height = constants::defaultFrameSize;
}

void NewProjectDialog::reloadFont(float fontSize) {
    ImFontConfig config;
    // Oversampling helps glyphs at fractional positions; these are snapped to whole pixels, so one
    // sample each way is enough.
    config.OversampleH = 1;
    config.OversampleV = 1;
    config.PixelSnapH = true;
    // The atlas only reads the embedded data, which lives as long as the program.
    config.FontDataOwnedByAtlas = false;
    iconFont = ImGui::GetIO().Fonts->AddFontFromMemoryTTF(
        const_cast<char*>(emberlume::resources::font_MaterialDesignIcons_ttf),
        static_cast<int>(emberlume::resources::font_MaterialDesignIcons_ttfSize), 2.0f * fontSize, &config,
        iconGlyphRanges.Data);
    if (iconFont == nullptr) {
        raiseError("Failed to load font", "");
    }
}

bool NewProjectDialog::queueResult() {
    bool accepted = result() == 1;
    if (accepted) {
        events::EventChannel::queue(NewProjectEvent{presetPath(), effect3d, width, height});
    }
    // Cleared on every call, so that one click on "Create" queues one event even if this runs at
    // each display.
    resetResult();
    return accepted;
}

void NewProjectDialog::pushStyle() {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float fontSize = ImGui::GetFontSize();
    // The 8 and 14 font sizes are the table's column widths in displayInnerContent and must change
    // with them; the rest is the padding between the columns and at the window's sides. With a
    // font size of 16 and spacing and padding of 8 this gives 32 + 128 + 224 = 384. The local name
    // hides the member that holds the frame width.
    float width = 2.0f * (style.ItemSpacing.x + style.WindowPadding.x) + 8.0f * fontSize + 14.0f * fontSize;
    ImGui::SetNextWindowSize(ImVec2(width, 0.0f), ImGuiCond_Appearing);
}

void NewProjectDialog::displayDimensionButtons(float fontSize) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float buttonSize = 4.0f * fontSize;
    // The interface's fonts are rebuilt before this one on a change of scale, which frees it:
    // only a font the atlas still lists is used (compared, never read).
    const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
    bool iconFontPushed = iconFont != nullptr && fonts.contains(iconFont);
    if (iconFontPushed) {
        ImGui::PushFont(iconFont);
    }
    // Centres the pair of buttons. With 400 pixels available, a spacing of 8 and buttons of 64,
    // the first starts at 200 - 4 - 64 = 132 and the second ends at 268, leaving 132 on the right.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 0.5f * ImGui::GetContentRegionAvail().x - 0.5f * style.ItemSpacing.x -
                         buttonSize);
    // The test of effect3d ignores a click on the dimension already active, which would otherwise
    // discard the chosen preset.
    if (ImGui::ToggleButton(icons::video2d, !effect3d, true, ImVec2(buttonSize, buttonSize)) && effect3d) {
        effect3d = false;
        selectedPreset = Preset(defaultPresetName2d, {});
    }
    ImGui::SameLine();
    if (ImGui::ToggleButton(icons::video3d, effect3d, true, ImVec2(buttonSize, buttonSize)) && !effect3d) {
        effect3d = true;
        selectedPreset = Preset(defaultPresetName3d, {});
    }
    if (iconFontPushed) {
        ImGui::PopFont();
    }
}

void NewProjectDialog::displayPresetCombo(float fontSize) {
    ImGui::SetNextItemWidth(14.0f * fontSize);
    if (!ImGui::BeginCombo("##preset", selectedPreset.first.c_str())) {
        return;
    }
    const std::vector<Preset>& presets = effect3d ? presetList3d : presetList2d;
    for (std::size_t index = 0; index < presets.size(); ++index) {
        const Preset& preset = presets[index];
        // Compared by path because shown names may repeat; the default entry matches through its
        // empty path.
        bool selected = preset.second == selectedPreset.second;
        // Names may repeat; the row's index keeps them apart.
        ImGui::PushID(static_cast<int>(index));
        if (ImGui::Selectable(preset.first.c_str(), selected)) {
            selectedPreset = preset;
        }
        // The default entry has no file to preview.
        if (ImGui::IsItemHovered() && !preset.second.empty()) {
            previewTooltip.display(preset.second);
        }
        if (selected) {
            ImGui::SetItemDefaultFocus();
        }
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

void NewProjectDialog::displayInnerContent() {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float fontSize = ImGui::GetFontSize();
    // pushStyle counts on this cell padding when it computes the window's width.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, style.ItemSpacing);
    displayDimensionButtons(fontSize);
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    if (ImGui::BeginTable("##project_properties", 2, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed, 8.0f * fontSize);
        ImGui::TableSetupColumn("property", ImGuiTableColumnFlags_WidthFixed, 14.0f * fontSize);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(localization::LocalizedString("label_preset").c_str());
        ImGui::TableNextColumn();
        displayPresetCombo(fontSize);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(localization::LocalizedString("label_resolution").c_str());
        ImGui::TableNextColumn();
        // Edits the members width and height under the limits and preset sizes of
        // ResolutionDialog, so a change there applies here too.
        ImGui::ImageResolutionSelection("resolution", width, height, ResolutionDialog::minResolution,
                                        ResolutionDialog::maxResolution, ResolutionDialog::presetResolutionTypes,
                                        ResolutionDialog::presetResolutionNames, 14.0f * fontSize, 1.5f * fontSize);
        ImGui::EndTable();
    }
    // Stands outside the table's block because the padding was pushed before BeginTable and must
    // be popped even when that returns false.
    ImGui::PopStyleVar();
}

}
