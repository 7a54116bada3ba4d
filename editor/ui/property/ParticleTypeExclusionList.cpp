#include "editor/ui/property/ParticleTypeExclusionList.h"

#include <iterator>
#include <string>

#include <imgui.h>

#include "editor/localization/LocalizedString.h"
#include "editor/ui/Icons.h"
#include "engine/effect/Effect.h"

namespace lumeditor::ui {

namespace {

bool rightReleasedOver(bool hovered) {
    return hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right);
}

}

std::optional<std::set<emberlume::id_t>> ParticleTypeExclusionList::display(const emberlume::Effect& effect,
                                                                            const std::set<emberlume::id_t>& excluded) {
    if (displayList(effect, excluded)) {
        ImGui::OpenPopup("exclusion_menu");
    }
    return displayMenu(effect, excluded);
}

bool ParticleTypeExclusionList::displayList(const emberlume::Effect& effect, const std::set<emberlume::id_t>& excluded) {
    const float rowHeight = ImGui::GetTextLineHeightWithSpacing();
    if (!ImGui::BeginListBox("##exclusion_list", ImVec2(0.0f, 6.0f * rowHeight))) {
        return false;
    }
    bool openMenu = false;
    if (rightReleasedOver(ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup))) {
        contextParticleTypeId = emberlume::id_t();
        openMenu = true;
    }
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(excluded.size()), rowHeight);
    while (clipper.Step()) {
        auto id = std::next(excluded.begin(), clipper.DisplayStart);
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row, ++id) {
            if (!effect.particleTypes().contains(*id)) {
                continue;
            }
            ImGui::PushID(row);
            ImGui::Selectable(effect.particleTypes().at(*id).name().c_str(), *id == contextParticleTypeId);
            if (rightReleasedOver(ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup))) {
                contextParticleTypeId = *id;
                openMenu = true;
            }
            ImGui::PopID();
        }
    }
    ImGui::EndListBox();
    return openMenu;
}

std::optional<std::set<emberlume::id_t>> ParticleTypeExclusionList::displayMenu(const emberlume::Effect& effect,
                                                                                const std::set<emberlume::id_t>& excluded) {
    if (!ImGui::BeginPopup("exclusion_menu")) {
        contextParticleTypeId = emberlume::id_t();
        return std::nullopt;
    }
    std::optional<std::set<emberlume::id_t>> changed;
    // The type may have gone while the menu was open (an undo): then there is nothing to remove.
    if (contextParticleTypeId.valid() && effect.particleTypes().contains(contextParticleTypeId)) {
        const std::string label = std::string(icons::minusThick) + " " +
                                  localization::LocalizedString("label_remove").value() + " \"" +
                                  effect.particleTypes().at(contextParticleTypeId).name() + "\"";
        if (ImGui::MenuItem(label.c_str())) {
            std::set<emberlume::id_t> edited = excluded;
            edited.erase(contextParticleTypeId);
            changed = std::move(edited);
        }
        ImGui::Separator();
    }
    bool anyOffered = false;
    for (const auto& type : effect.particleTypes()) {
        anyOffered = anyOffered || excluded.count(type.id()) == 0;
    }
    const std::string addLabel = std::string(icons::plusThick) + " " + localization::LocalizedString("label_add").value();
    if (ImGui::BeginMenu(addLabel.c_str(), anyOffered)) {
        for (const auto& type : effect.particleTypes()) {
            if (excluded.count(type.id()) != 0) {
                continue;
            }
            ImGui::PushID(static_cast<int>(static_cast<unsigned int>(type.id())));
            if (ImGui::MenuItem(type.name().c_str())) {
                std::set<emberlume::id_t> edited = excluded;
                edited.insert(type.id());
                changed = std::move(edited);
            }
            ImGui::PopID();
        }
        ImGui::EndMenu();
    }
    ImGui::EndPopup();
    return changed;
}

}
