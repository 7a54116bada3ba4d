/*
 * Draws the physics rows of the shown force field and turns each edit into a queued event; the
 * field itself is const here and is not written. show() opens the table, fieldRows() puts the
 * strength first and then picks the rows by the field's class. The row methods share one pattern:
 * copy the stored value, let a widget edit the copy, and queue an event with the field's id and
 * the copy when the widget reports a change. The vector field's button only opens the file dialog;
 * vectorFieldImport(), called after the table, displays it and collects its result.
 */
#include "editor/ui/property/ForceFieldPhysicsPropertyPage.h"

#include <cstdint>
#include <system_error>
#include <vector>

#include <imgui.h>

#include "editor/assets/VectorFieldImport.h"
#include "editor/events/EventChannel.h"
#include "editor/events/ForceFieldEvents.h"
#include "editor/filebrowser/FileFilter.h"
#include "editor/localization/LocalizedString.h"
#include "editor/platform/SystemPaths.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/ui/SelectionState.h"
#include "engine/asset/EffectAsset.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/DragField.h"
#include "engine/effect/NoiseField.h"
#include "engine/effect/VectorField.h"

namespace lumeditor::ui {

namespace {

using property::EffectPropertyId;

// "label (.fga) {.fga}" in the language active when the page is made.
std::string vectorFieldFilter() {
    return fileFilterText(localization::LocalizedString("label_vectorfield").value(),
                          std::vector<std::string>(assets::supportedVectorFieldImportTypes.begin(),
                                                   assets::supportedVectorFieldImportTypes.end()));
}

// The folder the file dialog starts in until a file has been picked: the executable's folder if it
// exists, else the working directory. The filesystem queries take an error code, so a failure does
// not throw; if even the working directory cannot be read, the result is an empty path.
std::filesystem::path startDirectory() {
    std::error_code error;
    const std::filesystem::path folder = platform::executablePath().parent_path();
    if (!folder.empty() && std::filesystem::is_directory(folder, error)) {
        return folder;
    }
    return std::filesystem::current_path(error);
}

}

ForceFieldPhysicsPropertyPage::ForceFieldPhysicsPropertyPage(SelectionState& selection, const settings::UserSettings& settings,
                                                             FilePreviewCache& previewCache)
    : PropertyPage(selection, settings),
      fileDialog(previewCache, "label_loadfromfile", icons::swapHorizontal),
      vectorFieldFileFilter(vectorFieldFilter()),
      vectorFieldDirectory(startDirectory()) {}

void ForceFieldPhysicsPropertyPage::show(float cellPaddingX, float cellPaddingY, float labelWidth, float) {
    if (const auto* field = shownNodeAs<emberlume::ForceField>()) {
        table("##physics", cellPaddingX, cellPaddingY, labelWidth, [&] { fieldRows(*field); });
    }
    // Stands outside the check for a field and after the table, so a dialog that is already open
    // is still displayed, and its result collected, in a frame that shows no force field.
    vectorFieldImport();
}

void ForceFieldPhysicsPropertyPage::fieldRows(const emberlume::ForceField& field) {
    auto strength = field.strength();
    if (renderer.PropertyTableRow(EffectPropertyId::forceStrength, strength)) {
        events::EventChannel::queue(ForceFieldStrengthEvent{field.id(), strength});
    }
    // The casts test the object's class and at the same time give the row method the derived
    // reference it needs. At most one branch runs; a field that matches none keeps just the
    // strength row.
    if (const auto* acceleration = dynamic_cast<const emberlume::AccelerationField*>(&field)) {
        accelerationRows(*acceleration);
    } else if (const auto* vectors = dynamic_cast<const emberlume::VectorField*>(&field)) {
        vectorRows(*vectors);
    } else if (const auto* noise = dynamic_cast<const emberlume::NoiseField*>(&field)) {
        noiseRows(*noise);
    } else if (const auto* drag = dynamic_cast<const emberlume::DragField*>(&field)) {
        dragRows(*drag);
    }
}

void ForceFieldPhysicsPropertyPage::accelerationRows(const emberlume::AccelerationField& field) {
    const emberlume::id_t id = field.id();
    auto strengthVariance = field.accelerationStrengthVariance();
    if (renderer.PropertyTableRow(EffectPropertyId::forceAccelerationStrengthVariance, strengthVariance)) {
        events::EventChannel::queue(ForceFieldAccelerationStrengthVarianceEvent{id, strengthVariance});
    }
    auto direction = field.accelerationDirection();
    if (renderer.PropertyTableRow(EffectPropertyId::forceAccelerationDirection, direction)) {
        events::EventChannel::queue(ForceFieldAccelerationDirectionEvent{id, direction});
    }
    auto directionVariance = field.accelerationDirectionVariance();
    if (renderer.PropertyTableRow(EffectPropertyId::forceAccelerationDirectionVariance, directionVariance)) {
        events::EventChannel::queue(ForceFieldAccelerationDirectionVarianceEvent{id, directionVariance});
    }

    ImGui::TableNextColumn();
    renderer.PropertyName(EffectPropertyId::forceAccelerationGrid);
    ImGui::TableNextColumn();
    // The widget edits this copy in place, and the event takes all three sizes even if fewer are
    // shown. In a 2D effect with a stored grid of 4 x 4 x 1, dragging x to 5 queues (5, 4, 1).
    std::int32_t sizes[3] = {field.accelerationGridSizeX(), field.accelerationGridSizeY(), field.accelerationGridSizeZ()};
    const std::int32_t minimum = 1;
    const std::int32_t maximum = 100;
    // A 2D effect shows x and y; z goes out as stored.
    const int components = asset->effect().is3d() ? 3 : 2;
    // The speed of 0.1 means about ten pixels of dragging per step. The clamp flag applies the
    // limits of 1 and 100 to typed numbers too, so a shown size cannot leave this widget as zero
    // or negative.
    if (ImGui::DragIntegerN("##force_grid", ImGuiDataType_S32, sizes, components, 0.1f, &minimum, &maximum, "%d",
                           ImGuiSliderFlags_AlwaysClamp)) {
        events::EventChannel::queue(ForceFieldAccelerationGridEvent{id, sizes[0], sizes[1], sizes[2]});
    }
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    // The same sizes again fill the grid anew.
    if (ImGui::Button(icons::diceMultiple)) {
        events::EventChannel::queue(ForceFieldAccelerationGridEvent{id, field.accelerationGridSizeX(),
                                                                    field.accelerationGridSizeY(),
                                                                    field.accelerationGridSizeZ()});
    }
}

void ForceFieldPhysicsPropertyPage::vectorRows(const emberlume::VectorField& field) {
    const emberlume::id_t id = field.id();
    const auto& resources = asset->effect().resources().vectorFields();
    ImGui::TableNextColumn();
    renderer.PropertyName(EffectPropertyId::forceVectorResource);
    ImGui::TableNextColumn();
    // The field's id may have no entry in the map. The button then reads as an invitation to load
    // a file; otherwise it carries the resource's name, and a click replaces that resource through
    // the same dialog.
    const auto resource = resources.find(field.vectorFieldResourceId());
    const std::string label = resource != resources.end() ? resource->second.name()
                                                          : localization::LocalizedString("label_loadfromfile").value();
    // ImGui derives a button's identity from its label, and here the label is a resource name that
    // could equal another label in the window. The pushed id gives the button a scope of its own.
    ImGui::PushID("vectorfield_resource");
    if (ImGui::Button(label.c_str(), ImVec2(ImGui::CalcItemWidth(), 0.0f))) {
        // The filter and the start folder are handed over before the dialog opens. The folder is
        // read at each click, so it reflects the latest import.
        fileDialog.openFile(vectorFieldFileFilter, false, vectorFieldDirectory);
        fileDialog.open();
    }
    ImGui::PopID();

    ImGui::TableNextColumn();
    renderer.PropertyName(EffectPropertyId::forceVectorFilter);
    ImGui::TableNextColumn();
    // The combo works with positions in this list, and the position is cast to and from the filter
    // enum. The order must therefore match the enum's numeric values: position 0 is none, position
    // 1 is linear.
    const std::vector<std::string> filters = {localization::LocalizedString("vectorfield_filter_none").value(),
                                              localization::LocalizedString("vectorfield_filter_linear").value()};
    int filter = static_cast<int>(field.vectorFieldFilter());
    if (ImGui::Combo("##vectorfield_filter", &filter, filters)) {
        events::EventChannel::queue(ForceFieldVectorFieldFilterEvent{id, static_cast<emberlume::VectorField::Filter>(filter)});
    }

    auto tightness = field.tightness();
    if (renderer.PropertyTableRow(EffectPropertyId::forceVectorTightness, tightness)) {
        events::EventChannel::queue(ForceFieldVectorFieldTightnessEvent{id, tightness});
    }
}

void ForceFieldPhysicsPropertyPage::noiseRows(const emberlume::NoiseField& field) {
    const emberlume::id_t id = field.id();
    auto octaves = field.noiseOctaves();
    if (renderer.PropertyTableRow(EffectPropertyId::forceNoiseOctaves, octaves)) {
        events::EventChannel::queue(ForceFieldNoiseOctavesEvent{id, octaves});
    }
    auto frequency = field.noiseFrequency();
    if (renderer.PropertyTableRow(EffectPropertyId::forceNoiseFrequency, frequency)) {
        events::EventChannel::queue(ForceFieldNoiseFrequencyEvent{id, frequency});
    }
    auto persistence = field.noisePersistence();
    if (renderer.PropertyTableRow(EffectPropertyId::forceNoisePersistence, persistence)) {
        events::EventChannel::queue(ForceFieldNoisePersistenceEvent{id, persistence});
    }
    auto lacunarity = field.noiseLacunarity();
    if (renderer.PropertyTableRow(EffectPropertyId::forceNoiseLacunarity, lacunarity)) {
        events::EventChannel::queue(ForceFieldNoiseLacunarityEvent{id, lacunarity});
    }
    ImGui::TableNextColumn();
    renderer.PropertyName(EffectPropertyId::forceNoiseAnimated);
    ImGui::TableNextColumn();
    bool animated = field.noiseAnimated();
    if (ImGui::Checkbox("##animated", &animated)) {
        events::EventChannel::queue(ForceFieldNoiseAnimatedEvent{id, animated});
    }
    // Follows the box of this frame, before its event was applied.
    ImGui::BeginDisabled(!animated);
    // While disabled, both rows stay visible with their stored values but take no input. Clearing
    // the box sends the animated flag alone, not new time values.
    auto timeScale = field.noiseAnimationTimeScale();
    if (renderer.PropertyTableRow(EffectPropertyId::forceNoiseAnimationTimeScale, timeScale)) {
        events::EventChannel::queue(ForceFieldNoiseAnimationTimeScaleEvent{id, timeScale});
    }
    auto timeBase = field.noiseAnimationTimeBase();
    if (renderer.PropertyTableRow(EffectPropertyId::forceNoiseAnimationTimeBase, timeBase)) {
        events::EventChannel::queue(ForceFieldNoiseAnimationTimeBaseEvent{id, timeBase});
    }
    // Called whatever the box says, because BeginDisabled() was also called unconditionally and
    // ImGui needs the two in pairs.
    ImGui::EndDisabled();
}

void ForceFieldPhysicsPropertyPage::dragRows(const emberlume::DragField& field) {
    auto velocityInfluence = field.velocityInfluence();
    if (renderer.PropertyTableRow(EffectPropertyId::forceDragVelocityInfluence, velocityInfluence)) {
        events::EventChannel::queue(ForceFieldDragVelocityInfluenceEvent{field.id(), velocityInfluence});
    }
    auto sizeInfluence = field.sizeInfluence();
    if (renderer.PropertyTableRow(EffectPropertyId::forceDragSizeInfluence, sizeInfluence)) {
        events::EventChannel::queue(ForceFieldDragSizeInfluenceEvent{field.id(), sizeInfluence});
    }
}

// Polled once per show(). A result stays with the dialog until it is reset, so every path that has
// seen one must reach resetResult(); otherwise the same file would be queued again in the next
// frame.
void ForceFieldPhysicsPropertyPage::vectorFieldImport() {
    fileDialog.display();
    if (!fileDialog.hasResult()) {
        return;
    }
    // Any other outcome, including an accepted dialog without a path, goes straight to the reset
    // and leaves both the field and the remembered folder as they were.
    if (fileDialog.result() == 1 && !fileDialog.filepaths().empty() && !fileDialog.filepath().empty()) {
        // After /fields/wind.fga is picked, the next dialog opens in /fields.
        vectorFieldDirectory = fileDialog.filepath().parent_path();
        // Only the path is sent; the file is not read here. The button's label changes once the
        // effect holds the resource and the field refers to it.
        events::EventChannel::queue(ForceFieldVectorFieldResourceEvent{selection.selectedNode(), fileDialog.filepath()});
    }
    fileDialog.resetResult();
}

}
