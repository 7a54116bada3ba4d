/*
 * A modal shell around the file panel: the open and save functions set up the panel and the
 * buttons, and the display functions run it each frame. The Open or Save button and a choice
 * reported by the panel both lead to confirm(), which closes with result 1, refuses a missing
 * folder or asks before replacing a file. The two message dialogs are drawn inside this one, and
 * their answers are picked up in displayInnerContent(). While one of them is open, Escape does not
 * cancel the file dialog.
 */
#include "editor/filebrowser/FileDialog.h"

#include <system_error>
#include <utility>

#include <imgui.h>

#include "editor/assets/EffectAssetExport.h"
#include "editor/assets/ImageImport.h"
#include "editor/assets/MeshImport.h"
#include "editor/assets/PaletteImport.h"
#include "editor/assets/VectorFieldImport.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/Icons.h"
#include "editor/util/Constants.h"

namespace lumeditor::ui {
namespace {

constexpr int fileDialogFlags =
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings;

// Puts the given kind first and all files second. A label "Mesh" with ".fbx" and ".obj" gives
// "Mesh (.fbx; .obj) {.fbx,.obj},.*"; the set puts the extensions in sorted order.
std::string namedFilterText(const char* labelKey, const std::set<std::string>& extensions) {
    return fileFilterText(localization::LocalizedString(labelKey).value(),
               std::vector<std::string>(extensions.begin(), extensions.end())) +
           ",.*";
}

// Something of any kind is there, a dangling link included: saving would replace it.
bool entryExists(const std::filesystem::path& path) {
    // The comparison runs before `error` is read, so the status call has filled it by then. A
    // status that can not be read counts as no entry.
    std::error_code error;
    return !path.empty() && std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found &&
           !error;
}

}

std::string fileFilterFor(FileUse use) {
    switch (use) {
    case FileUse::effects:
        return namedFilterText("label_effect", {".emfx"});
    case FileUse::images:
        return namedFilterText("label_image", assets::supportedImageImportTypes);
    case FileUse::meshes:
        return namedFilterText("label_mesh", assets::supportedMeshImportTypes);
    case FileUse::vectorFields:
        return namedFilterText("label_vectorfield", assets::supportedVectorFieldImportTypes);
    case FileUse::palettes:
        return namedFilterText("label_palette", assets::paletteFileTypes);
    case FileUse::materials:
        return namedFilterText("label_material", {constants::extensionMaterialAssetFile});
    case FileUse::scripts:
        return "Lua (.lua){.lua},.*";
    }
    // Reached only by a value outside the enumeration; it lists all files.
    return ".*";
}

FileDialog::FileDialog(FilePreviewCache& previewCache) : FileDialog(previewCache, "File", "") {}

FileDialog::FileDialog(FilePreviewCache& previewCache, std::string titleKey, std::string titlePrefix)
    : ActionDialog(std::move(titleKey), std::move(titlePrefix), fileDialogFlags, true), filePanel(previewCache) {
    replaceQuestion.title("title_replace", "");
    replaceQuestion.content("text_replace", "", true, false);
    // These codes are what displayInnerContent() tests: 1 replaces, anything else goes back to the
    // panel.
    replaceQuestion.actions({{1, "label_replace"}, {0, "label_cancel"}});
    missingFolder.title("title_error", icons::alertCircle);
}

void FileDialog::prepare(const char* confirmLabel) {
    // A result left from the last use would otherwise still be there when the dialog opens again.
    resetResult();
    // Code 1 must stay with the confirming button, as displayContent() sends just that code
    // through confirm().
    actions({{1, confirmLabel}, {0, "label_cancel"}});
}

void FileDialog::openFile(const std::string& filter, bool multipleSelection, const std::filesystem::path& startDirectory) {
    prepare("label_open");
    filePanel.openFile(filter, multipleSelection, startDirectory);
}

void FileDialog::openFile(FileUse use, const std::filesystem::path& startDirectory) {
    openFile(fileFilterFor(use), false, startDirectory);
}

void FileDialog::openDirectory(bool multipleSelection, const std::filesystem::path& startDirectory) {
    prepare("label_open");
    filePanel.openDirectory(multipleSelection, startDirectory);
}

void FileDialog::saveFile(const std::string& filter, const std::filesystem::path& startDirectory,
                          FilePanel::WrittenPath writtenPath) {
    prepare("label_save");
    filePanel.saveFile(filter, startDirectory, std::move(writtenPath));
}

void FileDialog::saveFile(FileUse use, const std::filesystem::path& startDirectory) {
    if (use == FileUse::effects) {
        // The writer's own naming goes along, so that the check for an existing file looks at the
        // name really written and not at the one typed.
        saveFile(fileFilterFor(use), startDirectory, assets::effectFileTarget);
    } else {
        saveFile(fileFilterFor(use), startDirectory);
    }
}

void FileDialog::pushStyle() {
    const float fontSize = ImGui::GetFontSize();
    // The popup opens in the frame this is called in, so ask for the size on appearing.
    ImGui::SetNextWindowSize(ImVec2(45.0f * fontSize, 25.0f * fontSize), ImGuiCond_Appearing);
    // With a font size of 16 the dialog opens at 720 by 400 and can shrink to 576 by 320; there is
    // no upper limit.
    ImGui::SetNextWindowSizeConstraints(ImVec2(36.0f * fontSize, 20.0f * fontSize), ImVec2(FLT_MAX, FLT_MAX));
}

void FileDialog::displayContent() {
    displayInnerContent();
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    // The confirming button goes through confirm(), which may ask before it closes.
    const std::vector<Action> buttons = actions();
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        if (index > 0) {
            ImGui::SameLine();
        }
        // Keeps the button IDs apart even if two labels read the same in some language.
        ImGui::PushID(static_cast<int>(index));
        const bool pressed = ImGui::Button(localization::LocalizedString(buttons[index].labelKey).c_str());
        ImGui::PopID();
        if (pressed && buttons[index].result == 1) {
            confirm();
        } else if (pressed) {
            closeWithResult(buttons[index].result);
        }
    }
}

