#include "editor/platform/ReplacingOutputFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string_view>

#include "editor/platform/SaveTarget.h"

namespace lumeditor::platform {

namespace {

std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.generic_string() + "\"";
}

constexpr int maxNameAttempts = 100;
constexpr const char nameCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t randomLength = 6;
// Ends the name of every temporary file the editor writes, and only those: a hidden file the
// user keeps beside the target (".fire.emfx.backup") never carries it.
constexpr const char temporaryMarker[] = ".lumeditor-save";
constexpr const char readOnlyCause[] = "the file is read-only";
// The longest file name the file systems the editor runs on accept.
constexpr std::size_t maxFileNameLength = 255;

// "." and the target's file name (cut where a long one would make the whole name too long),
// then ".". Every temporary of one target starts with it.
std::string temporaryPrefix(const std::filesystem::path& target) {
    const std::size_t room = maxFileNameLength - 2 - randomLength - (sizeof(temporaryMarker) - 1);
    // Appended piece by piece: GCC 12 at -O3 takes a literal prepended to a temporary string for
    // an overlapping copy and warns (-Wrestrict) where there is none.
    std::string prefix(1, '.');
    prefix.append(target.filename().string(), 0, room);
    prefix += '.';
    return prefix;
}

bool isTemporaryName(const std::string& name, const std::string& prefix) {
    const std::string_view marker = temporaryMarker;
    return name.size() == prefix.size() + randomLength + marker.size() && name.starts_with(prefix) &&
           name.ends_with(marker) &&
           std::string_view(name).substr(prefix.size(), randomLength).find_first_not_of(nameCharacters) ==
               std::string_view::npos;
}

// The permissions of the file a save replaces, which the new file keeps; none for a new target.
std::optional<mode_t> replacedMode(const std::filesystem::path& target) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        return existing.st_mode & 07777;
    }
    return std::nullopt;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the descriptor still is the file the path names.
bool namesOpenFile(int descriptor, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(descriptor, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && sameFile(opened, named);
}

// The lock tells every other save of the target that this temporary is being written and must
// stay. Another save's cleanup may have locked the fresh file first, to remove it; then the
// name is given up. A file system without locks holds none, and the cleanup, which can not
// lock either, then leaves every temporary alone.
bool lockFreshFile(int descriptor, const std::string& path) {
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        return errno != EWOULDBLOCK && errno != EINTR;
    }
    return namesOpenFile(descriptor, path);
}

// Like mkostemp, but created with 0666 so that the kernel applies the umask (and a default ACL)
// as it does for any file the user saves; mkostemp would make it private (0600). The name is
// the prefix, random characters and the marker; the file is locked for as long as it is open.
int createUnique(const std::string& folderAndPrefix, std::string& name) {
    static std::mt19937_64 random(std::random_device{}() ^ static_cast<std::uint64_t>(::getpid()));
    static std::mutex randomMutex;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(nameCharacters) - 2);
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt) {
        name = folderAndPrefix;
        {
            std::lock_guard<std::mutex> lock(randomMutex);
            for (std::size_t index = 0; index < randomLength; ++index) {
                name += nameCharacters[pick(random)];
            }
        }
        name += temporaryMarker;
        int descriptor = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) {
            return -1;
        }
        if (descriptor >= 0) {
            if (lockFreshFile(descriptor, name)) {
                return descriptor;
            }
            ::close(descriptor);
        }
    }
    errno = EEXIST;
    return -1;
}

// A temporary that its save still writes is locked by it; one that nobody holds was left by a
// save that never ended (the editor was killed while writing). It is removed under the lock,
// and only while its name still leads to the file that was locked.
void removeIfAbandoned(const std::filesystem::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    struct stat opened {};
    if (::fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
        namesOpenFile(descriptor, path.string())) {
        ::unlink(path.c_str());
    }
    ::close(descriptor);
}

// Only names that the editor alone makes are looked at, and only regular files among them.
void removeLeftoverTemporaries(const std::filesystem::path& target) {
    const std::string prefix = temporaryPrefix(target);
    std::error_code error;
    std::filesystem::directory_iterator entries(target.parent_path().empty() ? "." : target.parent_path(), error);
    if (error) {
        return;
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        if (isTemporaryName(entry.path().filename().string(), prefix)) {
            removeIfAbandoned(entry.path());
        }
    }
}

[[noreturn]] void failOpen(const std::filesystem::path& target, int error) {
    throw FileWriteError("Failed to open file: " + quoted(target) + " (" + std::strerror(error) + ")", error,
                         std::strerror(error));
}

