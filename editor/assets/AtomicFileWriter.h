#pragma once

#include <cstddef>
#include <filesystem>

namespace lumeditor::assets {

// Writes a file so that readers see either the old content or the complete new one: the
// bytes go to a temporary file beside the target, which replaces the target by a rename
// only once everything was written and flushed. A writer destroyed without a successful
// commit removes its temporary file and leaves the target untouched.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::filesystem::path& target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // False when the temporary file could not be created (missing folder, no permission).
    bool isOpen() const { return descriptor >= 0; }
    // False on any write error; the commit then fails too.
    bool write(const void* data, std::size_t size);
    // Flushes, closes and renames over the target; false on any failure.
    bool commit();

private:
    void discard();

    std::filesystem::path targetPath;
    std::filesystem::path temporaryPath;
    int descriptor = -1;
    bool failed = false;
};

}
