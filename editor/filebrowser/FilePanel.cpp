/*
 * Lets a user browse folders and choose paths to open, or one path to save to, drawn frame by
 * frame with ImGui. An open or save call sets the kind of task and start resets the rest;
 * switchDirectory then asks the lister for the folder, and update, run at the head of
 * displayContent, takes the result once it is there. applyFilters turns listing into shown, a list
 * of indices into it, from which the table and the grid draw. Thumbnails in use are noted as
 * indices into listing too, so they are released before listing is emptied, replaced or sorted.
 * Double clicks on files, Enter and applyInput end in finalize, which fills results or notes a
 * missing path.
 */
#include "editor/filebrowser/FilePanel.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <system_error>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "editor/filebrowser/FileBrowserWidgets.h"
#include "editor/filebrowser/FileOperations.h"
#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/localization/LocalizedString.h"
#include "editor/platform/SaveTarget.h"
#include "editor/ui/Context.h"
#include "editor/ui/Icons.h"

namespace lumeditor::ui {
namespace {

using localization::LocalizedString;

// HOME wins when it is set and not empty; otherwise the user database is asked by user id. Without
// either there is no home, and start leaves the shortcut folders out of the tree.
std::optional<std::filesystem::path> homeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return std::filesystem::path(home);
    }
    // The strings of the entry lie in buffer, so the path is built from pw_dir while buffer is
    // still alive.
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
        return std::filesystem::path(found->pw_dir);
    }
    return std::nullopt;
}

// A time of 0 counts as unknown and gives an empty text, as does a failed conversion.
std::string timeText(std::int64_t seconds) {
    const auto value = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (seconds == 0 || localtime_r(&value, &local) == nullptr) {
        return {};
    }
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0: a tm_year of 124, tm_mon 0, day 5, at 9:07 reads
    // "2024-1-5 09:07". Only hours and minutes are padded.
    std::snprintf(text, sizeof(text), "%d-%d-%d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
        local.tm_hour, local.tm_min);
    return text;
}

// A folder's whole name: "v1.2" is no file with an extension. The root has none, so its path
// stands for it.
std::string treeLabel(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    return name.empty() ? path.string() : name;
}

// The prompts of the context menu, in the order of their titles below.
enum Prompt { noPrompt = 0, newFilePrompt = 1, newDirectoryPrompt = 2, deletePrompt = 3 };
// Indexed by the Prompt value, so both lists must keep the same order. The text that comes out of
// LocalizedString also identifies the popup, so opening and drawing a prompt have to start from
// the same entry.
constexpr const char* promptTitles[] = {"", "title_enterfilename", "title_enterdirname", "title_deletefile"};


}

// The working folder is listed right away. When it cannot be found out, the error is taken without
// an exception and directory stays empty.
FilePanel::FilePanel(FilePreviewCache& previewCache) : Panel("file_panel"), previewCache(previewCache) {
    std::error_code error;
    directory = std::filesystem::current_path(error);
    requestListing();
}

// Runs clear so that the thumbnails of the last frame are marked unused in the cache.
FilePanel::~FilePanel() { clear(); }

// Gives the first of the chosen paths. It throws while results is empty, which is also the case
// after finalize has met a missing path; applyInput avoids that by putting in an empty path.
const std::filesystem::path& FilePanel::filepath() const {
    if (results.empty()) {
        throw std::out_of_range("The file panel holds no chosen path");
    }
    return results.front();
}

namespace {

// The folder a path leads to, as the panel shows folders: without a separator at its end and
// without "." and ".." steps. None when it leads to no folder.
std::optional<std::filesystem::path> existingFolder(const std::filesystem::path& path) {
    // The test is made on the path as given, before any step is taken out of it, and the error
    // code keeps it from throwing.
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) {
        return std::nullopt;
    }
    // "/a/b/../c/" becomes "/a/c/", which has no file name at its end, so parent_path cuts it to
    // "/a/c". The root has no relative part and stays "/".
    std::filesystem::path folder = path.lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path()) {
        folder = folder.parent_path();
    }
    return folder;
}

// A start folder may be gone (a save into a folder that did not exist, a folder removed
// since): the dialog starts in the nearest folder above it that exists.
std::filesystem::path nearestExistingFolder(std::filesystem::path folder) {
    std::error_code error;
    // With only "/home/a" on disk, "/home/a/x/y" is tried, then "/home/a/x", then "/home/a" is
    // returned. A relative path of which no step exists ends as an empty path.
    while (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        std::filesystem::path parent = folder.parent_path();
        // The parent of the root is the root itself; without this stop the loop would not end if
        // the root failed the test.
        if (parent == folder) {
            break;
        }
        folder = std::move(parent);
    }
    return folder;
}

}

// The task is set before start runs, because switchDirectory, called from there, reads taskType. A
// path function left from an earlier save is dropped here.
void FilePanel::openFile(const std::string& filter, bool multiple, const std::filesystem::path& startDirectory) {
    taskType = Type::fileOpen;
    multipleSelection = multiple;
    writtenPathOf = nullptr;
    start(filter, startDirectory);
}

