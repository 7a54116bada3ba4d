#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "editor/filebrowser/FilePanel.h"
#include "editor/ui/Dialog.h"
#include "editor/ui/MessageDialog.h"

namespace lumeditor::ui {

class FilePreviewCache;

// What a file dialog is opened for; each use lists its own kind of file first and all files
// second.
enum class FileUse { effects, images, meshes, vectorFields, palettes, materials, scripts };

// The filter text of a use, in the file panel's syntax.
std::string fileFilterFor(FileUse use);

// The editor's modal dialog for choosing files: a file panel with Open or Save and Cancel.
//
// Owner's protocol: configure with openFile, openDirectory or saveFile (which also forget the
// last result), open(), then every frame display() and, when hasResult(), read filepath() for
// result 1 (an empty path means nothing usable was chosen) and resetResult(). Result 0 is a
// cancel. A double click on a file or Enter in the name field confirms like the button, and
// Escape cancels. Saving over an existing file asks first: the dialog ends with result 1 only
// once the user agreed to replace it. A save's path is the file its writer writes (the
// extension the writer adds included), the one asked about; a name that leads to a folder
// opens it, and one that ends in a separator but names no folder is refused with a message.
class FileDialog final : public ActionDialog {
public:
    explicit FileDialog(FilePreviewCache& previewCache);
    FileDialog(FilePreviewCache& previewCache, std::string titleKey, std::string titlePrefix);

    void openFile(const std::string& filter, bool multipleSelection, const std::filesystem::path& startDirectory);
    void openFile(FileUse use, const std::filesystem::path& startDirectory);
    void openDirectory(bool multipleSelection, const std::filesystem::path& startDirectory);
    // `writtenPath` is the writer's own naming of the file it writes for a path, when it adds
    // an extension of its own (FilePanel::WrittenPath).
    void saveFile(const std::string& filter, const std::filesystem::path& startDirectory,
                  FilePanel::WrittenPath writtenPath = {});
    // Effects are named as the effect file writer names them.
    void saveFile(FileUse use, const std::filesystem::path& startDirectory);

    FilePanel::Type type() const { return filePanel.type(); }
    const std::filesystem::path& filepath() const { return filePanel.filepath(); }
    const std::vector<std::filesystem::path>& filepaths() const { return filePanel.filepaths(); }
    // What was chosen when filepath() is empty because the choice does not exist (the panel's).
    const std::filesystem::path& missingChoice() const { return filePanel.missingChoice(); }
    const std::error_code& missingReason() const { return filePanel.missingReason(); }

    FilePanel& panel() { return filePanel; }
    const MessageDialog& replacePrompt() const { return replaceQuestion; }
    // Answers the replace prompt as its buttons would: 1 replaces, 0 goes back to the dialog.
    void answerReplacePrompt(int answer) { replaceQuestion.closeWithResult(answer); }
    const MessageDialog& missingFolderMessage() const { return missingFolder; }

protected:
    void pushStyle() override;
    void displayContent() override;
    void displayInnerContent() override;
    void onResult(int code) override;

private:
    // Result 1 from the button, a double click or Enter: asks first when it would replace.
    void confirm();
    void prepare(const char* confirmLabel);

    FilePanel filePanel;
    MessageDialog replaceQuestion;
    MessageDialog missingFolder;
};

}
