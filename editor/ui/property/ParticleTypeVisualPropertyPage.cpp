/*
 * Draws the rows for a particle type's material, renderer, layer, color, opacity, size and
 * stretch, together with the popups for material parameters and renderer settings. Edits are made
 * on copies and leave as queued events, so a pick shows in the type only after its event was
 * handled. The rows share the table's cell padding on ImGui's style stack and must run in the
 * order typeRows gives them. Importing a mesh spans several frames: the settings popup opens the
 * dialog, meshImport queues the load, and a later call assigns the loaded mesh to the type.
 */
#include "editor/ui/property/ParticleTypeVisualPropertyPage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/events/EventChannel.h"
#include "editor/events/EventHandlerQueue.h"
#include "editor/events/ParticleTypeEvents.h"
#include "editor/events/ParticleTypePropertyEvents.h"
#include "editor/events/ResourceEvents.h"
#include "editor/events/EditorRequestEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "editor/rendering/EffectRenderingPipeline.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/ui/property/ColorPropertyGradient.h"
#include "engine/asset/EffectAsset.h"
#include "engine/effect/ParticleType.h"

namespace lumeditor::ui {

namespace {

using emberlume::ParticleRendererType;
using emberlume::ParticleType;
using property::EffectPropertyId;

// Alpha is left out of the gradient because opacity has rows of its own in propertyRows.
constexpr int particleColorFlags = ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoSmallPreview |
                                   ImGuiColorEditFlags_NoLabel | ImGuiColorEditFlags_NoSidePreview;

// The blend mode of the material the instance names, if that material exists.
std::optional<emberlume::BlendMode> blendModeOf(const emberlume::Effect& effect,
                                                const emberlume::MaterialInstance& instance) {
    // The flag decides where the id is looked up: among the built-in materials or in the effect's
    // resources. A missing repository and an unknown id both give nullopt, which sortingWarning
    // treats as no reason to warn.
    if (instance.builtInMaterial()) {
        const auto* repository = rendering::BuiltInMaterialRepository::instance;
        if (const auto* material = repository != nullptr ? repository->find(instance.materialId()) : nullptr) {
            return material->blendMode();
        }
        return std::nullopt;
    }
    const auto found = effect.resources().materials().find(instance.materialId());
    if (found == effect.resources().materials().end()) {
        return std::nullopt;
    }
    return found->second.blendMode();
}

// The event carries the settings of all three renderers, not just the active one. Callers change
// one field and send the rest as the type has it, so switching from trail to sprite passes the
// trail settings along unchanged.
ParticleTypeRendererEvent rendererEvent(const ParticleType& type) {
    return ParticleTypeRendererEvent{type.id(), type.renderer(), type.spriteRendererSettings(),
                                     type.trailRendererSettings(), type.meshRendererSettings()};
}

// A drag of one value that keeps to its range and refuses what is not finite.
template <typename T>
bool clampedDrag(const char* label, ImGuiDataType type, T& value, float speed, T minimum, T maximum, const char* format) {
    // ImGui reads and writes through a pointer according to the type argument, so that argument
    // must match T: ImGuiDataType_Double for double, ImGuiDataType_U32 for std::uint32_t. The drag
    // works on a copy, so value stays as it was whenever false is returned.
    T edited = value;
    if constexpr (std::is_integral_v<T>) {
        if (!ImGui::DragInteger(label, type, &edited, speed, &minimum, &maximum, format)) {
            return false;
        }
    } else if (!ImGui::DragScalar(label, type, &edited, speed, &minimum, &maximum, format,
                                  ImGuiSliderFlags_AlwaysClamp)) {
        return false;
    }
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(edited)) {
            return false;
        }
    }
    value = edited;
    return true;
}

}

