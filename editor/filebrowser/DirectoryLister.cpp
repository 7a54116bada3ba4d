/*
 * Reads folders on one worker thread, so that asking for a listing does not wait for the disk.
 * Requests and results pass through `State` under its mutex, and callers poll for results with the
 * take methods. A new folder listing supersedes the one before: `listFolder` raises a generation
 * number, and a listing is delivered only while its number is still the current one. Subfolder
 * requests instead queue up, and their results are kept by path until they are taken or forgotten.
 * A waiting folder listing goes ahead of waiting subfolder requests.
 */
#include "editor/filebrowser/DirectoryLister.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace lumeditor::ui {
namespace {

// There is no case for links, since the mode comes from `stat`, which describes the link's target.
std::filesystem::file_type typeOf(mode_t mode) {
    using std::filesystem::file_type;
    if (S_ISDIR(mode)) {
        return file_type::directory;
    }
    if (S_ISREG(mode)) {
        return file_type::regular;
    }
    if (S_ISFIFO(mode)) {
        return file_type::fifo;
    }
    if (S_ISCHR(mode)) {
        return file_type::character;
    }
    if (S_ISBLK(mode)) {
        return file_type::block;
    }
    if (S_ISSOCK(mode)) {
        return file_type::socket;
    }
    return file_type::unknown;
}

// How often a long listing looks whether it is still wanted.
constexpr std::size_t cancelCheckInterval = 256;

}

// Changes only ASCII letters and ignores the locale, so the bytes of a UTF-8 character such as an
// accented letter stay as they are.
std::string lowerCaseText(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return text;
}

FileMetadata describeEntry(const std::filesystem::path& path) {
    FileMetadata entry;
    entry.path = path;
    entry.name = path.filename().string();
    // A path such as `/` has no file name and is shown whole.
    if (entry.name.empty()) {
        entry.name = path.string();
    }
    const std::size_t dot = entry.name.rfind('.');
    // The last dot counts unless it leads the name: `a.tar.gz` gives `.gz`, `.profile` gives none.
    if (dot != std::string::npos && dot > 0) {
        entry.extension = entry.name.substr(dot);
    }
    entry.lowerName = lowerCaseText(entry.name);
    entry.lowerPath = lowerCaseText(path.string());
    // stat follows links; a loop of links fails with ELOOP and the entry is listed as a file
    // whose type is unknown, never walked.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        // A link to a missing target also ends here as `not_found`; time and size keep their
        // defaults.
        entry.type = errno == ENOENT ? std::filesystem::file_type::not_found : std::filesystem::file_type::none;
        return entry;
    }
    entry.type = typeOf(status.st_mode);
    entry.time = static_cast<std::int64_t>(status.st_ctim.tv_sec);
    if (!entry.isDirectory() && status.st_size >= 0) {
        entry.size = static_cast<std::uint64_t>(status.st_size);
    }
    return entry;
}

void sortEntries(std::vector<FileMetadata>& entries, SortOrder order) {
    auto less = [order](const FileMetadata& a, const FileMetadata& b) {
        // Tested on `a` and `b` before the swap below, so folders come first in both directions.
        if (a.isDirectory() != b.isDirectory()) {
            return a.isDirectory();
        }
        // Descending order swaps the operands instead of negating the result, which would make
        // equal entries each less than the other and break `std::sort`. For `a` of size 10 and `b`
        // of size 20 it asks 20 < 10, so `a` does not go first.
        const FileMetadata& first = order.ascending ? a : b;
        const FileMetadata& second = order.ascending ? b : a;
        switch (order.column) {
        case 1:
            if (first.time != second.time) {
                return first.time < second.time;
            }
            break;
        case 2:
            if (first.size != second.size) {
                return first.size < second.size;
            }
            break;
        default:
            break;
        }
        // Equal keys fall back to the name, so the order is the same every time.
        return first.lowerName < second.lowerName;
    };
    std::sort(entries.begin(), entries.end(), less);
}

struct DirectoryLister::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    // Atomic because `listEntries` compares it while the worker does not hold the mutex.
    std::atomic<std::uint64_t> currentGeneration{0};
    std::optional<std::filesystem::path> requestedFolder;
    SortOrder requestedOrder;
    std::optional<Listing> finished;
    std::deque<std::filesystem::path> subfolderRequests;
    std::map<std::filesystem::path, std::vector<std::filesystem::path>> subfolderResults;
    // True while a request has been picked up but its result is not stored yet; without it that
    // span would look idle.
    bool working = false;
    bool stopping = false;
    std::thread worker;
};

DirectoryLister::DirectoryLister() : state(std::make_unique<State>()) {
    state->worker = std::thread([this] { run(); });
}

DirectoryLister::~DirectoryLister() {
    {
        std::lock_guard lock(state->mutex);
        state->stopping = true;
        // Makes a folder listing in progress give up at its next check, which shortens the join
        // below.
        ++state->currentGeneration;
    }
    state->wake.notify_all();
    // Joined after the lock is released, as the worker needs the mutex to see `stopping`.
    state->worker.join();
}

