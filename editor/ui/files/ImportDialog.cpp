/*
 * Runs the part of an import that does not depend on the kind of file: it places the file panel
 * beside a two-column option table and turns confirmation or Escape into a result. reset() must
 * come before each opening, since it clears the old result, reopens the panel and restores the
 * options. Subclasses fill the table through displayOptions().
 */
#include "editor/ui/files/ImportDialog.h"

#include <system_error>
#include <utility>

#include <imgui.h>

#include "editor/localization/LocalizedString.h"
#include "editor/platform/SystemPaths.h"

namespace lumeditor::ui {
namespace {

constexpr int importDialogFlags =
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings;

// Falls back to the working directory when the named folder is absent or cannot be examined; the
// error_code overloads keep either case from throwing.
std::filesystem::path dataFolder(const char* name) {
    const std::filesystem::path folder = platform::executablePath().parent_path() / name;
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) {
        return folder;
    }
    return std::filesystem::current_path(error);
}

}

// The base reads dialogSettings before it is moved from. startDirectory reads the member
// `settings` instead, which works because that member is declared, and so initialised, before it.
ImportDialog::ImportDialog(FilePreviewCache& previewCache, Settings dialogSettings)
    : ActionDialog(dialogSettings.titleKey, dialogSettings.titleIcon, importDialogFlags, true),
      filePanel(previewCache),
      settings(std::move(dialogSettings)),
      startDirectory(dataFolder(settings.startFolder)) {
    addAction(1, "label_import");
    addAction(0, "label_cancel");
}

std::string ImportDialog::filterText() const {
    return fileFilterText(localization::LocalizedString(settings.filterLabelKey).value(), settings.extensions);
}

void ImportDialog::reset() {
    resetResult();
    filePanel.openFile(filterText(), false, startDirectory);
    resetOptions();
}

void ImportDialog::pushStyle() {
    const float fontSize = ImGui::GetFontSize();
    // The popup opens in the frame this is called in, so ask for the size on appearing.
    ImGui::SetNextWindowSize(ImVec2(50.0f * fontSize, 25.0f * fontSize), ImGuiCond_Appearing);
    ImGui::SetNextWindowSizeConstraints(ImVec2(36.0f * fontSize, 20.0f * fontSize), ImVec2(FLT_MAX, FLT_MAX));
}

void ImportDialog::optionLabel(const char* key) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(localization::LocalizedString(key).c_str());
    ImGui::TableSetColumnIndex(1);
}

void ImportDialog::displayInnerContent() {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float fontSize = ImGui::GetFontSize();
    filePanel.size(ImVec2(-settings.optionWidth * fontSize,
        -(ImGui::GetFrameHeight() + 2.0f * style.ItemSpacing.y + style.WindowPadding.y)));
    filePanel.display();
    // A choice confirmed in the panel counts as Import, and the options are not drawn in that
    // frame.
    if (filePanel.selected()) {
        closeWithResult(1);
        return;
    }
    if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) &&
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), true)) {
        closeWithResult(0);
        return;
    }
    ImGui::SameLine();
    ImGui::Spacing();
    ImGui::SameLine();
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, style.ItemSpacing);
    if (ImGui::BeginTable(settings.optionTableId, 2, ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableSetupColumn("property", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        displayOptions();
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

void ImportDialog::onResult(int code) {
    if (code != 1) {
        return;
    }
    // The Import button can end the dialog before the panel has a selection, so the panel's input
    // is applied first and the path read afterwards.
    if (filePanel.filepaths().empty()) {
        filePanel.applyInput();
    }
    const std::filesystem::path chosen = filePanel.filepath();
    // Nothing chosen leaves the start where the panel was.
    if (!chosen.empty()) {
        startDirectory = chosen.parent_path();
    }
}

}