// Files never show in this mode, as applyFilters drops them, so no filter is needed.
void FilePanel::openDirectory(bool multiple, const std::filesystem::path& startDirectory) {
    taskType = Type::directoryOpen;
    multipleSelection = multiple;
    writtenPathOf = nullptr;
    start("", startDirectory);
}

// writtenPath, when given, turns the chosen path into the one the save really writes; savedPath
// asks it last. Only one path can be saved to, so multiple selection is off.
void FilePanel::saveFile(const std::string& filter, const std::filesystem::path& startDirectory,
                         WrittenPath writtenPath) {
    taskType = Type::fileSave;
    multipleSelection = false;
    writtenPathOf = std::move(writtenPath);
    start(filter, startDirectory);
}

// clear has to come first: it makes the lister forget its subfolders, which would otherwise
// include the request for "/" made further down. It also sets the filter index to 0, so the first
// filter parsed here is the one in force.
void FilePanel::start(const std::string& filter, const std::filesystem::path& startDirectory) {
    clear();
    results.clear();
    forgetMissingChoice();
    // A name or a whole path can be typed as soon as the panel shows. A popup's first frame
    // only measures its content, and focus asked for there is lost: it is asked twice. What is
    // typed before the field has the keyboard waits for it.
    focusFileNameFrames = 2;
    awaitTextField();
    if (std::optional<std::filesystem::path> home = homeDirectory()) {
        roots.push_back(std::make_shared<FileTreeNode>(*home));
        for (const char* folder : {"Desktop", "Documents", "Downloads", "Pictures", "Videos", "Music"}) {
            std::error_code error;
            if (std::filesystem::is_directory(*home / folder, error)) {
                roots.push_back(std::make_shared<FileTreeNode>(*home / folder));
            }
        }
    }
    // The folders under the root join the tree when the lister has read them.
    fileSystemRoot = std::make_shared<FileTreeNode>("/");
    // The request is made here because this node is never drawn itself, only its children, so
    // displayTree would not make it.
    fileSystemRoot->requested = true;
    lister.listSubfolders("/");
    fileFilters = parseFileFilters(filter);
    // The start folder is no step of the user's, so it does not go into the history.
    switchDirectory(nearestExistingFolder(startDirectory.empty() ? directory : startDirectory), false);
}

// Leaves directory, listing, shown, search and results as they are: releaseThumbnails still needs
// listing, and start empties results on its own.
void FilePanel::clear() {
    selectedFlag = false;
    backPaths.clear();
    forwardPaths.clear();
    fileFilters.clear();
    roots.clear();
    fileSystemRoot.reset();
    lister.forgetSubfolders();
    currentFilter = 0;
    selectedPaths.clear();
    contextIndex = -1;
    fileName.clear();
    releaseThumbnails();
}

// The noted indices are only right for the listing they were taken from. Run after a sort or a
// replacement, this would mark the wrong files unused; the bounds check only guards against a
// shorter listing.
void FilePanel::releaseThumbnails() {
    for (std::size_t index : thumbnailsShown) {
        if (index < listing.size()) {
            previewCache.markUnused(listing[index].path);
        }
    }
    thumbnailsShown.clear();
    thumbnailsShowing.clear();
}

// The order goes along with the request because update does not sort what it takes. Until the
// result arrives, listed stays false.
void FilePanel::requestListing() {
    listed = false;
    lister.listFolder(directory, order);
}

// Serves as a refresh as well: with the current folder as target it adds no history and keeps the
// search text, but drops the selection and reads the folder again.
void FilePanel::switchDirectory(const std::filesystem::path& target, bool addToHistory) {
    const bool changed = target != directory;
    if (changed && addToHistory) {
        backPaths.push_back(directory);
    }
    releaseThumbnails();
    // target may refer to the path of an entry in listing, as after a double click, so it is
    // copied before listing is cleared and not read afterwards.
    directory = target;
    listing.clear();
    shown.clear();
    contextIndex = -1;
    selectedPaths.clear();
    // When saving, a typed name is kept while the user looks for a folder to put it in. In the
    // other modes the name belonged to an entry of the folder being left.
    if (taskType != Type::fileSave) {
        fileName.clear();
    }
    if (changed) {
        search.clear();
    }
    requestListing();
}

// Must not run while an entry of listing is being drawn, since it replaces them all.
// displayContent therefore calls it before any widget.
void FilePanel::update() {
    if (std::optional<DirectoryLister::Listing> finished = lister.takeListing()) {
        releaseThumbnails();
        listing = std::move(finished->entries);
        listed = true;
        applyFilters();
    }
    // Asked again on each call until the lister has the folders; read then stops it, so the
    // children are added once.
    if (fileSystemRoot && !fileSystemRoot->read) {
        if (auto folders = lister.takeSubfolders(fileSystemRoot->path)) {
            for (const std::filesystem::path& folder : *folders) {
                fileSystemRoot->children.push_back(std::make_shared<FileTreeNode>(folder));
            }
            fileSystemRoot->read = true;
        }
    }
}