std::uint64_t DirectoryLister::listFolder(const std::filesystem::path& directory, SortOrder order) {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(state->mutex);
        generation = ++state->currentGeneration;
        // One slot, not a queue: a request the worker has not begun is replaced.
        state->requestedFolder = directory;
        state->requestedOrder = order;
        state->finished.reset();
    }
    state->wake.notify_all();
    return generation;
}

std::uint64_t DirectoryLister::generation() const { return state->currentGeneration.load(); }

std::optional<DirectoryLister::Listing> DirectoryLister::takeListing() {
    std::lock_guard lock(state->mutex);
    if (!state->finished || state->finished->generation != state->currentGeneration.load()) {
        return std::nullopt;
    }
    std::optional<Listing> result = std::move(state->finished);
    // A moved-from optional still holds a value, so without the reset the same listing could be
    // handed out twice.
    state->finished.reset();
    return result;
}

bool DirectoryLister::listingPending() const {
    std::lock_guard lock(state->mutex);
    return state->requestedFolder.has_value() || (state->working && !state->finished);
}

void DirectoryLister::listSubfolders(const std::filesystem::path& directory) {
    {
        std::lock_guard lock(state->mutex);
        std::deque<std::filesystem::path>& requests = state->subfolderRequests;
        // Skips only a folder still waiting; one being read has left the queue and can be asked
        // for again.
        if (std::find(requests.begin(), requests.end(), directory) != requests.end()) {
            return;
        }
        requests.push_back(directory);
    }
    state->wake.notify_all();
}

std::optional<std::vector<std::filesystem::path>> DirectoryLister::takeSubfolders(const std::filesystem::path& directory) {
    std::lock_guard lock(state->mutex);
    auto found = state->subfolderResults.find(directory);
    // Null means not read yet or already taken, while an empty list is a finished result without
    // subfolders.
    if (found == state->subfolderResults.end()) {
        return std::nullopt;
    }
    std::vector<std::filesystem::path> result = std::move(found->second);
    state->subfolderResults.erase(found);
    return result;
}

void DirectoryLister::forgetSubfolders() {
    std::lock_guard lock(state->mutex);
    state->subfolderRequests.clear();
    state->subfolderResults.clear();
}

void DirectoryLister::waitUntilIdle() const {
    std::unique_lock lock(state->mutex);
    state->idle.wait(lock, [this] {
        return state->stopping || (!state->working && !state->requestedFolder && state->subfolderRequests.empty());
    });
}

// Runs without the mutex. Null means the listing was superseded; an unreadable folder gives an
// empty list.
std::optional<std::vector<FileMetadata>> DirectoryLister::listEntries(
    const std::filesystem::path& directory, std::uint64_t generation) {
    std::vector<FileMetadata> entries;
    std::error_code error;
    std::filesystem::directory_iterator iterator(directory, error);
    // Errors end the listing quietly with what was found; the iterator itself never follows
    // links, so a loop of links can not make it walk forever.
    for (; !error && iterator != std::filesystem::directory_iterator(); iterator.increment(error)) {
        // Also true at size 0, so an outdated request stops before its first entry, then again at
        // 256, 512 and so on.
        if (entries.size() % cancelCheckInterval == 0 && state->currentGeneration.load() != generation) {
            return std::nullopt;
        }
        if (entries.size() >= maxEntries) {
            break;
        }
        entries.push_back(describeEntry(iterator->path()));
    }
    return entries;
}

void DirectoryLister::run() {
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->wake.wait(lock, [this] {
            return state->stopping || state->requestedFolder || !state->subfolderRequests.empty();
        });
        if (state->stopping) {
            return;
        }
        state->working = true;
        if (state->requestedFolder) {
            const std::filesystem::path directory = std::move(*state->requestedFolder);
            const SortOrder order = state->requestedOrder;
            const std::uint64_t generation = state->currentGeneration.load();
            // Cleared before unlocking, so that a new request made during the read is kept for the
            // next round.
            state->requestedFolder.reset();
            lock.unlock();
            std::optional<std::vector<FileMetadata>> entries = listEntries(directory, generation);
            if (entries) {
                sortEntries(*entries, order);
            }
            lock.lock();
            // Checked again because `listFolder` may have been called after the last check in
            // `listEntries`, for example during the sort.
            if (entries && generation == state->currentGeneration.load()) {
                state->finished = Listing{generation, directory, std::move(*entries)};
            }
        } else {
            const std::filesystem::path directory = state->subfolderRequests.front();
            state->subfolderRequests.pop_front();
            lock.unlock();
            std::vector<std::filesystem::path> folders;
            std::error_code error;
            std::filesystem::directory_iterator iterator(directory, error);
            for (; !error && iterator != std::filesystem::directory_iterator() && folders.size() < maxEntries;
                 iterator.increment(error)) {
                std::error_code statusError;
                // Follows links, so a link to a folder is listed. Its separate error code lets a
                // broken entry be skipped without ending the loop.
                if (std::filesystem::is_directory(iterator->path(), statusError)) {
                    folders.push_back(iterator->path());
                }
            }
            std::sort(folders.begin(), folders.end());
            lock.lock();
            state->subfolderResults[directory] = std::move(folders);
        }
        state->working = false;
        // Waiters are woken only when no work is left, not after each request.
        if (!state->requestedFolder && state->subfolderRequests.empty()) {
            state->idle.notify_all();
        }
    }
}

}