[[noreturn]] void failClosed(const char* action, const std::filesystem::path& target) {
    constexpr const char cause[] = "it is already closed";
    throw FileWriteError(std::string("Failed to ") + action + " file " + quoted(target) + ": " + cause, EBADF, cause);
}

// A file without any write bit is one the user keeps from being changed. The rename that puts a
// save in place needs only the folder's permission and would pass over it, so it is refused
// first, by its bits: open() and access() let root write any file, write bit or not.
void refuseReadOnly(const std::filesystem::path& target) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        throw FileWriteError("Failed to replace file " + quoted(target) + ": " + readOnlyCause, EACCES, readOnlyCause);
    }
}

// The file a save replaces: through symbolic links to the file they name, so the links stay.
std::filesystem::path resolveLinks(const std::filesystem::path& target) {
    std::error_code error;
    std::filesystem::path resolved = resolveSaveTarget(target, error);
    if (error) {
        failOpen(target, error.value());
    }
    return resolved;
}

}

ReplacingOutputFile::ReplacingOutputFile(std::filesystem::path target) : targetPath(resolveLinks(target)) {
    refuseReadOnly(targetPath);
    std::string name;
    int descriptor = createUnique((targetPath.parent_path() / temporaryPrefix(targetPath)).string(), name);
    if (descriptor < 0) {
        failOpen(targetPath, errno);
    }
    writingPath = name;
    if (const std::optional<mode_t> mode = replacedMode(targetPath)) {
        ::fchmod(descriptor, *mode);
    }
    file = ::fdopen(descriptor, "w+b");
    if (file == nullptr) {
        int error = errno;
        ::close(descriptor);
        ::unlink(writingPath.c_str());
        failOpen(targetPath, error);
    }
}

ReplacingOutputFile::~ReplacingOutputFile() {
    discard();
}

// Removed while still open, so under its lock: another save's cleanup can not meanwhile take it.
void ReplacingOutputFile::discard() noexcept {
    if (file != nullptr) {
        ::unlink(writingPath.c_str());
        std::fclose(file);
        file = nullptr;
    }
}

void ReplacingOutputFile::fail(const std::string& action, int error) const {
    throw FileWriteError("Failed to " + action + " file " + quoted(targetPath) + ": " + std::strerror(error), error,
                         std::strerror(error));
}

void ReplacingOutputFile::write(const void* data, std::size_t size) {
    if (file == nullptr) {
        failClosed("write", targetPath);
    }
    if (size == 0) {
        return;
    }
    if (std::fwrite(data, 1, size, file) != size) {
        fail("write", errno != 0 ? errno : EIO);
    }
}

void ReplacingOutputFile::writeText(const char* text) {
    write(text, std::strlen(text));
}

std::uint64_t ReplacingOutputFile::position() const {
    if (file == nullptr) {
        return 0;
    }
    off_t offset = ::ftello(file);
    if (offset < 0) {
        fail("seek in", errno);
    }
    return static_cast<std::uint64_t>(offset);
}

void ReplacingOutputFile::seek(std::uint64_t position) {
    if (file == nullptr) {
        failClosed("seek in", targetPath);
    }
    if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
        ::fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0) {
        fail("seek in", errno != 0 ? errno : EINVAL);
    }
}

void ReplacingOutputFile::commit() {
    if (file == nullptr) {
        failClosed("write", targetPath);
    }
    // Data still buffered, a full disk seen only at flush time, or a failing close all mean
    // the file is incomplete: report it and keep the old target.
    if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) {
        int error = errno;
        discard();
        fail("write", error);
    }
    // The lock belongs to the open file, and a duplicate descriptor keeps it after the close
    // until the rename is done: meanwhile no other save's cleanup removes the finished file.
    const int lock = ::fcntl(::fileno(file), F_DUPFD_CLOEXEC, 0);
    if (lock < 0) {
        int error = errno;
        discard();
        fail("write", error);
    }
    std::FILE* closing = file;
    file = nullptr;
    const bool closed = std::fclose(closing) == 0;
    const int closeError = errno;
    if (!closed || ::rename(writingPath.c_str(), targetPath.c_str()) != 0) {
        int error = closed ? errno : closeError;
        ::unlink(writingPath.c_str());
        ::close(lock);
        fail(closed ? "replace" : "write", error);
    }
    ::close(lock);
    removeLeftoverTemporaries(targetPath);
}

}
