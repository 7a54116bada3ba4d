/*
 * Reads whole files into memory under a size limit and replaces files through a temporary one.
 * Both readers share one template, which checks the kind and size of the opened file before
 * collecting it in chunks. Both writers pass their bytes to a ReplacingOutputFile, whose commit
 * puts the new content in place.
 */
#include "editor/platform/FileUtilities.h"

#include "editor/platform/ReplacingOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace lumeditor::platform {
namespace {

constexpr const char* writeError = "Failed to write file";

// Closes the descriptor when the scope ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : descriptor(descriptor) {}
    // A copy would close the same descriptor a second time.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        // A failed open is held as -1, so the result can be wrapped before it is checked.
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
    int get() const { return descriptor; }

private:
    int descriptor;
};

[[noreturn]] void refuseSize(const std::filesystem::path& path, std::uint64_t maxSize) {
    throw std::runtime_error("File \"" + path.string() + "\" holds more than the limit of " + std::to_string(maxSize) +
                             " bytes");
}

template <typename Buffer>
Buffer readWholeFile(const std::filesystem::path& path, std::uint64_t maxSize) {
    // Opening a pipe without a writer would wait forever, and a device may never end: only
    // regular files are read, and the open does not wait for anything to find that out.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0) {
        // errno comes from whichever call failed, as fstat is skipped after a failed open; it is
        // copied into the exception before the descriptor's close could change it.
        throw FileReadError(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        throw FileReadError(0);
    }
    if (static_cast<std::uint64_t>(status.st_size) > maxSize) {
        refuseSize(path, maxSize);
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
            throw FileReadError(errno);
        }
        if (count == 0) {
            return content;
        }
        // Checked before appending, so the content never outgrows the limit. With a limit of
        // 100000, chunks of 65536 and 34464 bytes just fit, and one byte more is refused.
        if (content.size() + static_cast<std::uint64_t>(count) > maxSize) {
            refuseSize(path, maxSize);
        }
        content.insert(content.end(), chunk, chunk + count);
    }
}

void writeAtomically(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    try {
        ReplacingOutputFile file(path);
        file.write(data, size);
        // Without this call the target keeps its old content: the destructor removes a temporary
        // that was not committed, also when write throws.
        file.commit();
    } catch (const FileWriteError&) {
        // The detailed message and error number are dropped here; other exceptions pass through
        // unchanged.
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
    // Null with a size of zero is accepted and leaves an empty file, since the write returns
    // before touching the pointer.
    if (data == nullptr && size > 0) {
        throw std::invalid_argument("writeBinaryFile: no data for " + std::to_string(size) + " bytes");
    }
    writeAtomically(path, data, size);
}

}