int ParticleTypeVisualPropertyPage::MaterialChoice::indexOf(const emberlume::MaterialInstance& instance) const {
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Both parts must match, as a material of the effect may have the same id as a built-in
        // one. Without a match the result is -1, and the combo has no current entry.
        if (builtIn[i] == instance.builtInMaterial() && ids[i] == instance.materialId()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

ParticleTypeVisualPropertyPage::MaterialChoice ParticleTypeVisualPropertyPage::materialChoice(
    const emberlume::Effect& effect, ParticleRendererType renderer) {
    // Entry i of ids, builtIn and labels describes the same material, so the three must grow
    // together. Built-in materials are filtered by the renderer and use their name as id; the
    // effect's own materials are listed for every renderer.
    MaterialChoice choice;
    if (const auto* repository = rendering::BuiltInMaterialRepository::instance) {
        for (const auto& material : repository->materials()) {
            if (material.type() == renderer) {
                choice.ids.push_back(material.name());
                choice.builtIn.push_back(true);
                choice.labels.push_back(material.name());
            }
        }
    }
    for (const auto& [id, material] : effect.resources().materials()) {
        choice.ids.push_back(id);
        choice.builtIn.push_back(false);
        choice.labels.push_back(material.name());
    }
    // This label has no partner in ids or builtIn, so labels is one longer. With two built-in
    // materials and one of the effect's own, ids has three entries and index 3 means a new
    // material.
    choice.labels.push_back(localization::LocalizedString("label_new").value());
    return choice;
}

bool ParticleTypeVisualPropertyPage::sortingWarning(const emberlume::Effect& effect,
                                                    const emberlume::MaterialInstance& instance,
                                                    emberlume::ParticleSortCriterion criterion) {
    // Without sorting there is nothing to warn about, and the material need not be looked up. With
    // sorting, the warning appears only for a known blend mode other than normal.
    if (criterion == emberlume::ParticleSortCriterion::none) {
        return false;
    }
    const auto blendMode = blendModeOf(effect, instance);
    return blendMode && *blendMode != emberlume::BlendMode::normal;
}

ParticleTypeVisualPropertyPage::ParticleTypeVisualPropertyPage(SelectionState& selection, const settings::UserSettings& settings,
                                                               FilePreviewCache& previewCache)
    : PropertyPage(selection, settings),
      materialParameterPanel(previewCache),
      colorGradientEditor(previewCache, "particle_color_gradient_edior", particleColorFlags),
      meshImportDialog(previewCache) {
    materialParameterPanel.flags(ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                     ImGuiWindowFlags_NoSavedSettings,
                                 false);
}

void ParticleTypeVisualPropertyPage::show(float cellPaddingX, float cellPaddingY, float labelWidth, float widthUnit) {
    const ParticleType* type = shownParticleType();
    if (type == nullptr) {
        return;
    }
    const ImVec2 cellPadding(cellPaddingX, cellPaddingY);
    // The import dialog is run after the table call and not from within a row. It is displayed on
    // each frame that shows a type, even when the settings popup that opened it has closed.
    table("##visual", cellPaddingX, cellPaddingY, labelWidth, [&] { typeRows(*type, cellPadding, widthUnit); });
    meshImport(*type);
}

// Rows switch the table's cell padding off around the popups they open, as the popups would
// inherit it, and on again for the rows that follow.
void ParticleTypeVisualPropertyPage::typeRows(const ParticleType& type, ImVec2 cellPadding, float widthUnit) {
    // The order matters for the style stack: materialRow pops the cell padding and rendererRow
    // pushes it again, while colorRows pops and pushes within itself. Moving or leaving out one of
    // the first two rows unbalances the stack.
    materialRow(type);
    rendererRow(type, cellPadding, widthUnit);
    layerRow(type);
    colorRows(type, cellPadding);
    propertyRows(type);
}

void ParticleTypeVisualPropertyPage::materialRow(const ParticleType& type) {
    const emberlume::Effect& effect = asset->effect();
    const emberlume::MaterialInstance& instance = type.materialInstance();
    const MaterialChoice choice = materialChoice(effect, type.renderer());
    ImGui::TableNextColumn();
    renderer.PropertyName(EffectPropertyId::particleMaterial);
    ImGui::TableNextColumn();
    // This is -1 when the type's material is not on offer, for example a built-in one made for
    // another renderer. The test for index >= 0 keeps that value from being used as a position.
    int index = choice.indexOf(instance);
    if (ImGui::Combo("##material_selection", &index, choice.labels) && index >= 0) {
        // The last entry asks for a new material: no id, not built in.
        const auto chosen = static_cast<std::size_t>(index);
        const bool offered = chosen < choice.ids.size();
        events::EventChannel::queue(ParticleTypeMaterialEvent{type.id(), offered ? choice.ids[chosen] : std::string(),
                                                              offered && choice.builtIn[chosen]});
    }
    // Takes off the cell padding that was on before this row began; rendererRow pushes it back.
    ImGui::PopStyleVar();
    // The settings buttons of this row and of the renderer row have the same icon as label, so
    // each row pushes its own id to tell them apart.
    ImGui::PushID("material");
    const auto resource = effect.resources().materials().find(instance.materialId());
    // The lookup alone is not enough, since a built-in material's id may also occur among the
    // effect's materials. Only a material the effect really holds can be sent to the editor.
    const bool customMaterial = !instance.builtInMaterial() && resource != effect.resources().materials().end();
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    if (ImGui::Button(icons::checkerboard, customMaterial)) {
        events::EventHandlerQueue<MaterialEditRequestEvent>::instance().broadcast(MaterialEditRequestEvent{instance.materialId()});
    }
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    materialPopup(type);
    ImGui::PopID();
}

// The panel keeps the particle type's id, not the type: an undo while the popup is open
// replaces the effect's objects, and a type that lost its material closes the popup.
void ParticleTypeVisualPropertyPage::materialPopup(const ParticleType& type) {
    if (ImGui::Button(icons::tune)) {
        ImGui::OpenPopup("material_parameter_popup");
        // The panel is set up only on the click that opens the popup. In later frames it keeps its
        // own state, so edits in progress are not overwritten by the type's values.
        materialParameterPanel.reset(asset, type.id(),
                                     renderingPipeline != nullptr ? &renderingPipeline->graphicsResources() : nullptr);
        materialParameterPanel.palette(sharedPalette);
        materialParameterPanel.palettePresetRepository(palettePresets);
        // The size follows the font: at a font size of 16 the panel is 384 by 224.
        materialParameterPanel.size(ImVec2(24.0f * ImGui::GetFontSize(), 14.0f * ImGui::GetFontSize()));
    }
    if (!ImGui::BeginPopup("material_parameter_popup", ImGuiWindowFlags_AlwaysAutoResize)) {
        return;
    }
    materialParameterPanel.display();
    // Tested before modified, so no parameters are sent for a material that is gone. Closing takes
    // effect inside the open popup, and EndPopup is still required in both cases.
    if (materialParameterPanel.materialGone()) {
        ImGui::CloseCurrentPopup();
    } else if (materialParameterPanel.modified()) {
        events::EventChannel::queue(ParticleTypeMaterialParametersEvent{materialParameterPanel.particleTypeId(),
                                                                        materialParameterPanel.materialParameters()});
    }
    ImGui::EndPopup();
}

void ParticleTypeVisualPropertyPage::rendererRow(const ParticleType& type, ImVec2 cellPadding, float inputWidth) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, cellPadding);
    const bool is3d = asset->effect().is3d();
    // The index is cast to and from ParticleRendererType, so the names must follow the enum's
    // order. Mesh comes last, so leaving it out for a 2D effect does not shift the other two; the
    // icons need the same order.
    std::vector<std::string> names = {localization::LocalizedString("renderer_sprite").value(),
                                      localization::LocalizedString("renderer_trail").value()};
    std::vector<std::string> rendererIcons = {icons::imageMultiple, icons::waves};
    if (is3d) {
        names.push_back(localization::LocalizedString("renderer_mesh").value());
        rendererIcons.push_back(icons::cubeOutline);
    }
    ImGui::TableNextColumn();
    renderer.PropertyName(EffectPropertyId::particleRenderer);
    ImGui::TableNextColumn();
    int index = static_cast<int>(type.renderer());
    if (ImGui::ComboWithIcons("##renderer", &index, names, rendererIcons)) {
        // Starts from the type's present settings and replaces only the renderer.
        ParticleTypeRendererEvent event = rendererEvent(type);
        event.renderer = static_cast<ParticleRendererType>(index);
        events::EventChannel::queue(event);
    }
    ImGui::PushID("renderer");
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    // A 2D sprite has nothing to set.
    const bool hasSettings = is3d || type.renderer() != ParticleRendererType::sprite;
    if (ImGui::Button(icons::tune, hasSettings)) {
        ImGui::OpenPopup("renderer_settings_popup");
    }
    if (ImGui::BeginPopup("renderer_settings_popup")) {
        ImGui::PushItemWidth(2.0f * inputWidth);
        rendererSettings(type);
        ImGui::PopItemWidth();
        ImGui::EndPopup();
    }
    ImGui::PopID();
}

