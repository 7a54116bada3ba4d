#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "editor/filebrowser/DirectoryLister.h"
#include "editor/filebrowser/FileFilter.h"
#include "editor/ui/Panel.h"

namespace lumeditor::ui {

class FilePreviewCache;

// A folder of the tree beside the listing; its sub-folders are read once, off the main thread,
// when it is first opened.
struct FileTreeNode {
    explicit FileTreeNode(std::filesystem::path folder) : path(std::move(folder)) {}

    std::filesystem::path path;
    std::vector<std::shared_ptr<FileTreeNode>> children;
    bool requested = false;
    bool read = false;
};

// The editor's file browser, embedded by the file dialog and the import dialogs: a tool row
// (back, forward, up, path bar, search, zoom), the folder tree, the current folder as a
// sortable table or an icon grid with thumbnails, a context menu to create and delete, and a
// file name field with the filter combo.
//
// A frame never waits on the file system: folders are listed on the lister's thread and the
// frame draws the newest listing that is ready. Search, filters and hidden files work on the
// listing in memory, only the rows that can be seen are drawn, and thumbnails are asked for
// only for the cells that can be seen.
class FilePanel final : public Panel {
public:
    enum class Type { fileOpen = 0, directoryOpen = 1, fileSave = 2 };
    // The file a save to a path writes, as its writer names it (a writer that adds an extension
    // of its own, like the effect file writer); none when it writes the path given.
    using WrittenPath = std::function<std::filesystem::path(const std::filesystem::path&)>;

    static constexpr float minZoom = 1.0f;
    static constexpr float maxZoom = 20.0f;
    static constexpr int maxTreeDepth = 64;

    explicit FilePanel(FilePreviewCache& previewCache);
    ~FilePanel() override;

    void openFile(const std::string& filter, bool multipleSelection, const std::filesystem::path& startDirectory);
    void openDirectory(bool multipleSelection, const std::filesystem::path& startDirectory);
    void saveFile(const std::string& filter, const std::filesystem::path& startDirectory,
                  WrittenPath writtenPath = {});

    Type type() const { return taskType; }
    // True only in the frame in which a choice was made (double click or Enter).
    bool selected() const { return selectedFlag; }
    const std::vector<std::filesystem::path>& filepaths() const { return results; }
    // The first result; std::out_of_range when there is none.
    const std::filesystem::path& filepath() const;
    // Takes the typed name as the choice; afterwards there is at least one result (an empty
    // path when nothing usable was typed). A save's result is the file that will be written:
    // the name with the selected filter's first extension when it has none, then as the
    // writer names it, so that the question before replacing asks about that file. False when
    // the name was no file to save to, and the result is empty: a folder's path opens that
    // folder instead, and a path ending in a separator that names no folder is refused
    // (missingChoice).
    bool applyInput();
    // Forgets the results and the choice, keeping the folder, selection and typed name: for a
    // dialog that asks before it accepts a choice.
    void withdrawChoice();
    // A choice of a file or folder to open that can not be found gives an empty result; this is
    // the path that was chosen then, and why it was not found ("No such file or directory",
    // "Permission denied"), so that its owner can say so. So is a save to a folder that does not
    // exist. Empty otherwise: another choice or a new use of the panel forgets it.
    const std::filesystem::path& missingChoice() const { return missingPath; }
    const std::error_code& missingReason() const { return missingError; }

    // Navigation, also for the dialogs and tests.
    void switchDirectory(const std::filesystem::path& target, bool addToHistory);
    void back();
    void forward();
    void up();
    // Takes a finished listing when there is one; displayContent calls it every frame.
    void update();

