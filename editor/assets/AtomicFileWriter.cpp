/*
 * Works on a raw POSIX descriptor: the constructor creates the temporary file, any number of
 * writes append to it, and one commit finishes it. A failed write is remembered, so checking the
 * commit alone is enough.
 */
#include "editor/assets/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace lumeditor::assets {

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path& target) : targetPath(target) {
    std::string pattern = target.string() + ".XXXXXX";
    // mkstemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        return;
    }
    temporaryPath = name.data();
    // mkstemp creates the file private to the owner; a saved file is readable like any other.
    fchmod(descriptor, 0644);
}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

bool AtomicFileWriter::write(const void* data, std::size_t size) {
    if (descriptor < 0 || failed) {
        return false;
    }
    const auto* bytes = static_cast<const char*>(data);
    // The system may accept fewer bytes than offered: if it takes 4 of 10, the loop continues at
    // offset 4 with 6 left.
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            failed = true;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool AtomicFileWriter::commit() {
    if (descriptor < 0 || failed) {
        discard();
        return false;
    }
    const bool flushed = fsync(descriptor) == 0;
    const bool closed = close(descriptor) == 0;
    // Reset even if closing failed, so that discard does not close the number again.
    descriptor = -1;
    if (!flushed || !closed || std::rename(temporaryPath.c_str(), targetPath.c_str()) != 0) {
        discard();
        return false;
    }
    // Emptied so that the destructor does not delete a file under the old temporary name.
    temporaryPath.clear();
    return true;
}

void AtomicFileWriter::discard() {
    if (descriptor >= 0) {
        close(descriptor);
        descriptor = -1;
    }
    if (!temporaryPath.empty()) {
        std::remove(temporaryPath.c_str());
        temporaryPath.clear();
    }
}

}
