/*
 * Shows the excluded particle types in a list box and edits a copy of the set through a popup
 * menu. A request from the list fixes which type the menu is about, and that id is kept between
 * frames until the popup is no longer open. The caller's set is not changed: the whole edited copy
 * comes back in the frame of a pick, and nullopt in other frames.
 */
#include "editor/ui/property/ParticleTypeExclusionList.h"

#include <iterator>
#include <string>

#include <imgui.h>

#include "editor/localization/LocalizedString.h"
#include "editor/ui/Icons.h"
#include "editor/ui/property/PropertyListBox.h"
#include "engine/effect/Effect.h"

namespace lumeditor::ui {

std::optional<std::set<emberlume::id_t>> ParticleTypeExclusionList::display(const emberlume::Effect& effect,
                                                                           const std::set<emberlume::id_t>& excluded) {
    const auto& types = effect.particleTypes();
    std::set<emberlume::id_t> working = excluded;
    const long request = PropertyListBox::display("##exclusion_list", working.size(), [&](std::size_t index) {
        // Rows are positions in the ordered set, so row 1 is the second id; the request below is
        // turned back into an id in the same way.
        const emberlume::id_t typeId = *std::next(working.begin(), static_cast<long>(index));
        return PropertyListBox::particleTypeRow(types, typeId, index, contextParticleTypeId);
    });
    if (request != PropertyListBox::noRequest) {
        // A request for the list as a whole has no row behind it. The null id leaves the menu with
        // adding only.
        contextParticleTypeId = request == PropertyListBox::listRequest
                                    ? emberlume::id_t()
                                    : *std::next(working.begin(), request);
        ImGui::OpenPopup("exclusion_menu");
    }
    // ImGui wants EndPopup only after BeginPopup returned true, so this return must leave it out.
    if (!ImGui::BeginPopup("exclusion_menu")) {
        contextParticleTypeId = emberlume::id_t();
        return std::nullopt;
    }
    std::optional<std::set<emberlume::id_t>> edited;
    // A type removed while the menu was open (an undo) offers no removal.
    if (contextParticleTypeId.valid() && types.contains(contextParticleTypeId) &&
        working.contains(contextParticleTypeId)) {
        const std::string label = std::string(icons::minusThick) + " " +
                                  localization::LocalizedString("label_remove").value() + " \"" +
                                  types.at(contextParticleTypeId).name() + "\"";
        if (ImGui::MenuItem(label.c_str())) {
            working.erase(contextParticleTypeId);
            edited = working;
        }
        ImGui::Separator();
    }
    // Stays false when the effect has no types or all of them are excluded; the submenu is then
    // disabled.
    bool addable = false;
    for (const auto& type : types) {
        addable = addable || !working.contains(type.id());
    }
    const std::string addLabel =
        std::string(icons::plusThick) + " " + localization::LocalizedString("label_add").value();
    if (ImGui::BeginMenu(addLabel.c_str(), addable)) {
        int index = 0;
        for (const auto& type : types) {
            // Types may share a name, and the name is the item's ImGui id, so the index keeps the
            // entries apart.
            ImGui::PushID(index++);
            if (!working.contains(type.id()) && ImGui::MenuItem(type.name().c_str())) {
                working.insert(type.id());
                edited = working;
            }
            ImGui::PopID();
        }
        ImGui::EndMenu();
    }
    ImGui::EndPopup();
    return edited;
}

}