    const std::filesystem::path& currentDirectory() const { return directory; }
    bool listingReady() const { return listed; }
    // The entries shown: the listing with the filter, the search and hidden files applied.
    std::vector<const FileMetadata*> shownEntries() const;
    std::size_t listedEntries() const { return listing.size(); }
    const std::vector<FileFilter>& filters() const { return fileFilters; }
    int filterIndex() const { return currentFilter; }
    void filterIndex(int index);
    const std::string& searchText() const { return search; }
    void searchText(std::string text);
    bool showHiddenFiles() const { return hiddenShown; }
    void showHiddenFiles(bool show);
    void sortOrder(SortOrder order);
    SortOrder sortOrder() const { return order; }
    float zoom() const { return zoomLevel; }
    void zoom(float level);
    const std::vector<std::filesystem::path>& selection() const { return selectedPaths; }
    void selectFile(const std::filesystem::path& path, bool controlHeld);
    const std::string& fileNameInput() const { return fileName; }
    void fileNameInput(std::string text) { fileName = std::move(text); }
    const std::deque<std::filesystem::path>& backHistory() const { return backPaths; }
    const std::deque<std::filesystem::path>& forwardHistory() const { return forwardPaths; }
    const std::vector<std::shared_ptr<FileTreeNode>>& treeRoots() const { return roots; }
    // The generation of the newest listing asked for; stale listings are dropped.
    std::uint64_t listingGeneration() const { return lister.generation(); }
    DirectoryLister& directoryLister() { return lister; }

    // Context-menu actions on the current folder (also reached from the prompts).
    void createFile(const std::string& name);
    void createFolder(const std::string& name);
    void deleteEntry(const std::filesystem::path& path);

    // The cell side of the icon grid at a zoom above 1.
    static float gridCellSide(float zoom) { return 16.0f * zoom + 32.0f; }
    // "999 bytes", "1.00 kB", "1.00 MB".
    static std::string sizeText(std::uint64_t size);

protected:
    void displayContent() override;

private:
    void start(const std::string& filter, const std::filesystem::path& startDirectory);
    void clear();
    // False when the text named no file to save to (see applyInput).
    bool finalize(const std::string& text);
    bool finalizeSave(const std::string& text);
    std::filesystem::path savedPath(const std::filesystem::path& typed) const;
    void forgetMissingChoice();
    void applyFilters();
    void releaseThumbnails();
    void requestListing();
    // Moves to the newest folder of one history, keeping the current one in the other.
    void travel(std::deque<std::filesystem::path>& from, std::deque<std::filesystem::path>& to);

    void displayToolRow();
    void displayTree(FileTreeNode& node, int depth);
    void displayDirectory();
    void displayTable();
    void displayGrid();
    void displayPopups();
    void displayBottomRow();
    // Returns false when the click switched folders, which ends the listing's drawing.
    bool handleEntryClick(const FileMetadata& entry);

    FilePreviewCache& previewCache;
    DirectoryLister lister;
    std::vector<std::filesystem::path> results;
    std::filesystem::path missingPath;
    std::error_code missingError;
    Type taskType = Type::fileOpen;
    WrittenPath writtenPathOf;
    bool multipleSelection = false;
    bool selectedFlag = false;
    int focusFileNameFrames = 0;
    std::string shownFileName;
    bool hiddenShown = false;
    float zoomLevel = 1.0f;
    std::vector<FileFilter> fileFilters;
    int currentFilter = 0;
    std::vector<std::shared_ptr<FileTreeNode>> roots;
    std::shared_ptr<FileTreeNode> fileSystemRoot;
    std::filesystem::path directory;
    std::deque<std::filesystem::path> backPaths;
    std::deque<std::filesystem::path> forwardPaths;
    std::vector<FileMetadata> listing;
    bool listed = false;
    // Indices into the listing of the entries shown.
    std::vector<std::size_t> shown;
    std::vector<std::filesystem::path> selectedPaths;
    int contextIndex = -1;
    SortOrder order;
    std::string fileName;
    std::string newName;
    std::string pathBoxText;
    std::string search;
    // Thumbnails asked for in the last frame and in this one; the ones no longer seen are
    // given back to the cache.
    std::vector<std::size_t> thumbnailsShown;
    std::vector<std::size_t> thumbnailsShowing;
    int pendingPopup = 0;
};

}
