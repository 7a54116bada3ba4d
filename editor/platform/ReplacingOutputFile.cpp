#include "editor/platform/ReplacingOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace lumeditor::platform {

namespace {

std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.generic_string() + "\"";
}

// The finished file should look like any other file the user saves; mkstemp makes it
// private (0600). Keep the permissions of the file it replaces, else the usual 0644.
mode_t finalMode(const std::filesystem::path& target) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        return existing.st_mode & 07777;
    }
    return 0644;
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

[[noreturn]] void failOpen(const std::filesystem::path& target, int error) {
    throw FileWriteError("Failed to open file: " + quoted(target) + " (" + std::strerror(error) + ")", error);
}

}

ReplacingOutputFile::ReplacingOutputFile(std::filesystem::path target) : targetPath(resolveLink(std::move(target))) {
    std::filesystem::path folder = targetPath.parent_path();
    std::string pattern = (folder / ("." + targetPath.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) {
        failOpen(targetPath, errno);
    }
    writingPath = name.data();
    ::fchmod(descriptor, finalMode(targetPath));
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
}

}
