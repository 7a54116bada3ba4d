/*
 * Draws a light's colour gradient and intensity, and queues an event for each edit instead of
 * writing to the light. One gradient editor lives as long as the page and so keeps its state
 * between frames, while the colour it edits is copied afresh from the light each time. The cell
 * padding is passed from show() down to lightRows(), which has to restore it after the gradient.
 */
#include "editor/ui/property/LightSourceVisualPropertyPage.h"

#include <imgui.h>

#include "editor/events/EventChannel.h"
#include "editor/events/LightSourceEvents.h"
#include "editor/ui/property/ColorPropertyGradient.h"
#include "engine/effect/LightSource.h"

namespace lumeditor::ui {

using property::EffectPropertyId;

namespace {

// Light has no alpha: the picker shows no alpha and no previews beside its wheel.
constexpr int opaqueColorEditFlags = ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoSmallPreview |
                                     ImGuiColorEditFlags_NoLabel | ImGuiColorEditFlags_NoSidePreview;

}

LightSourceVisualPropertyPage::LightSourceVisualPropertyPage(SelectionState& selection,
                                                             const settings::UserSettings& settings,
                                                             FilePreviewCache& previewCache)
    : PropertyPage(selection, settings),
      gradientEditor(previewCache, "light_color_gradient_edior", opaqueColorEditFlags) {}

void LightSourceVisualPropertyPage::show(float cellPaddingX, float cellPaddingY, float labelWidth, float) {
    const auto* light = shownNodeAs<emberlume::LightSource>();
    if (light == nullptr) {
        return;
    }
    table("##general", cellPaddingX, cellPaddingY, labelWidth,
          [&] { lightRows(*light, ImVec2(cellPaddingX, cellPaddingY)); });
}

void LightSourceVisualPropertyPage::lightRows(const emberlume::LightSource& light, ImVec2 cellPadding) {
    const emberlume::id_t id = light.id();
    // A copy that the gradient editor changes in place. The event then carries the whole gradient,
    // not just the mark that was edited.
    auto color = light.color();
    ImGui::TableNextColumn();
    renderer.PropertyName(EffectPropertyId::lightColor, color);
    ImGui::TableNextColumn();
    // The gradient's picker popup opens with the table's padding off.
    ImGui::PopStyleVar();
    if (editColorGradient(gradientEditor, color, EffectPropertyId::lightColor, selection, sharedPalette,
                          palettePresets)) {
        events::EventChannel::queue(LightSourceColorEvent{id, color});
    }
    // Pushes back the padding that show() gave to the table. The intensity row is then spaced like
    // the others, and the style stack is as deep as before the pop, so later pops stay matched.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, cellPadding);

    auto intensity = light.intensity();
    if (renderer.PropertyTableRow(EffectPropertyId::lightIntensity, intensity)) {
        events::EventChannel::queue(LightSourceIntensityEvent{id, intensity});
    }
}

}
