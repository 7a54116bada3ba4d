/*
 * Lays out a particle emitter's general settings in one table and turns edits into events. show()
 * finds the selected emitter and passes it to the row methods in turn; they let widgets change
 * local copies and queue the result, leaving the stored emitter alone. Combo rows cast an
 * enumeration to a list index and back, so texts and icons must keep the enumeration's order. The
 * eraser in shapeRow() broadcasts instead, after which only the pointer it returns may be used.
 * The particle type chosen for the context menu is kept between frames.
 */
#include "editor/ui/property/ParticleEmitterGeneralPropertyPage.h"

#include <string>
#include <vector>

#include <imgui.h>

#include "editor/events/EventChannel.h"
#include "editor/events/EventHandlerQueue.h"
#include "editor/events/ParticleEmitterEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/ui/property/PropertyListBox.h"
#include "editor/ui/property/PropertyNameCell.h"
#include "engine/asset/EffectAsset.h"
#include "engine/effect/ParticleEmitter.h"

namespace lumeditor::ui {

using emberlume::ParticleEmitter;
using property::EffectPropertyId;

namespace {

// Looks the texts up on each call, so the returned list follows the order of the keys, which the
// combos rely on.
std::vector<std::string> localized(std::initializer_list<const char*> keys) {
    std::vector<std::string> texts;
    for (const char* key : keys) {
        texts.push_back(localization::LocalizedString(key));
    }
    return texts;
}

void sameLine() { ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x); }

}

ParticleEmitterGeneralPropertyPage::ParticleEmitterGeneralPropertyPage(SelectionState& selection,
                                                                       const settings::UserSettings& settings)
    : PropertyPage(selection, settings) {}

void ParticleEmitterGeneralPropertyPage::show(float cellPaddingX, float cellPaddingY, float labelWidth,
                                              float widthUnit) {
    const auto* shown = shownNodeAs<ParticleEmitter>();
    // The row methods use asset without checking it, so this test has to come before the table.
    if (shown == nullptr || asset == nullptr) {
        return;
    }
    table("##general", cellPaddingX, cellPaddingY, labelWidth, [&] {
        section.display(*shown);
        bool primary = shown->primary();
        nameCell(renderer, EffectPropertyId::emitterPrimary);
        if (ImGui::Checkbox("##primary", &primary)) {
            events::EventChannel::queue(ParticleEmitterPrimaryEvent{shown->id(), primary});
        }
        particleTypeRow(*shown);
        // From here on the rows must use emitter and not shown, since the eraser may have replaced
        // the nodes. On null the return leaves just the lambda, so table() still gets to finish,
        // and the remaining rows are left out for this frame.
        const ParticleEmitter* emitter = shapeRow(*shown);
        if (emitter == nullptr) {
            return;
        }
        distributionRow(*emitter, widthUnit);
        emissionRow(*emitter);
        directionRows(*emitter, widthUnit);
    });
}

// Lists the emitter's particle types and runs their context menu. The list box answers with a row
// index, with listRequest for the list as a whole, or with noRequest. The menu outlives the frame
// of the click, so the type it is about is remembered by id in contextParticleTypeId, not by
// index, which could point at another type after an edit.
void ParticleEmitterGeneralPropertyPage::particleTypeRow(const ParticleEmitter& emitter) {
    nameCell(renderer, EffectPropertyId::emitterParticleTypes);
    const auto& types = asset->effect().particleTypes();
    const std::vector<emberlume::id_t>& ids = emitter.particleTypes();
    // The row callback still sees the context id left by the previous frame, because a new request
    // is stored only after the list has been drawn.
    const long request = PropertyListBox::display("##particletype_list", ids.size(), [&](std::size_t index) {
        return PropertyListBox::particleTypeRow(types, ids[index], index, contextParticleTypeId);
    });
    // A request for the whole list stores a default id, so the menu then offers adding but no
    // removal.
    if (request != PropertyListBox::noRequest) {
        contextParticleTypeId =
            request == PropertyListBox::listRequest ? emberlume::id_t() : ids[static_cast<std::size_t>(request)];
        ImGui::OpenPopup("particle_type_menu");
    }
    // OpenPopup() above takes effect within the same frame, so a fresh request gets past this test
    // with its id intact. Once the menu is closed, the id is dropped here.
    if (!ImGui::BeginPopup("particle_type_menu")) {
        contextParticleTypeId = emberlume::id_t();
        return;
    }
    // The type may have gone while the menu was open (an undo): then it offers no removal.
    if (contextParticleTypeId.valid() && types.contains(contextParticleTypeId)) {
        // For a type named Smoke the entry reads as the minus icon, the localized word for
        // removing and "Smoke" in quotes.
        const std::string label = std::string(icons::minusThick) + " " +
                                  localization::LocalizedString("label_remove").value() + " \"" +
                                  types.at(contextParticleTypeId).name() + "\"";
        if (ImGui::MenuItem(label.c_str())) {
            events::EventChannel::queue(ParticleEmitterRemoveParticleTypeEvent{emitter.id(), contextParticleTypeId});
        }
        ImGui::Separator();
    }
    const std::string addLabel =
        std::string(icons::plusThick) + " " + localization::LocalizedString("label_add").value();
    // The submenu is greyed out when the effect has no particle types. It lists all of the
    // effect's types, including those the emitter already has.
    if (ImGui::BeginMenu(addLabel.c_str(), types.count() > 0)) {
        int index = 0;
        for (const auto& type : types) {
            // Types may share a name, and ImGui derives an item's identity from its label, so the
            // running index keeps equal names apart.
            ImGui::PushID(index++);
            if (ImGui::MenuItem(type.name().c_str())) {
                events::EventChannel::queue(ParticleEmitterAddParticleTypeEvent{emitter.id(), type.id()});
            }
            ImGui::PopID();
        }
        ImGui::EndMenu();
    }
    ImGui::EndPopup();
}