// Rebuilds shown in the order of listing. Of a folder, a.png, b.lua and a hidden c.lua, the filter
// for .lua leaves the indices {0, 2}: folders pass any extension filter, and hidden entries drop
// out unless hiddenShown is set.
void FilePanel::applyFilters() {
    const std::string needle = lowerCaseText(search);
    // With no filters, or an index outside them, files of every extension pass.
    const bool filterKnown = currentFilter >= 0 && currentFilter < static_cast<int>(fileFilters.size());
    shown.clear();
    for (std::size_t index = 0; index < listing.size(); ++index) {
        const FileMetadata& entry = listing[index];
        if (!entry.isDirectory() &&
            (taskType == Type::directoryOpen ||
                (filterKnown && !fileFilters[static_cast<std::size_t>(currentFilter)].accepts(entry.extension)))) {
            continue;
        }
        if (!needle.empty() && entry.lowerPath.find(needle) == std::string::npos) {
            continue;
        }
        if (!hiddenShown && entry.hidden()) {
            continue;
        }
        shown.push_back(index);
    }
    // contextIndex is a position in shown, which has just been rebuilt, so the old one could name
    // another entry.
    contextIndex = -1;
}

// The pointers lead into listing and hold only until it is next emptied, replaced or sorted.
std::vector<const FileMetadata*> FilePanel::shownEntries() const {
    std::vector<const FileMetadata*> entries;
    entries.reserve(shown.size());
    for (std::size_t index : shown) {
        entries.push_back(&listing[index]);
    }
    return entries;
}

// The index is stored unchecked; applyFilters, savedPath and the combo each test its range and
// treat one outside it as no filter.
void FilePanel::filterIndex(int index) {
    currentFilter = index;
    applyFilters();
}

// The text is kept as typed, because the search field shows it again; applyFilters makes the
// lower-case copy for comparing.
void FilePanel::searchText(std::string text) {
    search = std::move(text);
    applyFilters();
}

void FilePanel::showHiddenFiles(bool show) {
    hiddenShown = show;
    applyFilters();
}

// Sorting moves the entries, so the thumbnails are released before it and shown is rebuilt after
// it. The selection survives, being held as paths and not as indices.
void FilePanel::sortOrder(SortOrder newOrder) {
    order = newOrder;
    releaseThumbnails();
    sortEntries(listing, order);
    applyFilters();
}

void FilePanel::zoom(float level) { zoomLevel = std::clamp(level, minZoom, maxZoom); }

// Shared by back and forward. At C with A and B behind, going back takes B from the end of one
// list, puts C on the other and shows B; the switch itself adds no history, or the step would be
// noted twice.
void FilePanel::travel(std::deque<std::filesystem::path>& from, std::deque<std::filesystem::path>& to) {
    if (from.empty()) {
        return;
    }
    // Copied, because pop_back destroys the element.
    std::filesystem::path target = from.back();
    from.pop_back();
    to.push_back(directory);
    switchDirectory(target, false);
}

void FilePanel::back() { travel(backPaths, forwardPaths); }

void FilePanel::forward() { travel(forwardPaths, backPaths); }

// The parent of "/" is "/" again, so at the root switchDirectory sees no change and only lists the
// folder afresh.
void FilePanel::up() {
    if (directory.has_parent_path()) {
        switchDirectory(directory.parent_path(), true);
    }
}

// Control adds or removes a path only where several may be chosen; otherwise the path replaces the
// selection.
void FilePanel::selectFile(const std::filesystem::path& path, bool controlHeld) {
    if (controlHeld && multipleSelection) {
        auto found = std::find(selectedPaths.begin(), selectedPaths.end(), path);
        if (found != selectedPaths.end()) {
            selectedPaths.erase(found);
        } else {
            selectedPaths.push_back(path);
        }
    } else {
        selectedPaths = {path};
    }
    if (selectedPaths.size() == 1) {
        // A root has no file name, so its whole path stands in the field.
        std::string name = selectedPaths.front().filename().string();
        fileName = name.empty() ? selectedPaths.front().string() : name;
    } else if (selectedPaths.size() > 1) {
        // Two files read as "a.lua", "b.lua", each in quotes. This text is for display only:
        // finalize takes the paths from selectedPaths when there are two or more.
        fileName.clear();
        for (const std::filesystem::path& selectedPath : selectedPaths) {
            fileName += (fileName.empty() ? "\"" : ", \"") + selectedPath.filename().string() + "\"";
        }
    }
}