void ParticleTypeVisualPropertyPage::rendererSettings(const ParticleType& type) {
    const emberlume::Effect& effect = asset->effect();
    // All controls below write into this one event, which is queued once at the end if any of them
    // changed.
    ParticleTypeRendererEvent event = rendererEvent(type);
    bool changed = false;
    // Points into the event at the criterion of the active renderer. It stays null for a trail,
    // which then gets neither the sort combo nor the warning.
    emberlume::ParticleSortCriterion* sortCriterion = nullptr;
    switch (type.renderer()) {
    case ParticleRendererType::trail:
        changed = trailSettings(event.trailRendererSettings);
        break;
    case ParticleRendererType::mesh: {
        // The button shows the mesh's name, or the prompt to load a file when the id has no mesh.
        // A click changes nothing in the event; the chosen mesh reaches the type through
        // meshImport.
        const auto mesh = effect.resources().meshes().find(event.meshRendererSettings.meshResourceId);
        const std::string meshLabel = mesh != effect.resources().meshes().end()
                                          ? mesh->second.name()
                                          : localization::LocalizedString("label_loadfromfile").value();
        if (ImGui::Button(meshLabel.c_str(), ImVec2(ImGui::CalcItemWidth(), 0.0f))) {
            meshImportDialog.reset();
            meshImportDialog.open();
        }
        ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
        ImGui::TextUnformatted(localization::LocalizedString("label_mesh").c_str());
        sortCriterion = &event.meshRendererSettings.sortCriterion;
        break;
    }
    default:
        sortCriterion = &event.spriteRendererSettings.sortCriterion;
        break;
    }
    if (sortCriterion != nullptr) {
        // The call stands before || so that the combo is drawn even when changed is already true.
        // The warning below reads the criterion just picked, without waiting for the event.
        changed = sortSettings(*sortCriterion) || changed;
        if (sortingWarning(effect, type.materialInstance(), *sortCriterion)) {
            ImGui::TextUnformatted(icons::alert);
            ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
            ImGui::TextUnformatted(localization::LocalizedString("text_sortingwarning").c_str());
        }
    }
    if (changed) {
        events::EventChannel::queue(event);
    }
}

