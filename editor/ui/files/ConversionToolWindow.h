#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "editor/conversion/ConversionResult.h"
#include "editor/filebrowser/DirectoryLister.h"
#include "editor/filebrowser/FileDialog.h"
#include "editor/ui/MessageDialog.h"
#include "editor/ui/Window.h"

namespace lumeditor::ui {

class FilePreviewCache;

// Converts the effect files of a folder to the current file format in one batch: the artist
// picks a source folder, the window lists the ".emfx" files directly in it, the artist picks a
// destination and presses Convert, and the window queues one ConversionEvent. The conversion
// controller converts them off the main thread and the root hands the outcome back through
// applyConversionResults, shown as one icon per file.
//
// The source folder is listed on the file browser's lister thread, so a large or slow folder
// never holds up a frame. When any converted file would take the place of an existing one (the
// source itself, when converting into its own folder), the window lists them and asks once:
// replace all, skip those, or cancel; nothing is written before the answer.
class ConversionToolWindow final : public Window {
public:
    // The size, in font sizes, that the window opens with when no size of it was saved: room
    // for long folder paths and a list of some files.
    static constexpr float openingWidth = 40.0f;
    static constexpr float openingHeight = 26.0f;

    explicit ConversionToolWindow(FilePreviewCache& previewCache);

    // Empties both folders, the list and the results; the root calls it before each opening.
    void reset();
    void applyConversionResults(const conversion::ConversionResults& results);
    // Lists the effect files of the folder (in the background) and drops all results.
    void discoverEffectFiles(const std::filesystem::path& directory);
    // Takes a finished listing; displayContent calls it every frame.
    void update();

    const std::string& sourceDirectory() const { return source; }
    void sourceDirectory(std::string text) { source = std::move(text); }
    const std::string& destinationDirectory() const { return destination; }
    void destinationDirectory(std::string text) { destination = std::move(text); }
    const std::vector<std::filesystem::path>& effectFiles() const { return files; }
    const conversion::ConversionResults& conversionResults() const { return results; }
    bool discovering() const { return discoveryPending; }
    DirectoryLister& directoryLister() { return lister; }

    // The answers of the replace prompt besides Cancel (0).
    static constexpr int replaceAll = 1;
    static constexpr int skipExisting = 2;

    // What the Convert button does: asks first when any target file exists already.
    void convert();
    const MessageDialog& replacePrompt() const { return replaceDialog; }
    void answerReplacePrompt(int answer) { replaceDialog.closeWithResult(answer); }
    FileDialog& directoryChooser() { return directoryDialog; }
    // Opens the folder dialog for one of the two folders, as the "..." buttons do.
    void chooseDirectory(bool forSource);

protected:
    void displayContent() override;

private:
    void displayDirectoryRow(const char* labelKey, const char* scope, std::string& text, bool forSource);
    void displayFileList();
    void queueConversion(std::vector<std::filesystem::path> chosen);
    void answered(int answer);

    std::string source;
    std::string destination;
    std::vector<std::filesystem::path> files;
    // The listed files whose targets existed when Convert was pressed.
    std::vector<std::filesystem::path> existingTargets;
    conversion::ConversionResults results;
    MessageDialog replaceDialog;
    FileDialog directoryDialog;
    bool selectingSourceDirectory = false;
    DirectoryLister lister;
    bool discoveryPending = false;
};

}