// Turns the text, or a selection of several paths, into results. An empty text is ignored except
// when choosing folders, where it means the folder being shown. False comes only from
// finalizeSave, when no file was chosen.
bool FilePanel::finalize(const std::string& text) {
    if (text.empty() && taskType != Type::directoryOpen) {
        return true;
    }
    forgetMissingChoice();
    if (taskType == Type::fileSave) {
        return finalizeSave(text);
    }
    selectedFlag = true;
    std::vector<std::filesystem::path> chosen;
    if (multipleSelection && selectedPaths.size() >= 2) {
        chosen = selectedPaths;
    } else {
        // With an empty text in "/home/a", the join below gives "/home/a/", the folder itself.
        chosen.emplace_back(text);
    }
    for (const std::filesystem::path& path : chosen) {
        results.push_back(path.has_root_directory() ? path : directory / path);
        std::error_code error;
        // One missing path voids the whole choice: results is emptied and the path is kept with
        // its reason. exists may return false without an error, so the reason is then filled in.
        // selectedFlag stays set, so the owner still hears of the attempt.
        if (!std::filesystem::exists(results.back(), error)) {
            missingPath = results.back();
            missingError = error ? error : std::make_error_code(std::errc::no_such_file_or_directory);
            results.clear();
            return true;
        }
    }
    return true;
}

