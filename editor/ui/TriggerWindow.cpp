/*
 * Lists the effect's triggers in a table and turns clicks and typed names into queued events; the
 * asset and the engine are only read here. A right click on a name remembers that trigger's id and
 * name in members, because the context menu stays open over many later frames. The menu is drawn
 * after the table in each frame and looks the remembered id up again before it acts.
 */
#include "editor/ui/TriggerWindow.h"

#include <algorithm>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/events/EventChannel.h"
#include "editor/events/TriggerEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/EditMenuEntries.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiWidgetUtil.h"

namespace lumeditor::ui {

namespace {

constexpr const char* triggerContextMenu = "edit_menu";

}

TriggerWindow::TriggerWindow() : Window("trigger_window", "title_triggers", icons::lightningBolt, 0, false) {}

void TriggerWindow::displayContent() {
    const std::string addLabel = localization::LSPrefix(icons::plusThick, "label_addtrigger", " ");
    if (ImGui::Button(addLabel.c_str(), effectAssetPointer != nullptr)) {
        events::EventChannel::queue(TriggerAddEvent{});
    }
    if (effectAssetPointer != nullptr && !effectAssetPointer->effect().triggers().empty()) {
        displayTable();
    }
    displayContextMenu();
}

void TriggerWindow::displayTable() {
    const emberlume::Effect::TriggerMap& triggers = effectAssetPointer->effect().triggers();
    std::vector<emberlume::id_t> ids;
    ids.reserve(triggers.size());
    for (const auto& [id, trigger] : triggers) {
        ids.push_back(id);
    }
    // Sorting by the number gives the rows a fixed order, whatever order the map hands its entries
    // out in.
    std::sort(ids.begin(), ids.end(), [](emberlume::id_t a, emberlume::id_t b) { return a.value() < b.value(); });

    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(style.CellPadding.x, 6.0f));
    bool rightClicked = false;
    if (ImGui::BeginTable("trigger_table", 1, ImGuiTableFlags_Borders)) {
        ImGui::TableSetupColumn("##trigger_column", ImGuiTableColumnFlags_WidthStretch);
        for (emberlume::id_t id : ids) {
            const emberlume::Trigger& trigger = triggers.at(id);
            // Names may repeat, be empty or hold "##": the id keeps every row apart.
            ImGui::PushID(static_cast<int>(id.value() + 1u));
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            const float rowStartX = ImGui::GetCursorPosX();
            const float available = ImGui::GetContentRegionAvail().x;
            ImGui::AlignTextToFramePadding();
            ImGui::TextDisabled("%u", id.value());
            ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
            // A copy for the field to edit: the asset is const here, and the new name reaches it
            // only through the queued event.
            std::string name = trigger.name();
            if (ImGui::TextInput(name)) {
                events::EventChannel::queue(TriggerNameEvent{id, name});
            }
            // IsItemClicked asks about the item submitted last, so this check must stay directly
            // behind the name field and before the buttons.
            if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
                contextTriggerId = id;
                contextTriggerName = trigger.name();
                rightClicked = true;
            }
            ImGui::SameLine(0.0f, 0.0f);
            // Sets the buttons near the row's right edge, from the start and width measured before
            // anything was drawn in the cell. With a start of 10, a width of 300, a font size of
            // 16, an inner spacing of 4 and a window padding of 8, they begin at 10 + 300 - 48 - 4
            // - 8 = 250.
            ImGui::SetCursorPosX(rowStartX + available - 3.0f * ImGui::GetFontSize() - style.ItemInnerSpacing.x -
                                 style.WindowPadding.x);
            // A trigger fires once per run of the preview.
            const bool canActivate = effectEnginePointer != nullptr &&
                                     !effectEnginePointer->runtimeContext().triggerActivated(id);
            if (ImGui::Button(icons::lightningBolt, canActivate)) {
                events::EventChannel::queue(TriggerActivateEvent{id});
            }
            ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
            if (ImGui::Button(icons::close)) {
                events::EventChannel::queue(TriggerRemoveEvent{id});
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    // The popup is opened only here, after PopID and EndTable, because ImGui derives a popup's id
    // from the current id stack. Opened inside a row it would get another id than the one
    // BeginPopup looks for in displayContextMenu.
    if (rightClicked) {
        ImGui::OpenPopup(triggerContextMenu);
    }
}

void TriggerWindow::displayContextMenu() {
    if (!ImGui::BeginPopup(triggerContextMenu)) {
        return;
    }
    // The trigger may have gone since the menu opened (an undo, its remove button): the menu
    // goes with it rather than rename or remove what is no longer there.
    if (effectAssetPointer == nullptr || !effectAssetPointer->effect().triggers().contains(contextTriggerId)) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    // The menu edits contextTriggerName itself, so half-typed text lasts from frame to frame until
    // it is applied or another trigger is right-clicked.
    switch (displayNamedEntryMenu(contextTriggerName)) {
    case NamedEntryChoice::apply:
        events::EventChannel::queue(TriggerNameEvent{contextTriggerId, contextTriggerName});
        break;
    case NamedEntryChoice::remove:
        events::EventChannel::queue(TriggerRemoveEvent{contextTriggerId});
        break;
    case NamedEntryChoice::none:
        break;
    }
    ImGui::EndPopup();
}

}
