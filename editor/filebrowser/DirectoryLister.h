#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumeditor::ui {

// One entry of a listed folder, with the texts the panel searches and sorts by made once.
struct FileMetadata {
    std::filesystem::path path;
    // The file name; the whole path when it has none.
    std::string name;
    // From the last dot of the name, dot included and case kept; none for ".hidden".
    std::string extension;
    std::string lowerName;
    std::string lowerPath;
    // The maximum value when it can not be read, and for folders.
    std::uint64_t size = UINT64_MAX;
    // Symbolic links followed; none when the status can not be read (a link loop, say).
    std::filesystem::file_type type = std::filesystem::file_type::none;
    // Status-change time, seconds since the epoch; 0 when unknown.
    std::int64_t time = 0;

    bool isDirectory() const { return type == std::filesystem::file_type::directory; }
    bool hidden() const { return !name.empty() && name.front() == '.'; }
};

// 0 name, 1 time, 2 size; folders always come first.
struct SortOrder {
    int column = 0;
    bool ascending = true;
};

// Byte by byte, ASCII letters only: names are compared as the file system stores them.
std::string lowerCaseText(std::string text);
void sortEntries(std::vector<FileMetadata>& entries, SortOrder order);
FileMetadata describeEntry(const std::filesystem::path& path);

// Lists folders on a thread of its own, so that a folder of a hundred thousand files, a slow
// network mount or a folder full of link loops never holds up a frame.
//
// The panel's listing carries a generation: every request supersedes the ones before it, a
// listing that is running for an older generation gives up, and a finished one that is no
// longer wanted is dropped instead of replacing the newer view. Sub-folder reads for the
// folder tree queue up beside it and are answered by path.
class DirectoryLister {
public:
    // Entries beyond it are left out of a listing.
    static constexpr std::size_t maxEntries = 1000000;

    DirectoryLister();
    // Returns promptly: a running listing gives up at its next entry.
    ~DirectoryLister();
    DirectoryLister(const DirectoryLister&) = delete;
    DirectoryLister& operator=(const DirectoryLister&) = delete;

    struct Listing {
        std::uint64_t generation = 0;
        std::filesystem::path directory;
        std::vector<FileMetadata> entries;
    };

    // Lists, describes and sorts the folder's entries; returns the request's generation.
    std::uint64_t listFolder(const std::filesystem::path& directory, SortOrder order);
    // The listing of the newest request, once, when it is done; older ones never come out.
    std::optional<Listing> takeListing();
    std::uint64_t generation() const;
    bool listingPending() const;

    // The sub-folders of a folder (links to folders included, hidden ones too), for the tree.
    void listSubfolders(const std::filesystem::path& directory);
    std::optional<std::vector<std::filesystem::path>> takeSubfolders(const std::filesystem::path& directory);
    // Drops the answers nobody took, and the reads still queued: for a tree built anew.
    void forgetSubfolders();

    // For tests: waits until nothing is queued or running.
    void waitUntilIdle() const;

private:
    void run();
    std::optional<std::vector<FileMetadata>> listEntries(const std::filesystem::path& directory, std::uint64_t generation);

    // The requests and results shared with the worker thread, and the thread itself.
    struct State;
    std::unique_ptr<State> state;
};

}