// The name is checked as the file the save writes, extension and all: the question before
// replacing must ask about that file and no other. A name that leads to a folder, typed with or
// without a separator at its end, opens that folder, as a double click on it does; it never
// becomes a file named after the extension alone inside it.
bool FilePanel::finalizeSave(const std::string& text) {
    // Copied at once, as text may be fileName itself or the name of an entry in listing, and
    // opening a folder below clears both.
    const std::filesystem::path name = text;
    const std::filesystem::path typed = name.has_root_directory() ? name : directory / name;
    const std::filesystem::path written = savedPath(typed);
    // Both forms are tested, since a name may lead to a folder only after savedPath has changed
    // it.
    for (const std::filesystem::path& candidate : {typed, written}) {
        if (std::optional<std::filesystem::path> folder = existingFolder(candidate)) {
            switchDirectory(*folder, true);
            // switchDirectory keeps the name when saving, so it is emptied here; left in place, it
            // would be looked up again inside the folder just opened.
            fileName.clear();
            focusFileNameFrames = std::max(focusFileNameFrames, 1);
            return false;
        }
    }
    selectedFlag = true;
    if (platform::namesNoFile(written)) {
        // A folder that is not there: said so by the owner, which hears of it as of a choice.
        missingPath = typed;
        missingError = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    // The path with its extension goes into results, not the typed one, so the owner works with
    // the very file that was checked.
    results.push_back(written);
    return true;
}

// The first extension of the current filter goes to withDefaultExtension, and writtenPathOf then
// has the last word on the outcome. A filter without extensions leaves the name as typed.
std::filesystem::path FilePanel::savedPath(const std::filesystem::path& typed) const {
    std::filesystem::path chosen = typed;
    if (currentFilter >= 0 && currentFilter < static_cast<int>(fileFilters.size())) {
        const std::vector<std::string>& extensions = fileFilters[static_cast<std::size_t>(currentFilter)].extensions;
        if (!extensions.empty()) {
            chosen = platform::withDefaultExtension(chosen, extensions.front());
        }
    }
    return writtenPathOf ? writtenPathOf(chosen) : chosen;
}

// Takes what stands in the name field as the choice. Afterwards results is never empty, so
// filepath does not throw; an empty path there means that nothing was chosen. False means finalize
// opened a folder or found no file in the name.
bool FilePanel::applyInput() {
    bool chosen = true;
    if (!fileName.empty() || taskType == Type::directoryOpen) {
        chosen = finalize(fileName);
    }
    if (results.empty()) {
        results.emplace_back();
    }
    return chosen;
}

// Keeps fileName and selectedPaths, so the user can go on from the same name.
void FilePanel::withdrawChoice() {
    results.clear();
    forgetMissingChoice();
    selectedFlag = false;
}

void FilePanel::forgetMissingChoice() {
    missingPath.clear();
    missingError.clear();
}

// The result is not needed: a failure has already raised its error event, and the folder is listed
// again in either case.
void FilePanel::createFile(const std::string& name) {
    createEmptyFile(directory, name);
    switchDirectory(directory, false);
}

void FilePanel::createFolder(const std::string& name) {
    createDirectory(directory, name);
    switchDirectory(directory, false);
}

// The entry is removed before the switch, which clears listing and with it any entry that path
// refers to.
void FilePanel::deleteEntry(const std::filesystem::path& path) {
    removeEntry(path);
    switchDirectory(directory, false);
}

// Units are decimal, not powers of 1024: 999 gives "999 bytes", 1536 gives "1.54 kB" and 2500000
// gives "2.50 MB". The cast to int is reached only below 1000, so it cannot overflow.
std::string FilePanel::sizeText(std::uint64_t size) {
    char text[64];
    if (size > 999999) {
        std::snprintf(text, sizeof(text), "%.2f MB", static_cast<double>(size) / 1000000.0);
    } else if (size < 1000) {
        std::snprintf(text, sizeof(text), "%d bytes", static_cast<int>(size));
    } else {
        std::snprintf(text, sizeof(text), "%.2f kB", static_cast<double>(size) / 1000.0);
    }
    return text;
}

// The selected flag lasts from one frame to the start of the next, so the owner has to read it
// after this call and before the following one.
void FilePanel::displayContent() {
    selectedFlag = false;
    update();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float frameHeight = ImGui::GetFrameHeight();
    displayToolRow();
    // Leaves room for the bottom row. With 400 left, a frame height of 20, a spacing of 4 and a
    // cell padding of 2, the table gets 372 and its cells 368. Cells keep a height of at least 1,
    // as ImGui reads a child height of 0 as all the space left.
    const float tableHeight = ImGui::GetContentRegionAvail().y - (frameHeight + 2.0f * style.ItemSpacing.y);
    // Children of a table cell would fill the window, not the cell: they get the cell's height.
    const ImVec2 cellRegion(0.0f, std::max(1.0f, tableHeight - 2.0f * style.CellPadding.y));
    if (ImGui::BeginTable("dialog_table", 2, ImGuiTableFlags_Resizable, ImVec2(0.0f, tableHeight))) {
        ImGui::TableSetupColumn("##tree", ImGuiTableColumnFlags_WidthFixed, 10.0f * ImGui::GetFontSize());
        ImGui::TableSetupColumn("##content", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        if (ImGui::BeginChild("tree_panel", cellRegion)) {
            // The loop walks a copy whose shared pointers keep each node alive even if the tree
            // changes during drawing.
            for (const std::shared_ptr<FileTreeNode>& root : std::vector(roots)) {
                displayTree(*root, 0);
            }
            if (fileSystemRoot) {
                for (const std::shared_ptr<FileTreeNode>& child : std::vector(fileSystemRoot->children)) {
                    displayTree(*child, 0);
                }
            }
        }
        // ImGui wants EndChild whatever BeginChild returned, whereas EndTable belongs only to a
        // table that was begun.
        ImGui::EndChild();
        ImGui::TableSetColumnIndex(1);
        // With Control held the wheel changes the zoom, so the child must not scroll with it as
        // well.
        const bool zooming = ImGui::GetIO().KeyCtrl;
        if (ImGui::BeginChild("directory_panel", cellRegion, false,
                zooming ? ImGuiWindowFlags_NoScrollWithMouse : 0)) {
            // The table of the listing is a child of its own: hovering it counts.
            const bool hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows);
            if (zooming && hovered && ImGui::GetIO().MouseWheel != 0.0f) {
                zoom(zoomLevel + ImGui::GetIO().MouseWheel);
            }
            // Drawn before the popups, so a right click has already set contextIndex when the menu
            // decides whether to offer deletion.
            displayDirectory();
            displayPopups();
        }
        ImGui::EndChild();
        ImGui::EndTable();
    }
    displayBottomRow();

    // Thumbnails no longer in view go back to the cache at the end of the frame.
    std::sort(thumbnailsShowing.begin(), thumbnailsShowing.end());
    // If the last frame showed 3, 4 and 5 and this one 4, 5 and 6, only 3 is marked unused. The
    // table asks for no previews, so changing to it releases them all. binary_search needs the
    // sort above.
    for (std::size_t index : thumbnailsShown) {
        if (index < listing.size() && !std::binary_search(thumbnailsShowing.begin(), thumbnailsShowing.end(), index)) {
            previewCache.markUnused(listing[index].path);
        }
    }
    thumbnailsShown.swap(thumbnailsShowing);
    thumbnailsShowing.clear();
}

void FilePanel::displayToolRow() {
    const float frameHeight = ImGui::GetFrameHeight();
    const float fontSize = ImGui::GetFontSize();
    const ImVec2 square(frameHeight, frameHeight);
    ImGui::BeginDisabled(backPaths.empty());
    if (ImGui::ArrowButtonEx("##back", ImGuiDir_Left, square)) {
        back();
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(forwardPaths.empty());
    if (ImGui::ArrowButtonEx("##forward", ImGuiDir_Right, square)) {
        forward();
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::ArrowButtonEx("##up", ImGuiDir_Up, square)) {
        up();
    }
    ImGui::SameLine();
    // The box edits a copy, so directory still holds the old folder when switchDirectory compares
    // the two and notes the history.
    std::filesystem::path typed = directory;
    if (ImGui::PathBox("##path_input", typed, pathBoxText, ImVec2(-16.0f * fontSize, frameHeight)) &&
        typed != directory) {
        switchDirectory(typed, true);
    }
    ImGui::SameLine();
    // Two thirds of the 16 font sizes given to the path box as a negative width: 160 of 240 at a
    // font size of 15. The slider takes what is left.
    ImGui::SetNextItemWidth(16.0f * fontSize / 1.5f);
    std::string typedSearch = search;
    if (ImGui::InputTextWithHint("##search_input", LocalizedString("label_search").c_str(), &typedSearch)) {
        searchText(std::move(typedSearch));
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1.0f);
    // The icon is passed as the number format, so the slider shows it in place of the value.
    ImGui::SliderFloat("##zoom_slider", &zoomLevel, minZoom, maxZoom, icons::magnifyPlusOutline,
        ImGuiSliderFlags_AlwaysClamp);
    zoom(zoomLevel);
}

// Folders are read only when first opened: that frame sends the request, and later frames ask for
// the result until it is there. Until then the open node has no children.
void FilePanel::displayTree(FileTreeNode& node, int depth) {
    // The whole path is the id, so folders with the same label stay apart.
    ImGui::PushID(node.path.string().c_str());
    bool activated = false;
    const std::string label = treeLabel(node.path);
    if (ImGui::FolderNode(label.c_str(), previewCache.folderIcon().id, activated)) {
        if (!node.requested) {
            node.requested = true;
            lister.listSubfolders(node.path);
        }
        if (!node.read) {
            if (auto folders = lister.takeSubfolders(node.path)) {
                for (const std::filesystem::path& folder : *folders) {
                    node.children.push_back(std::make_shared<FileTreeNode>(folder));
                }
                node.read = true;
            }
        }
        // Each level is drawn only while its parent is open, one click at a time; a link back
        // to a parent folder can be opened again and again, so the depth has a limit.
        if (depth < maxTreeDepth) {
            for (const std::shared_ptr<FileTreeNode>& child : std::vector(node.children)) {
                displayTree(*child, depth + 1);
            }
        }
        ImGui::TreePop();
    }
    // Acted on after the children are drawn and the tree level is closed, so the widget calls stay
    // paired.
    if (activated) {
        switchDirectory(node.path, true);
    }
    ImGui::PopID();
}

void FilePanel::displayDirectory() {
    // Every right click first forgets the entry. If it hits one, drawing that entry later in the
    // same frame sets contextIndex again; on empty space it stays -1 and the menu offers no
    // deletion.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
        contextIndex = -1;
    }
    if (zoomLevel <= 1.0f) {
        displayTable();
    } else {
        displayGrid();
    }
}

// False means a double click has opened a folder: listing and shown are empty, the entry is gone,
// and the caller has to stop drawing at once.
bool FilePanel::handleEntryClick(const FileMetadata& entry) {
    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
        if (entry.isDirectory()) {
            switchDirectory(entry.path, true);
            return false;
        }
        finalize(entry.name);
        return true;
    }
    // A single click on a folder selects it only when folders are being chosen; when opening or
    // saving files it has no effect.
    if (!entry.isDirectory() || taskType == Type::directoryOpen) {
        selectFile(entry.path, ImGui::GetIO().KeyCtrl);
    }
    return true;
}

