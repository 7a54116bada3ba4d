/*
 * Keeps two folder texts, the listed files and their results, and moves them through a batch
 * conversion from within the window's frame. A listing is requested by discoverEffectFiles and
 * picked up by update in some later frame, with discoveryPending telling whether it is still
 * wanted. convert then compares the files with the destination and either queues the event at once
 * or opens the prompt. The prompt's answer arrives through displayContent in answered, which uses
 * the targets that convert remembered.
 */
#include "editor/ui/files/ConversionToolWindow.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "editor/events/ConversionEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/Icons.h"
#include "editor/util/Constants.h"

namespace lumeditor::ui {
namespace {

using localization::LocalizedString;

const char* resultIcon(conversion::ConversionResult result) {
    switch (result) {
    case conversion::ConversionResult::converted:
        return icons::checkBold;
    case conversion::ConversionResult::failed:
        return icons::closeThick;
    default:
        return icons::null;
    }
}

}

ConversionToolWindow::ConversionToolWindow(FilePreviewCache& previewCache)
    : Window(constants::windowIdConversionToolWindow, "title_conversiontool", icons::swapHorizontalBold, 0, true),
      directoryDialog(previewCache, "label_loadfromfile", icons::folderOpen) {
    replaceDialog.title("title_replace", "");
    replaceDialog.content("text_replaceexisting", "", true, false);
    replaceDialog.actions({{replaceAll, "label_replaceall"}, {skipExisting, "label_skipexisting"}, {0, "label_cancel"}});
}

void ConversionToolWindow::reset() {
    source.clear();
    destination.clear();
    files.clear();
    results.clear();
    // A listing that had already finished but was not yet taken is dropped by update because of
    // this flag; otherwise it would fill the emptied window.
    discoveryPending = false;
    // A listing still running for the old source is no longer wanted.
    lister.listFolder({}, {});
}

void ConversionToolWindow::applyConversionResults(const conversion::ConversionResults& newResults) {
    // The new results replace the old ones whole, so a listed file missing from them loses its
    // icon.
    results = newResults;
}

void ConversionToolWindow::discoverEffectFiles(const std::filesystem::path& directory) {
    // The list is emptied at once rather than when the listing arrives, which also keeps Convert
    // disabled while the search runs.
    files.clear();
    results.clear();
    discoveryPending = true;
    lister.listFolder(directory, {});
}

void ConversionToolWindow::update() {
    // The listing is taken before the flag is checked, so an unwanted one is dropped here instead
    // of waiting for a later search.
    std::optional<DirectoryLister::Listing> listing = lister.takeListing();
    if (!listing || !discoveryPending) {
        return;
    }
    discoveryPending = false;
    files.clear();
    // The type test keeps out a folder that happens to be named like an effect, such as
    // "old.emfx".
    for (const FileMetadata& entry : listing->entries) {
        // Links are followed; the extension is compared in any letter case.
        if (entry.type == std::filesystem::file_type::regular && lowerCaseText(entry.extension) == ".emfx") {
            files.push_back(entry.path);
        }
    }
}

// Every target is checked, not the folder texts: a source field edited after the listing, or
// same-named files in another folder, would otherwise be replaced without a word.
void ConversionToolWindow::convert() {
    // The same condition disables the button; it is repeated because convert can also be called
    // directly.
    if (files.empty() || destination.empty()) {
        return;
    }
    existingTargets.clear();
    std::string names;
    for (const std::filesystem::path& file : files) {
        // With an error code the query does not throw, and a failure yields a type other than
        // not_found. Links are not followed here, so a dangling link at the target counts as
        // existing too.
        std::error_code error;
        // Only the file name is carried over: "/in/smoke.emfx" with the destination "/out" gives
        // "/out/smoke.emfx".
        const std::filesystem::path target = std::filesystem::path(destination) / file.filename();
        // A target that can not be examined may exist: it is listed too.
        if (std::filesystem::symlink_status(target, error).type() != std::filesystem::file_type::not_found) {
            // The source path is remembered, not the target, so that answered can match it against
            // the listed files.
            existingTargets.push_back(file);
            if (!names.empty()) {
                names += '\n';
            }
            names += file.filename().generic_string();
        }
    }
    if (existingTargets.empty()) {
        queueConversion(files);
        return;
    }
    replaceDialog.content("text_replaceexisting", names, true, false);
    // Nothing is queued on this path; the answer is picked up by displayContent once the prompt
    // has a result.
    replaceDialog.open();
}

void ConversionToolWindow::queueConversion(std::vector<std::filesystem::path> chosen) {
    // Skipping can leave nothing to convert, when every target exists; no event is sent then.
    if (chosen.empty()) {
        return;
    }
    events::EventChannel::queue(ConversionEvent{std::move(chosen), std::filesystem::path(destination)});
}

// With a, b and c listed and only b existing at the destination, replacing queues all three and
// skipping queues a and c. Any other answer queues nothing and just forgets the remembered
// targets.
void ConversionToolWindow::answered(int answer) {
    if (answer == replaceAll) {
        queueConversion(files);
    } else if (answer == skipExisting) {
        std::vector<std::filesystem::path> rest;
        for (const std::filesystem::path& file : files) {
            if (std::find(existingTargets.begin(), existingTargets.end(), file) == existingTargets.end()) {
                rest.push_back(file);
            }
        }
        queueConversion(std::move(rest));
    }
    existingTargets.clear();
}

void ConversionToolWindow::chooseDirectory(bool forSource) {
    directoryDialog.openDirectory(false, {});
    directoryDialog.open();
    // One dialog serves both rows, so the row that opened it is noted here and read when the
    // result comes back.
    selectingSourceDirectory = forSource;
}

void ConversionToolWindow::displayDirectoryRow(const char* labelKey, const char* scope, std::string& text, bool forSource) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(LocalizedString(labelKey).c_str());
    ImGui::TableSetColumnIndex(1);
    // Both rows use the same widget labels; the scope keeps their ImGui ids apart, or the two
    // fields and buttons would collide.
    ImGui::PushID(scope);
    // The button's width is worked out before the field is drawn, since a negative item width
    // means space left free on the right. Text 12 wide with padding 4 makes a button of 20, and
    // with spacing 4 the field gets -24.
    const float buttonWidth = ImGui::CalcTextSize("...").x + 2.0f * ImGui::GetStyle().FramePadding.x;
    ImGui::SetNextItemWidth(-(buttonWidth + ImGui::GetStyle().ItemInnerSpacing.x));
    ImGui::InputText("##directory_input", &text);
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    if (ImGui::Button("...")) {
        chooseDirectory(forSource);
    }
    ImGui::PopID();
}