bool ParticleTypeVisualPropertyPage::trailSettings(emberlume::ParticleTrailRendererSettings& settings) {
    using Trail = emberlume::ParticleTrailRendererSettings;
    bool changed = clampedDrag(localization::LocalizedString("label_uvfactor").c_str(), ImGuiDataType_Double,
                               settings.textureUVFactor, 0.01f, 0.01, 100.0, "%.1f");
    static const std::vector<std::string> rotations = {"0°", "90°", "180°", "270°"};
    // The position in the list is the enum value, so the four angles must stay in the order of
    // TextureRotation.
    int rotation = static_cast<int>(settings.textureRotation);
    if (ImGui::Combo(localization::LocalizedString("label_uvrotation").c_str(), &rotation, rotations)) {
        settings.textureRotation = static_cast<Trail::TextureRotation>(rotation);
        changed = true;
    }
    ImGui::Spacing();
    ImGui::Spacing();
    ImGui::Spacing();
    bool smooth = settings.smoothingMethod == Trail::SmoothingMethod::spline;
    if (ImGui::Checkbox(localization::LocalizedString("label_smooth").c_str(), &smooth)) {
        settings.smoothingMethod = smooth ? Trail::SmoothingMethod::spline : Trail::SmoothingMethod::none;
        changed = true;
    }
    // Uses the checkbox's new state, so the segments field follows a click in the same frame. The
    // number of segments is kept while smoothing is off.
    ImGui::BeginDisabled(!smooth);
    // The drag is evaluated first; with changed on the left, an earlier edit would short-circuit
    // it and the field would vanish for that frame.
    changed = clampedDrag(localization::LocalizedString("label_segments").c_str(), ImGuiDataType_U32,
                          settings.smoothingSegments, 0.1f, std::uint32_t{10}, Trail::maxSmoothingSegments, "%u") ||
              changed;
    ImGui::EndDisabled();
    return changed;
}