void FilePanel::displayTable() {
    constexpr int flags = ImGuiTableFlags_Sortable | ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg;
    if (!ImGui::BeginTable("##table_content", 3, flags, ImVec2(0.0f, 0.0f))) {
        return;
    }
    const float fontSize = ImGui::GetFontSize();
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn(LocalizedString("label_name").c_str(), ImGuiTableColumnFlags_WidthStretch, 0.0f, 0);
    // As wide as their longest texts, so the names keep the rest.
    ImGui::TableSetupColumn(LocalizedString("label_datemodified").c_str(),
        ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoResize, ImGui::CalcTextSize("0000-00-00 00:00").x, 1);
    ImGui::TableSetupColumn(LocalizedString("label_size").c_str(),
        ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoResize, ImGui::CalcTextSize("000.00 kB").x, 2);
    ImGui::TableHeadersRow();
    // Handled before the rows, because sortOrder rearranges listing. ImGui leaves SpecsDirty set
    // until it is reset here. ColumnUserID is the last argument of each column's setup, 0 to 2.
    if (ImGuiTableSortSpecs* specs = ImGui::TableGetSortSpecs(); specs != nullptr && specs->SpecsDirty) {
        specs->SpecsDirty = false;
        if (specs->SpecsCount > 0) {
            sortOrder(SortOrder{static_cast<int>(specs->Specs[0].ColumnUserID),
                specs->Specs[0].SortDirection != ImGuiSortDirection_Descending});
        }
    }
    const FilePreviewCache::Texture folder = previewCache.folderIcon();
    const FilePreviewCache::Texture file = previewCache.fileIcon();
    ImGuiListClipper clipper;
    // Only the rows in view are drawn, so a large folder costs little per frame.
    clipper.Begin(static_cast<int>(shown.size()));
    bool keepDrawing = true;
    while (keepDrawing && clipper.Step()) {
        // keepDrawing is tested before the row is looked up, so after a folder switch the emptied
        // shown is not read.
        for (int row = clipper.DisplayStart; keepDrawing && row < clipper.DisplayEnd; ++row) {
            const FileMetadata& entry = listing[shown[static_cast<std::size_t>(row)]];
            ImGui::PushID(row);
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::Image(entry.isDirectory() ? folder.id : file.id, ImVec2(fontSize, fontSize));
            ImGui::SameLine();
            const bool isSelected =
                std::find(selectedPaths.begin(), selectedPaths.end(), entry.path) != selectedPaths.end();
            // The name is drawn as plain text beside an unnamed selectable: names may hold "##"
            // or "%".
            const float rowStart = ImGui::GetCursorPosX();
            const bool clicked = ImGui::Selectable(
                "##entry", isSelected, ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick);
            // Refers to the last item, so it has to follow the selectable directly, before the
            // name is drawn.
            if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
                contextIndex = row;
            }
            // Goes back to where the selectable began, so the name lies on top of it.
            ImGui::SameLine(rowStart);
            ImGui::TextUnformatted(entry.name.c_str(), entry.name.c_str() + entry.name.size());
            ImGui::TableSetColumnIndex(1);
            const std::string time = timeText(entry.time);
            ImGui::TextUnformatted(time.c_str());
            ImGui::TableSetColumnIndex(2);
            // UINT64_MAX marks a size that is not known; such entries, like folders, get an empty
            // cell.
            if (!entry.isDirectory() && entry.size != UINT64_MAX) {
                ImGui::TextUnformatted(sizeText(entry.size).c_str());
            }
            // Last: a click may switch folders, and then the entry is gone.
            if (clicked) {
                keepDrawing = handleEntryClick(entry);
            }
            ImGui::PopID();
        }
    }
    clipper.End();
    ImGui::EndTable();
}