void ConversionToolWindow::displayFileList() {
    const float fontSize = ImGui::GetFontSize();
    // The negative height leaves one frame row below the list for the Convert button.
    if (ImGui::BeginChild("discovered_effect_list_panel", ImVec2(0.0f, -ImGui::GetFrameHeightWithSpacing()), true)) {
        ImGui::Spacing();
        ImGui::SameLine();
        if (ImGui::BeginTable("discovered_effect_list_table", 2)) {
            ImGui::TableSetupColumn("##filepath", ImGuiTableColumnFlags_WidthStretch, 1.0f);
            ImGui::TableSetupColumn("##result", ImGuiTableColumnFlags_WidthFixed, 2.0f * fontSize);
            // Only the rows in view are submitted. The clipper assumes rows of equal height, so a
            // row that could grow would upset the scrolling.
            ImGuiListClipper clipper;
            clipper.Begin(static_cast<int>(files.size()));
            while (clipper.Step()) {
                for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
                    const std::filesystem::path& file = files[static_cast<std::size_t>(row)];
                    ImGui::TableNextRow();
                    ImGui::TableSetColumnIndex(0);
                    ImGui::AlignTextToFramePadding();
                    const std::string name = file.filename().generic_string();
                    ImGui::TextUnformatted(name.c_str(), name.c_str() + name.size());
                    ImGui::TableSetColumnIndex(1);
                    // Results are looked up by the full path with forward slashes, so they have to
                    // be keyed in that same form; a file without an entry keeps an empty cell.
                    auto found = results.find(file.generic_string());
                    if (found != results.end()) {
                        ImGui::AlignTextToFramePadding();
                        ImGui::TextUnformatted(resultIcon(found->second));
                    }
                }
            }
            ImGui::EndTable();
        }
    }
    // EndChild is due whatever BeginChild returned, unlike EndTable, which is called only for a
    // table that began.
    ImGui::EndChild();
}

void ConversionToolWindow::displayContent() {
    openingSize(openingWidth, openingHeight);
    // Runs before anything is drawn, so a listing that has arrived shows in this frame and the
    // Convert button already reflects it.
    update();
    if (ImGui::BeginTable("directory_table", 2)) {
        ImGui::TableSetupColumn("##label", ImGuiTableColumnFlags_WidthFixed, 8.0f * ImGui::GetFontSize());
        ImGui::TableSetupColumn("##directory", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        displayDirectoryRow("label_sourcedirectory", "source", source, true);
        displayDirectoryRow("label_destinationdirectory", "destination", destination, false);
        ImGui::EndTable();
    }
    if (ImGui::Button(localization::LSPrefix(icons::refresh, "label_refresh", " ").c_str())) {
        discoverEffectFiles(std::filesystem::path(source));
    }
    displayFileList();
    ImGui::BeginDisabled(files.empty() || destination.empty());
    if (ImGui::Button(localization::LSPrefix(icons::swapHorizontalBold, "label_convert", " ").c_str())) {
        convert();
    }
    ImGui::EndDisabled();

    // Drawn after EndDisabled, so the disabled state of the Convert button does not spread to the
    // prompt.
    replaceDialog.display();
    if (replaceDialog.hasResult()) {
        answered(replaceDialog.result());
        // Cleared once handled, or the same answer would queue the conversion again in the next
        // frame.
        replaceDialog.resetResult();
    }
    directoryDialog.display();
    if (directoryDialog.hasResult()) {
        if (directoryDialog.result() == 1) {
            const std::string chosen = directoryDialog.filepath().generic_string();
            if (selectingSourceDirectory) {
                source = chosen;
                // A source chosen in the dialog is listed right away, while one typed into the
                // field waits for the Refresh button.
                discoverEffectFiles(std::filesystem::path(source));
            } else {
                destination = chosen;
            }
        }
        directoryDialog.resetResult();
    }
}

}