bool ParticleTypeVisualPropertyPage::sortSettings(emberlume::ParticleSortCriterion& criterion) {
    const std::vector<std::string> names = {localization::LocalizedString("particlesort_none").value(),
                                            localization::LocalizedString("particlesort_age").value(),
                                            localization::LocalizedString("particlesort_distance").value()};
    // The names above must follow the order of ParticleSortCriterion, as the index is cast both
    // ways. The criterion is written only after a pick.
    int index = static_cast<int>(criterion);
    if (!ImGui::Combo(localization::LocalizedString("label_sortcriterion").c_str(), &index, names)) {
        return false;
    }
    criterion = static_cast<emberlume::ParticleSortCriterion>(index);
    return true;
}

void ParticleTypeVisualPropertyPage::layerRow(const ParticleType& type) {
    ImGui::TableNextColumn();
    renderer.PropertyName(EffectPropertyId::particleLayer);
    ImGui::TableNextColumn();
    // The layer is kept between 0 and 999, and the event is queued only when the drag reports a
    // change.
    std::uint32_t layer = type.layer();
    if (clampedDrag("##layer", ImGuiDataType_U32, layer, 0.1f, std::uint32_t{0}, std::uint32_t{999}, "%u")) {
        events::EventChannel::queue(ParticleTypeLayerEvent{type.id(), layer});
    }
}

void ParticleTypeVisualPropertyPage::colorRows(const ParticleType& type, ImVec2 cellPadding) {
    auto color = type.color();
    ImGui::TableNextColumn();
    renderer.PropertyName(EffectPropertyId::particleColor, color);
    ImGui::PopStyleVar();
    ImGui::TableNextColumn();
    if (editColorGradient(colorGradientEditor, color, EffectPropertyId::particleColor, selection, sharedPalette, palettePresets)) {
        events::EventChannel::queue(ParticleTypeColorEvent{type.id(), color});
    }

    // Restores the padding taken off for the gradient editor, for the variance row and the
    // property rows after it.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, cellPadding);
    auto variance = type.colorVariance();
    ImGui::TableNextColumn();
    renderer.PropertyName(EffectPropertyId::particleColorVariance, variance);
    ImGui::TableNextColumn();
    const float spacing = ImGui::GetStyle().ItemInnerSpacing.x;
    // Only the first three components are edited; the fourth goes back into the variance as it
    // came.
    glm::dvec4 value = variance.baseValue();
    struct Component {
        const char* id;
        double maximum;
        float speed;
        const char* format;
    };
    // Hue is given in degrees up to 360, saturation and value as fractions up to 1. The escapes
    // are the UTF-8 bytes of the plus-minus and degree signs.
    static constexpr Component components[] = {
        {"##color_variance_hue", 360.0, 0.1f, "H \xC2\xB1 %.0f \xC2\xB0"},
        {"##color_variance_saturation", 1.0, 0.001f, "S \xC2\xB1 %.2f"},
        {"##color_variance_value", 1.0, 0.001f, "V \xC2\xB1 %.2f"},
    };
    // Side by side in one row like every other property, widened past the fields' usual width
    // into the rest of the column where their widest texts need it; one under the other only
    // where even the whole column is too narrow, so no field cuts its value off.
    float needed = 0.0f;
    // Each field is measured with its maximum, as in "H ± 360 °", plus the frame padding on both
    // sides. The widest of the three sets the width for all, so they stay equal.
    for (const Component& component : components) {
        char text[64];
        ImFormatString(text, sizeof(text), component.format, component.maximum);
        needed = std::max(needed, ImGui::CalcTextSize(text).x + 2.0f * ImGui::GetStyle().FramePadding.x);
    }
    const float itemWidth = ImGui::CalcItemWidth();
    const float rowNeeded = 3.0f * needed + 2.0f * spacing;
    // With an item width of 300, spacing 4 and 90 needed per field, the row needs 278 and each
    // field gets (300 - 8) / 3, about 97. With 120 needed, the row takes 368: in a column of 400
    // each field is 120 wide, and in a column of 350 the fields are stacked at 300 each.
    const bool sideBySide = rowNeeded <= std::max(itemWidth, ImGui::GetContentRegionAvail().x);
    const float width = sideBySide ? (std::max(itemWidth, rowNeeded) - 2.0f * spacing) / 3.0f : itemWidth;
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && sideBySide) {
            ImGui::SameLine(0.0f, spacing);
        }
        ImGui::SetNextItemWidth(width);
        // The drag comes before || so that all three fields are drawn in the frame in which one of
        // them changes.
        changed = clampedDrag(components[i].id, ImGuiDataType_Double, value[i], components[i].speed, 0.0,
                              components[i].maximum, components[i].format) ||
                  changed;
    }
    if (changed) {
        variance.baseValue(value);
        events::EventChannel::queue(ParticleTypeColorVarianceEvent{type.id(), variance});
    }
}