void FilePanel::displayGrid() {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float side = gridCellSide(zoomLevel);
    // n cells have only n - 1 gaps, so one gap is added to the width: 500 wide with a side of 92
    // and a gap of 8 gives 508 / 100, or 5 columns. A narrow panel still gets one.
    const int columns =
        std::max(1, static_cast<int>((ImGui::GetContentRegionAvail().x + style.ItemSpacing.x) / (side + style.ItemSpacing.x)));
    // Rounds up: 11 entries in 5 columns take (11 + 4) / 5 = 3 rows.
    const int rows = (static_cast<int>(shown.size()) + columns - 1) / columns;
    const FilePreviewCache::Texture folder = previewCache.folderIcon();
    const FilePreviewCache::Texture file = previewCache.fileIcon();
    ImGuiListClipper clipper;
    clipper.Begin(rows, side + style.ItemSpacing.y);
    bool keepDrawing = true;
    while (keepDrawing && clipper.Step()) {
        for (int row = clipper.DisplayStart; keepDrawing && row < clipper.DisplayEnd; ++row) {
            const float rowStart = ImGui::GetCursorPosX();
            for (int column = 0; keepDrawing && column < columns; ++column) {
                // In 5 columns, row 2 and column 0 give position 10. The last row may be short,
                // hence the break at the end of shown.
                const std::size_t position = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                                             static_cast<std::size_t>(column);
                if (position >= shown.size()) {
                    break;
                }
                const std::size_t index = shown[position];
                const FileMetadata& entry = listing[index];
                ImTextureID picture = entry.isDirectory() ? folder.id : file.id;
                if (!entry.isDirectory()) {
                    // Asked for at every zoom of the grid, so it is ready when the user zooms in.
                    std::optional<FilePreviewCache::Texture> preview = previewCache.previewTexture(entry.path);
                    // Noted whether or not the preview is ready, so that every file asked for is
                    // marked unused once it leaves the view. Below zoom 4 the plain icon is still
                    // drawn.
                    thumbnailsShowing.push_back(index);
                    if (preview && zoomLevel >= 4.0f) {
                        picture = preview->id;
                    }
                }
                const bool isSelected =
                    std::find(selectedPaths.begin(), selectedPaths.end(), entry.path) != selectedPaths.end();
                ImGui::PushID(static_cast<int>(position));
                if (ImGui::FileIcon(entry.name.c_str(), picture, ImVec2(side, side), isSelected)) {
                    keepDrawing = handleEntryClick(entry);
                }
                if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
                    contextIndex = static_cast<int>(position);
                }
                ImGui::PopID();
            }
            // A cursor that is not back at the start means the line is still open, as after a
            // short last row; the next row must begin at the left edge.
            if (ImGui::GetCursorPosX() != rowStart) {
                ImGui::NewLine();
            }
        }
    }
    clipper.End();
}

