#include "editor/effectexport/ExportOutputFile.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <streambuf>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumeditor::effectexport {

namespace {

std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.generic_string() + "\"";
}

[[noreturn]] void failWrite(const std::filesystem::path& path, const std::string& cause) {
    throw std::runtime_error("Failed to write file " + quoted(path) + ": " + cause);
}

}

// A buffered stream over a file descriptor, so the file can be synced before it is renamed
// (the standard file streams do not expose their descriptor). The first failed write is kept
// and reported at commit; the stream goes bad at once.
class ExportOutputFile::DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fileDescriptor) : descriptor(fileDescriptor), bytes(64 * 1024) {
        setp(bytes.data(), bytes.data() + bytes.size());
    }
    ~DescriptorBuffer() override { close(); }

    int error() const { return firstError; }

    int close() {
        if (descriptor < 0) {
            return 0;
        }
        int result = ::close(descriptor);
        descriptor = -1;
        return result;
    }

    int syncToDisk() {
        if (sync() != 0) {
            return -1;
        }
        return ::fsync(descriptor);
    }

protected:
    int_type overflow(int_type c) override {
        if (!drain()) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override { return drain() ? 0 : -1; }

private:
    bool drain() {
        const char* data = pbase();
        std::size_t left = static_cast<std::size_t>(pptr() - pbase());
        while (left > 0 && firstError == 0) {
            ssize_t written = ::write(descriptor, data, left);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                firstError = written < 0 ? errno : EIO;
                break;
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        setp(bytes.data(), bytes.data() + bytes.size());
        return firstError == 0;
    }

    int descriptor;
    std::vector<char> bytes;
    int firstError = 0;
};

ExportOutputFile::ExportOutputFile(std::filesystem::path target) : targetPath(std::move(target)) {
    // A hidden name of fixed length in the target's folder keeps the rename on one file system.
    std::filesystem::path folder = targetPath.parent_path().empty() ? std::filesystem::path(".") : targetPath.parent_path();
    temporaryName = (folder / ".emberlume-export-XXXXXX").string();
    int descriptor = ::mkstemp(temporaryName.data());
    if (descriptor < 0) {
        throw std::runtime_error("Failed to open file: " + quoted(targetPath));
    }
    // mkstemp makes the file 0600: keep the mode of the file it replaces, or the usual one.
    struct stat status {};
    ::fchmod(descriptor, ::stat(targetPath.c_str(), &status) == 0 ? (status.st_mode & 07777) : mode_t(0644));
    buffer = std::make_unique<DescriptorBuffer>(descriptor);
    output = std::make_unique<std::ostream>(buffer.get());
}

ExportOutputFile::~ExportOutputFile() {
    output.reset();
    buffer.reset();
    if (!committed) {
        ::unlink(temporaryName.c_str());
    }
}

std::ostream& ExportOutputFile::stream() {
    return *output;
}

void ExportOutputFile::commit() {
    if (committed) {
        return;
    }
    bool synced = buffer->syncToDisk() == 0;
    int cause = buffer->error() != 0 ? buffer->error() : errno;
    if (!synced || !*output) {
        failWrite(targetPath, std::strerror(cause != 0 ? cause : EIO));
    }
    if (buffer->close() != 0) {
        failWrite(targetPath, std::strerror(errno));
    }
    if (::rename(temporaryName.c_str(), targetPath.c_str()) != 0) {
        failWrite(targetPath, std::strerror(errno));
    }
    committed = true;
}

}