// Draws the shape combo and, for a path, the eraser. It returns the same emitter unless the eraser
// was pressed; then it looks the node up again by id, and the result is null if the node is gone
// or is no longer an emitter.
const ParticleEmitter* ParticleEmitterGeneralPropertyPage::shapeRow(const ParticleEmitter& emitter) {
    const bool is3d = asset->effect().is3d();
    std::vector<std::string> shapes = localized({"shape_point", "shape_line", "shape_ellipse", "shape_rectangle",
                                                 "shape_path"});
    std::vector<std::string> shapeIcons = {icons::circleSmall, icons::vectorLine, icons::circleOutline,
                                           icons::squareRoundedOutline, icons::vectorPolyline};
    // The 3D shapes are appended, so the five common ones keep indices 0 to 4 in both kinds of
    // effect and the extra ones take 5 to 7.
    if (is3d) {
        for (const std::string& text : localized({"shape_ellipsoid", "shape_cuboid", "shape_cylinder"})) {
            shapes.push_back(text);
        }
        shapeIcons.insert(shapeIcons.end(), {icons::sphere, icons::cubeOutline, icons::cylinder});
    }
    nameCell(renderer, EffectPropertyId::emitterShape);
    int shape = static_cast<int>(emitter.shape());
    if (ImGui::ComboWithIcons("##shape", &shape, shapes, shapeIcons)) {
        // The event holds both shape and path, so the stored path is sent along unchanged.
        events::EventChannel::queue(
            ParticleEmitterShapeEvent{emitter.id(), static_cast<ParticleEmitter::Shape>(shape), emitter.path()});
    }
    // Tests the stored shape, not the combo's new choice.
    if (emitter.shape() != ParticleEmitter::Shape::path) {
        return &emitter;
    }
    sameLine();
    if (!ImGui::Button(icons::eraser)) {
        return &emitter;
    }
    // Copied first because the broadcast may destroy the emitter this reference points to.
    const emberlume::id_t id = emitter.id();
    // An empty curve with the shape left as it is clears the path while the emitter remains a path
    // emitter.
    events::EventHandlerQueue<ParticleEmitterShapeEvent>::instance().broadcast(
        ParticleEmitterShapeEvent{id, emitter.shape(), emberlume::Curve<glm::dvec3>()});
    // The edit has been applied; a failed one restores the whole asset, so nothing taken
    // before it may be used.
    return dynamic_cast<const ParticleEmitter*>(findNode(id));
}

