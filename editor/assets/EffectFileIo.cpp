#include "editor/assets/EffectFileIo.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumeditor::assets {

namespace {

[[noreturn]] void failRead(const std::filesystem::path& path, const std::string& cause) {
    throw std::runtime_error("Failed to read file \"" + path.string() + "\": " + cause);
}

[[noreturn]] void failWrite(const std::filesystem::path& path, const std::string& cause) {
    throw std::runtime_error("Failed to write file \"" + path.string() + "\": " + cause);
}

// Owns the temporary file until it has been renamed over the target; removes it otherwise.
class TemporaryFile {
public:
    // A hidden name of fixed length in the target's folder, so that the rename stays within
    // one file system and a long target name cannot make it too long.
    explicit TemporaryFile(const std::filesystem::path& target) {
        std::filesystem::path folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
        name = (folder / ".emberlume-save-XXXXXX").string();
        descriptor = ::mkstemp(name.data());
        if (descriptor < 0) {
            failWrite(target, std::strerror(errno));
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        closeDescriptor();
        if (!renamed) {
            ::unlink(name.c_str());
        }
    }

    void write(const std::string& text, const std::filesystem::path& target) {
        const char* data = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            ssize_t written = ::write(descriptor, data, left);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                failWrite(target, std::strerror(errno));
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    }

    void keepPermissionsOf(const std::filesystem::path& target) {
        struct stat status {};
        mode_t mode = ::stat(target.c_str(), &status) == 0 ? (status.st_mode & 07777) : mode_t(0644);
        ::fchmod(descriptor, mode);
    }

    void commit(const std::filesystem::path& target) {
        if (::fsync(descriptor) != 0) {
            failWrite(target, std::strerror(errno));
        }
        int closed = closeDescriptor();
        if (closed != 0) {
            failWrite(target, std::strerror(errno));
        }
        if (::rename(name.c_str(), target.c_str()) != 0) {
            failWrite(target, std::strerror(errno));
        }
        renamed = true;
    }

private:
    int closeDescriptor() {
        if (descriptor < 0) {
            return 0;
        }
        int result = ::close(descriptor);
        descriptor = -1;
        return result;
    }

    std::string name;
    int descriptor = -1;
    bool renamed = false;
};

}

std::string readEffectFileText(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        failRead(path, "not a regular file");
    }
    auto size = std::filesystem::file_size(path, error);
    if (error) {
        failRead(path, error.message());
    }
    if (size > maxEffectFileSize) {
        failRead(path, "size " + std::to_string(size) + " exceeds the limit " + std::to_string(maxEffectFileSize));
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        failRead(path, "cannot open");
    }
    std::ostringstream text;
    text << stream.rdbuf();
    if (stream.bad()) {
        failRead(path, "read error");
    }
    return text.str();
}

void writeFileAtomically(const std::filesystem::path& path, const std::string& text) {
    TemporaryFile temporary(path);
    temporary.write(text, path);
    temporary.keepPermissionsOf(path);
    temporary.commit(path);
}

}
