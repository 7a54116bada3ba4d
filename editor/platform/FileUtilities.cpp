#include "editor/platform/FileUtilities.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace lumeditor::platform {
namespace {

constexpr const char* readError = "Failed to read file";
constexpr const char* writeError = "Failed to write file";

// Closes the descriptor when the scope ends early; `release` hands it back for a checked close.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : descriptor(descriptor) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
    int get() const { return descriptor; }
    int release() {
        int released = descriptor;
        descriptor = -1;
        return released;
    }

private:
    int descriptor;
};

template <typename Buffer>
Buffer readWholeFile(const std::filesystem::path& path, std::uint64_t maxSize) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || S_ISDIR(status.st_mode)) {
        throw std::runtime_error(readError);
    }
    // Read to the end rather than trusting the size taken beforehand: the file may change
    // while it is read, and some files report no size at all.
    Buffer content;
    char chunk[65536];
    for (;;) {
        ssize_t count = ::read(file.get(), chunk, sizeof(chunk));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            throw std::runtime_error(readError);
        }
        if (count == 0) {
            return content;
        }
        if (content.size() + static_cast<std::uint64_t>(count) > maxSize) {
            throw std::runtime_error("File \"" + path.string() + "\" holds more than the limit of " +
                                     std::to_string(maxSize) + " bytes");
        }
        content.insert(content.end(), chunk, chunk + count);
    }
}

bool writeAll(int descriptor, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The file a write replaces: through a symbolic link to its target, so that the link stays.
std::filesystem::path resolveTarget(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::is_symlink(path, error)) {
        auto resolved = std::filesystem::weakly_canonical(path, error);
        if (!error) {
            return resolved;
        }
    }
    return path;
}

std::filesystem::path temporaryPathBeside(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    std::string name = ".";
    name += target.filename().string();
    name += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    return target.parent_path() / name;
}

void writeAtomically(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    const auto target = resolveTarget(path);
    const auto temporary = temporaryPathBeside(target);
    // Created like any new file (0666 less the umask); a replaced file keeps its permissions.
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        throw std::runtime_error(writeError);
    }
    struct stat existing {};
    bool written = writeAll(file.get(), data, size);
    if (written && ::stat(target.c_str(), &existing) == 0) {
        written = ::fchmod(file.get(), existing.st_mode & 07777) == 0;
    }
    written = written && ::fsync(file.get()) == 0;
    written = ::close(file.release()) == 0 && written;
    if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw std::runtime_error(writeError);
    }
}

}

std::string readTextFile(const std::filesystem::path& path, std::uint64_t maxSize) {
    return readWholeFile<std::string>(path, maxSize);
}

std::vector<std::uint8_t> readBinaryFile(const std::filesystem::path& path, std::uint64_t maxSize) {
    return readWholeFile<std::vector<std::uint8_t>>(path, maxSize);
}

std::filesystem::file_time_type lastWriteTime(const std::filesystem::path& path) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error) {
        throw std::runtime_error("Failed to read file time of \"" + path.string() + "\": " + error.message());
    }
    return time;
}

void writeTextFile(const std::filesystem::path& path, std::string_view text) {
    writeAtomically(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void writeBinaryFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    if (data == nullptr && size > 0) {
        throw std::invalid_argument("writeBinaryFile: no data for " + std::to_string(size) + " bytes");
    }
    writeAtomically(path, data, size);
}

}