void FilePanel::displayPopups() {
    // Opened by hand: the listing's table is a child window, over which the region itself
    // does not count as hovered.
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Right) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByPopup)) {
        ImGui::OpenPopup("##directory_context");
    }
    if (ImGui::BeginPopup("##directory_context")) {
        if (ImGui::MenuItem(LocalizedString("label_newfile").c_str())) {
            pendingPopup = newFilePrompt;
        }
        if (ImGui::MenuItem(LocalizedString("label_newdirectory").c_str())) {
            pendingPopup = newDirectoryPrompt;
        }
        // Offered only when the right click hit an entry.
        if (contextIndex != -1 && ImGui::MenuItem(LocalizedString("label_delete").c_str())) {
            pendingPopup = deletePrompt;
        }
        ImGui::Separator();
        if (ImGui::MenuItem(LocalizedString("label_showhiddenfiles").c_str(), nullptr, hiddenShown)) {
            showHiddenFiles(!hiddenShown);
        }
        ImGui::EndPopup();
    }
    // Opened only after the context menu has ended: popup ids depend on the window they are made
    // in, and inside the menu this one would not match the BeginPopupModal calls below.
    if (pendingPopup != noPrompt) {
        ImGui::OpenPopup(LocalizedString(promptTitles[pendingPopup]).c_str());
        pendingPopup = noPrompt;
    }
    constexpr int promptFlags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize;
    const float fontSize = ImGui::GetFontSize();
    for (Prompt prompt : {newFilePrompt, newDirectoryPrompt}) {
        if (!ImGui::BeginPopupModal(LocalizedString(promptTitles[prompt]).c_str(), nullptr, promptFlags)) {
            continue;
        }
        ImGui::SetNextItemWidth(15.0f * fontSize);
        // Asked for only as the prompt appears; repeated in each frame, it would hold the keyboard
        // in the field.
        if (ImGui::IsWindowAppearing()) {
            ImGui::SetKeyboardFocusHere();
        }
        bool confirmed = ImGui::InputText("##new_filename", &newName, ImGuiInputTextFlags_EnterReturnsTrue);
        ImGui::Separator();
        ImGui::Spacing();
        // The button comes first in the expression, so it is still drawn in the frame in which
        // Enter confirmed the name.
        confirmed = ImGui::Button(LocalizedString("label_ok").c_str()) || confirmed;
        ImGui::SameLine();
        const bool cancelled = ImGui::Button(LocalizedString("label_cancel").c_str());
        if (confirmed) {
            if (prompt == newFilePrompt) {
                createFile(newName);
            } else {
                createFolder(newName);
            }
        }
        if (confirmed || cancelled) {
            // Both prompts share newName, so it is emptied however the prompt ends.
            newName.clear();
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    if (ImGui::BeginPopupModal(LocalizedString(promptTitles[deletePrompt]).c_str(), nullptr, promptFlags)) {
        // A new listing or filter may have reset contextIndex while the question was open. It is
        // then closed, so that no other entry is deleted in place of the one asked about.
        if (contextIndex < 0 || static_cast<std::size_t>(contextIndex) >= shown.size()) {
            ImGui::CloseCurrentPopup();
        } else {
            const FileMetadata& entry = listing[shown[static_cast<std::size_t>(contextIndex)]];
            ImGui::TextUnformatted(LocalizedString("text_deletefile").c_str());
            ImGui::TextUnformatted(entry.name.c_str(), entry.name.c_str() + entry.name.size());
            ImGui::Separator();
            ImGui::Spacing();
            if (ImGui::Button(LocalizedString("label_yes").c_str())) {
                // Copied because deleteEntry ends by clearing listing, to which entry refers.
                const std::filesystem::path path = entry.path;
                ImGui::CloseCurrentPopup();
                deleteEntry(path);
            }
            ImGui::SameLine();
            if (ImGui::Button(LocalizedString("label_no").c_str())) {
                ImGui::CloseCurrentPopup();
            }
        }
        ImGui::EndPopup();
    }
}

void FilePanel::displayBottomRow() {
    const float fontSize = ImGui::GetFontSize();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(LocalizedString("label_filename").c_str());
    ImGui::SameLine();
    // Leaves 16 font sizes for the filter combo, which is not shown when choosing folders.
    ImGui::SetNextItemWidth(taskType == Type::directoryOpen ? -1.0f : -16.0f * fontSize);
    // A field being edited keeps its own copy of the text: a name set from outside meanwhile
    // (a picked file, the owner) is shown by leaving the field and entering it again.
    if (fileName != shownFileName && ImGui::GetActiveID() == ImGui::GetID("##filename_input")) {
        // Giving up the active state drops the field's own copy of the text; the focus asked for
        // below makes it start again from fileName.
        ImGui::ClearActiveID();
        focusFileNameFrames = std::max(focusFileNameFrames, 1);
    }
    if (focusFileNameFrames > 0) {
        ImGui::SetKeyboardFocusHere();
        --focusFileNameFrames;
    }
    const bool entered = ImGui::InputText("##filename_input", &fileName, ImGuiInputTextFlags_EnterReturnsTrue);
    // Noted after the field has run, so the user's own typing is not taken for a change from
    // outside.
    shownFileName = fileName;
    if (entered) {
        // Comes after the note above, so a name that finalize clears on opening a folder counts as
        // changed in the next frame and the field is loaded again.
        finalize(fileName);
    }
    if (taskType == Type::directoryOpen) {
        return;
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1.0f);
    const char* preview = currentFilter >= 0 && currentFilter < static_cast<int>(fileFilters.size())
                              ? fileFilters[static_cast<std::size_t>(currentFilter)].name.c_str()
                              : "";
    if (ImGui::BeginCombo("##ext_combo", preview)) {
        for (std::size_t index = 0; index < fileFilters.size(); ++index) {
            // All the selectables share one label, so the index is what tells them apart.
            ImGui::PushID(static_cast<int>(index));
            const std::string& name = fileFilters[index].name;
            if (ImGui::Selectable("##filter", static_cast<int>(index) == currentFilter)) {
                filterIndex(static_cast<int>(index));
            }
            ImGui::SameLine(0.0f, 0.0f);
            ImGui::TextUnformatted(name.c_str(), name.c_str() + name.size());
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
}

}