void ParticleTypeVisualPropertyPage::propertyRows(const ParticleType& type) {
    // Each property is copied, offered to its row and sent back whole under the type's id. The
    // cell padding must be on again here, which colorRows sees to.
    const emberlume::id_t id = type.id();
    auto initialOpacity = type.initialOpacity();
    if (renderer.PropertyTableRow(EffectPropertyId::particleInitialOpacity, initialOpacity)) {
        events::EventChannel::queue(ParticleTypeInitialOpacityEvent{id, initialOpacity});
    }
    auto opacity = type.opacity();
    if (renderer.PropertyTableRow(EffectPropertyId::particleOpacity, opacity)) {
        events::EventChannel::queue(ParticleTypeOpacityEvent{id, opacity});
    }
    auto opacityVariance = type.opacityVariance();
    if (renderer.PropertyTableRow(EffectPropertyId::particleOpacityVariance, opacityVariance)) {
        events::EventChannel::queue(ParticleTypeOpacityVarianceEvent{id, opacityVariance});
    }
    auto initialSize = type.initialSize();
    if (renderer.PropertyTableRow(EffectPropertyId::particleInitialSize, initialSize)) {
        events::EventChannel::queue(ParticleTypeInitialSizeEvent{id, initialSize});
    }
    auto size = type.size();
    if (renderer.PropertyTableRow(EffectPropertyId::particleSize, size)) {
        events::EventChannel::queue(ParticleTypeSizeEvent{id, size});
    }
    auto sizeVariance = type.sizeVariance();
    if (renderer.PropertyTableRow(EffectPropertyId::particleSizeVariance, sizeVariance)) {
        events::EventChannel::queue(ParticleTypeSizeVarianceEvent{id, sizeVariance});
    }
    auto stretch = type.stretch();
    if (renderer.PropertyTableRow(EffectPropertyId::particleStretch, stretch)) {
        events::EventChannel::queue(ParticleTypeStretchEvent{id, stretch});
    }
}

// The load first, then the renderer: the load queued in one frame has been handled by the
// next one, and only a mesh that is there is named by the particle type.
void ParticleTypeVisualPropertyPage::meshImport(const ParticleType& type) {
    // Checked before the dialog can set a new request, so a load is never looked for in the call
    // that queued it. The request gets a single try: if the mesh is not there or another type is
    // shown by now, it is dropped and the type keeps its mesh.
    if (pendingMesh) {
        if (pendingMesh->typeId == type.id() && asset->effect().resources().meshes().contains(pendingMesh->resourceId)) {
            // Built from the type as it is now, so renderer settings changed since the file was
            // chosen are kept.
            ParticleTypeRendererEvent withMesh = rendererEvent(type);
            withMesh.meshRendererSettings.meshResourceId = pendingMesh->resourceId;
            events::EventChannel::queue(withMesh);
        }
        pendingMesh.reset();
    }
    meshImportDialog.display();
    if (!meshImportDialog.hasResult()) {
        return;
    }
    // Any other result, or an empty path, queues no load and leaves no pending mesh. The id in the
    // load event is remembered together with the type, so the later call can recognise both.
    if (meshImportDialog.result() == 1 && !meshImportDialog.filepath().empty()) {
        const MeshResourceLoadEvent load = meshImportDialog.loadEvent();
        pendingMesh = PendingMesh{type.id(), load.resourceId};
        events::EventChannel::queue(load);
    }
    // Reached for an accepted and a dismissed dialog alike, once the load event has been taken
    // from it.
    meshImportDialog.resetResult();
}

}