// Draws the distribution combo and a popup for the grid settings. One event type covers
// distribution, axis order and sizes together, so each control has to supply the values it does
// not edit.
void ParticleEmitterGeneralPropertyPage::distributionRow(const ParticleEmitter& emitter, float widthUnit) {
    nameCell(renderer, EffectPropertyId::emitterParticleDistribution);
    const std::vector<std::string> distributions =
        localized({"distribution_uniform", "distribution_center", "distribution_hole", "distribution_boundary",
                   "distribution_randomgrid", "distribution_orderedgrid"});
    const std::vector<std::string> distributionIcons = {icons::shuffle, icons::recordCircleOutline,
                                                        icons::circleDouble, icons::circleOutline,
                                                        icons::grid, icons::grid};
    // Starts from the stored values, and the caller then overwrites its own fields. Choosing
    // another order on a 4 by 5 by 6 grid, for example, sends the new order with the stored
    // distribution and 4, 5, 6.
    auto event = [&emitter] {
        return ParticleEmitterDistributionEvent{emitter.id(), emitter.distribution(), emitter.gridOrder(),
                                                emitter.gridSizeX(), emitter.gridSizeY(), emitter.gridSizeZ()};
    };
    int distribution = static_cast<int>(emitter.distribution());
    if (ImGui::ComboWithIcons("##particle_distribution", &distribution, distributions, distributionIcons)) {
        ParticleEmitterDistributionEvent changed = event();
        changed.distribution = static_cast<ParticleEmitter::Distribution>(distribution);
        events::EventChannel::queue(changed);
    }
    // Opening and beginning the popup must happen under the same ID stack, so both sit inside this
    // scope.
    ImGui::PushID("distribution");
    const bool grid = emitter.distribution() == ParticleEmitter::Distribution::grid_random ||
                      emitter.distribution() == ParticleEmitter::Distribution::grid_ordered;
    sameLine();
    // Covers the button alone: the popup is drawn after EndDisabled(), so its controls are not
    // greyed out.
    ImGui::BeginDisabled(!grid);
    if (ImGui::Button(icons::tune)) {
        ImGui::OpenPopup("grid_settings_popup");
    }
    ImGui::EndDisabled();
    if (ImGui::BeginPopup("grid_settings_popup")) {
        ImGui::PushItemWidth(2.0f * widthUnit);
        std::uint32_t sizes[3] = {emitter.gridSizeX(), emitter.gridSizeY(), emitter.gridSizeZ()};
        const std::uint32_t minimum = ParticleEmitter::minGridSize;
        const std::uint32_t maximum = ParticleEmitter::maxGridSize;
        // AlwaysClamp applies the limits to typed numbers as well as to dragging. The U32 type and
        // the %u format have to match the element type of sizes.
        if (ImGui::DragIntegerN(localization::LocalizedString("label_gridsize").c_str(), ImGuiDataType_U32, sizes, 3,
                               0.1f, &minimum, &maximum, "%u", ImGuiSliderFlags_AlwaysClamp)) {
            ParticleEmitterDistributionEvent changed = event();
            changed.gridSizeX = sizes[0];
            changed.gridSizeY = sizes[1];
            changed.gridSizeZ = sizes[2];
            events::EventChannel::queue(changed);
        }
        // The axis order matters for the ordered grid alone, so the random grid shows just the
        // sizes.
        if (emitter.distribution() == ParticleEmitter::Distribution::grid_ordered) {
            const std::vector<std::string> orders = {"X > Y > Z", "X > Z > Y", "Y > X > Z",
                                                     "Y > Z > X", "Z > X > Y", "Z > Y > X"};
            // The index is cast back to GridOrder, so 0 stands for the first text, "X > Y > Z",
            // and the list cannot be rearranged on its own.
            int order = static_cast<int>(emitter.gridOrder());
            if (ImGui::Combo(localization::LocalizedString("label_order").c_str(), &order, orders)) {
                ParticleEmitterDistributionEvent changed = event();
                changed.gridOrder = static_cast<ParticleEmitter::GridOrder>(order);
                events::EventChannel::queue(changed);
            }
        }
        ImGui::PopItemWidth();
        ImGui::EndPopup();
    }
    ImGui::PopID();
}

// Offers the emission modes in enumeration order; the event carries nothing but the id and the
// chosen mode.
void ParticleEmitterGeneralPropertyPage::emissionRow(const ParticleEmitter& emitter) {
    nameCell(renderer, EffectPropertyId::emitterParticleEmission);
    const std::vector<std::string> modes = localized({"emission_continuous", "emission_burst_start", "emission_burst_end"});
    const std::vector<std::string> modeIcons = {icons::update, icons::clockStart, icons::clockEnd};
    int mode = static_cast<int>(emitter.emissionMode());
    if (ImGui::ComboWithIcons("##emission_mode", &mode, modes, modeIcons)) {
        events::EventChannel::queue(
            ParticleEmitterEmissionModeEvent{emitter.id(), static_cast<ParticleEmitter::EmissionMode>(mode)});
    }
}

// Direction and its mode share one event type but have separate widgets on one line, so each sends
// the other's stored value with its own. The spread has a row and an event to itself.
void ParticleEmitterGeneralPropertyPage::directionRows(const ParticleEmitter& emitter, float widthUnit) {
    auto direction = emitter.direction();
    if (renderer.PropertyTableRow(EffectPropertyId::emitterDirection, direction)) {
        events::EventChannel::queue(ParticleEmitterDirectionEvent{emitter.id(), emitter.directionMode(), direction});
    }
    sameLine();
    ImGui::SetNextItemWidth(2.0f * widthUnit);
    const std::vector<std::string> modes =
        localized({"spawndirection_fixed", "spawndirection_outwards", "spawndirection_inwards",
                   "spawndirection_inherit", "spawndirection_inherit_inverse"});
    int mode = static_cast<int>(emitter.directionMode());
    if (ImGui::Combo("##direction_mode", &mode, modes)) {
        // Takes the direction from the emitter and not from the local copy, which the row above
        // may have edited.
        events::EventChannel::queue(ParticleEmitterDirectionEvent{
            emitter.id(), static_cast<ParticleEmitter::DirectionMode>(mode), emitter.direction()});
    }
    auto spread = emitter.spread();
    if (renderer.PropertyTableRow(EffectPropertyId::emitterSpread, spread)) {
        events::EventChannel::queue(ParticleEmitterSpreadEvent{emitter.id(), spread});
    }
}

}
