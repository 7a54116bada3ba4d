/*
 * Edits a private copy of the user settings on two tabs and queues that copy as an event once the
 * user applies it. reset fills the copy and has to come before the dialog is shown; the widgets
 * then write into it as they change, and queueResult looks at the pressed button's code, 1 for
 * apply and 0 for close. Both tabs build their rows with propertyTable and captionCell.
 */
#include "editor/ui/PreferenceDialog.h"

#include <functional>
#include <optional>

#include <imgui.h>

#include "editor/events/EventChannel.h"
#include "editor/events/ProjectEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/util/Constants.h"

namespace lumeditor::ui {

namespace {

constexpr int preferenceDialogFlags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
constexpr int minScale = 0;
constexpr int maxScale = 3;

// A table of captioned rows: the translated caption on the left, the control on the right.
void propertyTable(float fontSize, const std::function<void()>& rows) {
    // When BeginTable returns false, neither the rows nor EndTable may run.
    if (!ImGui::BeginTable("##properties", 2, ImGuiTableFlags_SizingFixedFit)) {
        return;
    }
    // Column widths follow the font: at 16 pixels they are 160 and 224.
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed, 10.0f * fontSize);
    ImGui::TableSetupColumn("property", ImGuiTableColumnFlags_WidthFixed, 14.0f * fontSize);
    rows();
    ImGui::EndTable();
}

// Starts a row, writes the caption and moves on to the second column, so the next widget drawn
// becomes the row's control. It needs an open table, so call it only from within the rows
// callback.
void captionCell(const char* key) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(localization::LocalizedString(key).c_str());
    ImGui::TableNextColumn();
}

}

const std::vector<std::string> PreferenceDialog::uiThemes{"Dark", "Darcula", "Light"};

PreferenceDialog::PreferenceDialog() : ActionDialog("title_preferences", icons::cog, preferenceDialogFlags, true) {
    addAction(1, "label_apply");
    addAction(0, "label_close");
}

void PreferenceDialog::reset(const settings::UserSettings& current) {
    edited = current;
    resetResult();
}

bool PreferenceDialog::queueResult() {
    bool accepted = result() == 1;
    if (accepted) {
        events::EventChannel::queue(UserSettingsEvent{edited, true});
    }
    // Clearing the result here makes one press count once, even if this is called every frame.
    resetResult();
    return accepted;
}

void PreferenceDialog::displayInterfaceTab(float fontSize) {
    settings::UserInterfaceSettings& interface = edited.userInterfaceSettings;
    propertyTable(fontSize, [&] {
        captionCell("label_language");
        ImGui::SetNextItemWidth(14.0f * fontSize);
        std::optional<std::size_t> languageIndex = localization::LocalizedString::languageIndex(interface.language);
        // An unknown stored language gives -1, which leaves the combo without a selection; the
        // stored id stays until the user picks an entry.
        int language = languageIndex ? static_cast<int>(*languageIndex) : -1;
        if (ImGui::Combo("##language", &language, localization::LocalizedString::localizations("label_thislanguage")) &&
            language >= 0) {
            if (auto id = localization::LocalizedString::languageId(static_cast<std::size_t>(language))) {
                interface.language = *id;
            }
        }

        captionCell("label_uitheme");
        ImGui::SetNextItemWidth(14.0f * fontSize);
        // The enum value serves as the index into uiThemes and is cast back after a choice, so the
        // two must keep the same order.
        int theme = static_cast<int>(interface.theme);
        if (ImGui::Combo("##ui_theme", &theme, uiThemes) && theme >= 0) {
            interface.theme = static_cast<settings::ColorTheme>(theme);
        }

        captionCell("label_uiscale");
        ImGui::SetNextItemWidth(14.0f * fontSize);
        int scale = interface.scale;
        // AlwaysClamp also holds numbers typed with Ctrl+click to the range 0 to 3.
        if (ImGui::SliderInt("##ui_scale", &scale, minScale, maxScale, "%d", ImGuiSliderFlags_AlwaysClamp)) {
            interface.scale = scale;
        }

        captionCell("label_tooltips");
        ImGui::Checkbox("##tooltips", &interface.tooltips);
    });
}

void PreferenceDialog::displayExportTab(float fontSize) {
    double& timeStep = edited.exportSettings.simulationTimeStep;
    propertyTable(fontSize, [&] {
        captionCell("label_simulationrate");
        ImGui::SetNextItemWidth(14.0f * fontSize);
        // The step changes only when the rate is edited: a stored 0.015 s stays, shown as 67.
        double rate = 1.0 / timeStep;
        if (ImGui::DragDouble("##simulation_rate", rate, 0.1, constants::minSimulationRate,
                              constants::maxSimulationRate, "%.0f /s", ImGuiSliderFlags_AlwaysClamp)) {
            // The rate is the inverse of the stored step: 50 per second is kept as 0.02 s.
            timeStep = 1.0 / rate;
        }
    });
}

void PreferenceDialog::displayInnerContent() {
    const float fontSize = ImGui::GetFontSize();
    // A table takes its cell padding when it begins, so the style must be pushed before the tabs
    // draw theirs.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImGui::GetStyle().ItemSpacing);
    if (ImGui::BeginTabBar("preference_tabbar")) {
        if (ImGui::BeginTabItem(localization::LocalizedString("label_ui").c_str())) {
            displayInterfaceTab(fontSize);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem(localization::LocalizedString("label_export").c_str())) {
            displayExportTab(fontSize);
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    ImGui::PopStyleVar();
}

}
