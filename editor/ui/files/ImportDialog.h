#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "editor/filebrowser/FilePanel.h"
#include "editor/ui/Dialog.h"

namespace lumeditor::ui {

class FilePreviewCache;

// A modal choice of one file to import with the options of that import: a file panel on the
// left, the options on the right, Import and Cancel below. The dialog imports nothing; its
// owner calls reset() and open(), displays it every frame and, on result 1, reads filepath()
// and the options and queues the import.
//
// Each opening starts in the folder the last imported file came from, first in the data
// folder beside the executable.
class ImportDialog : public ActionDialog {
public:
    struct Settings {
        const char* titleKey;
        const char* titleIcon;
        // Below the executable's folder.
        const char* startFolder;
        const char* filterLabelKey;
        std::vector<std::string> extensions;
        const char* optionTableId;
        // In font sizes.
        float optionWidth;
    };

    ImportDialog(FilePreviewCache& previewCache, Settings settings);

    // Prepares a new choice: the filter in the current language, the panel in `directory()`
    // and the options at their defaults.
    void reset();
    // An empty path when nothing usable was chosen; valid after result 1.
    const std::filesystem::path& filepath() const { return filePanel.filepath(); }
    const std::filesystem::path& directory() const { return startDirectory; }
    FilePanel& panel() { return filePanel; }
    // "Image (.bmp; .png) {.bmp,.png}", with the label in the current language.
    std::string filterText() const;

protected:
    void pushStyle() override;
    void displayInnerContent() override;
    void onResult(int code) override;

    virtual void resetOptions() = 0;
    // One row of the option table per option.
    virtual void displayOptions() = 0;
    // A label of the option table's first column, aligned with the controls.
    static void optionLabel(const char* key);
    static std::vector<std::string> sortedExtensions(const std::set<std::string>& extensions) {
        return std::vector<std::string>(extensions.begin(), extensions.end());
    }
    // How the project names an imported file: the file name and the hash of path and options.
    static std::string resourceId(const std::filesystem::path& path, std::uint64_t hash) {
        return path.filename().generic_string() + std::to_string(hash);
    }

private:
    FilePanel filePanel;
    Settings settings;
    std::filesystem::path startDirectory;
};

}