void FileDialog::displayInnerContent() {
    const ImGuiStyle& style = ImGui::GetStyle();
    // Leaves out the part displayContent() draws below the panel. With a frame height of 20, a
    // spacing of 4 and a padding of 8 the height passed is -36.
    filePanel.size(ImVec2(0.0f, -(ImGui::GetFrameHeight() + 2.0f * style.ItemSpacing.y + style.WindowPadding.y)));
    filePanel.display();
    // Runs before the message dialogs are displayed, so one that confirm() opens here is displayed
    // in the same frame. After the button in displayContent() it has to wait for the next.
    if (filePanel.selected()) {
        confirm();
    } else if (!replaceQuestion.isOpen() && !missingFolder.isOpen() &&
               ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) &&
               ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), true)) {
        closeWithResult(0);
        return;
    }
    replaceQuestion.display();
    if (replaceQuestion.hasResult()) {
        const int answer = replaceQuestion.result();
        // Taken back at once, or the same answer would be acted on again in the next frame.
        replaceQuestion.resetResult();
        if (answer == 1) {
            closeWithResult(1);
        } else {
            // The dialog stays open and the refused choice is dropped, so the next confirm() does
            // not start from it.
            filePanel.withdrawChoice();
        }
    }
    missingFolder.display();
    if (missingFolder.hasResult()) {
        // Nothing else to undo: confirm() withdrew the choice before it opened the message.
        missingFolder.resetResult();
    }
}

// Makes sure there is a choice, taking the name field when the panel has none, and closes only if
// nothing has to be asked or refused. In the other cases the dialog stays open.
void FileDialog::confirm() {
    if (filePanel.filepaths().empty() && !filePanel.applyInput()) {
        // The name led to a folder, which the panel shows now, or to none there is.
        const std::filesystem::path refused = filePanel.missingChoice();
        // `refused` is a copy made before this call, so the message does not depend on what the
        // withdrawal leaves in the panel.
        filePanel.withdrawChoice();
        if (!refused.empty()) {
            missingFolder.content("text_foldernotfound", refused.generic_string(), true, false);
            missingFolder.open();
        }
        return;
    }
    if (filePanel.type() == FilePanel::Type::fileSave && entryExists(filePanel.filepath())) {
        // The choice is kept while the question is open; displayInnerContent() closes or withdraws
        // it by the answer.
        replaceQuestion.open();
        return;
    }
    closeWithResult(1);
}

void FileDialog::onResult(int code) {
    // Covers a result 1 that did not come through confirm(). Whether the input could be applied is
    // not looked at, so filepath() may still be empty.
    if (code == 1 && filePanel.filepaths().empty()) {
        filePanel.applyInput();
    }
}

}
