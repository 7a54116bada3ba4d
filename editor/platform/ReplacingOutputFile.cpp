#include "editor/platform/ReplacingOutputFile.h"

#include <fcntl.h>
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

namespace lumeditor::platform {

namespace {

std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.generic_string() + "\"";
}

constexpr int maxNameAttempts = 100;
constexpr const char nameCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The permissions of the file a save replaces, which the new file keeps; none for a new target.
std::optional<mode_t> replacedMode(const std::filesystem::path& target) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        return existing.st_mode & 07777;
    }
    return std::nullopt;
}

// Like mkostemp, but created with 0666 so that the kernel applies the umask (and a default ACL)
// as it does for any file the user saves; mkostemp would make it private (0600). The name is
// the pattern with six random characters in place of its last six.
int createUnique(std::string& name) {
    static std::mt19937_64 random(std::random_device{}() ^ static_cast<std::uint64_t>(::getpid()));
    static std::mutex randomMutex;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(nameCharacters) - 2);
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt) {
        {
            std::lock_guard<std::mutex> lock(randomMutex);
            for (std::size_t index = name.size() - 6; index < name.size(); ++index) {
                name[index] = nameCharacters[pick(random)];
            }
        }
        int descriptor = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST) {
            return descriptor;
        }
    }
    errno = EEXIST;
    return -1;
}

// The file a save replaces: through a symbolic link to the file it names, so the link stays.
std::filesystem::path resolveLink(std::filesystem::path path) {
    std::error_code error;
    if (std::filesystem::is_symlink(path, error)) {
        auto resolved = std::filesystem::weakly_canonical(path, error);
        if (!error) {
            return resolved;
        }
    }
    return path;
}

// Temporary files of earlier saves of this target that never ended (the editor was killed
// while writing) stay hidden beside it. Only names of exactly the pattern above are taken, and
// only regular files: nothing the user made looks like that by chance.
void removeLeftoverTemporaries(const std::filesystem::path& target) {
    const std::string prefix = "." + target.filename().string() + ".";
    std::error_code error;
    std::filesystem::directory_iterator entries(target.parent_path().empty() ? "." : target.parent_path(), error);
    if (error) {
        return;
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.find_first_not_of(nameCharacters, prefix.size()) != std::string::npos) {
            continue;
        }
        std::error_code ignored;
        if (entry.is_regular_file(ignored) && !entry.is_symlink(ignored)) {
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

[[noreturn]] void failOpen(const std::filesystem::path& target, int error) {
    throw FileWriteError("Failed to open file: " + quoted(target) + " (" + std::strerror(error) + ")", error);
}

}

ReplacingOutputFile::ReplacingOutputFile(std::filesystem::path target) : targetPath(resolveLink(std::move(target))) {
    std::filesystem::path folder = targetPath.parent_path();
    std::string name = (folder / ("." + targetPath.filename().string() + ".XXXXXX")).string();
    int descriptor = createUnique(name);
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

void ReplacingOutputFile::discard() noexcept {
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
        ::unlink(writingPath.c_str());
    }
}

void ReplacingOutputFile::fail(const std::string& action, int error) const {
    throw FileWriteError("Failed to " + action + " file " + quoted(targetPath) + ": " + std::strerror(error), error);
}

void ReplacingOutputFile::write(const void* data, std::size_t size) {
    if (file == nullptr) {
        throw FileWriteError("Failed to write file " + quoted(targetPath) + ": it is already closed", EBADF);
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
        throw FileWriteError("Failed to seek in file " + quoted(targetPath) + ": it is already closed", EBADF);
    }
    if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
        ::fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0) {
        fail("seek in", errno != 0 ? errno : EINVAL);
    }
}

void ReplacingOutputFile::commit() {
    if (file == nullptr) {
        throw FileWriteError("Failed to write file " + quoted(targetPath) + ": it is already closed", EBADF);
    }
    // Data still buffered, a full disk seen only at flush time, or a failing close all mean
    // the file is incomplete: report it and keep the old target.
    if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) {
        int error = errno;
        discard();
        fail("write", error);
    }
    std::FILE* closing = file;
    file = nullptr;
    if (std::fclose(closing) != 0) {
        int error = errno;
        ::unlink(writingPath.c_str());
        fail("write", error);
    }
    if (::rename(writingPath.c_str(), targetPath.c_str()) != 0) {
        int error = errno;
        ::unlink(writingPath.c_str());
        fail("replace", error);
    }
    removeLeftoverTemporaries(targetPath);
}

}
