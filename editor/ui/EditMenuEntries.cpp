/*
 * Draws shared edit menu entries and reports the user's choice as a return value, leaving the
 * action itself to the caller. Duplicate and remove go through one helper that picks the compact
 * or the full form, while the named entry menu combines a name field with a remove item.
 */
#include "editor/ui/EditMenuEntries.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "editor/localization/LocalizedString.h"
#include "editor/ui/Icons.h"

namespace lumeditor::ui {

namespace {

bool displayItem(bool iconsOnly, bool enabled, const char* key, const char* icon, const char* shortcut) {
    if (iconsOnly) {
        return ImGui::MenuItem(icon, nullptr, false, enabled);
    }
    // The shortcut is display text here; ImGui does not react to the keys.
    return ImGui::MenuItemEx(localization::LocalizedString(key).c_str(), icon, shortcut, false, enabled);
}

}

bool displayNameInput(std::string& name) {
    ImGui::SetNextItemWidth(10.0f * ImGui::GetFontSize());
    ImGui::InputText("##name", &name);
    ImGui::SameLine();
    return ImGui::Button(localization::LocalizedString("label_apply").c_str());
}

bool displayDuplicateItem(bool iconsOnly, bool enabled) {
    return displayItem(iconsOnly, enabled, "label_duplicate", icons::expandAll, "Ctrl+D");
}

bool displayRemoveItem(bool iconsOnly, bool enabled) {
    return displayItem(iconsOnly, enabled, "label_remove", icons::deleteIcon, "Del");
}

NamedEntryChoice displayNamedEntryMenu(std::string& name) {
    NamedEntryChoice choice = NamedEntryChoice::none;
    if (displayNameInput(name)) {
        choice = NamedEntryChoice::apply;
        // A plain button leaves its popup open, unlike a menu item, so apply has to close it
        // explicitly.
        ImGui::CloseCurrentPopup();
    }
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    if (ImGui::MenuItemEx(localization::LocalizedString("label_remove").c_str(), icons::deleteIcon)) {
        choice = NamedEntryChoice::remove;
    }
    return choice;
}

}
