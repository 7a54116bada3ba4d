#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace lumeditor::effectexport {

// A binary output file that is written under a fresh name beside its target and takes the
// target's place only when `commit` succeeds. A video that fails or is cancelled half-way is
// thrown away and leaves whatever file was at the target untouched. Every write, seek and the
// final flush are checked; a failure throws a runtime error naming the target and the cause.
class ReplacingOutputFile final {
public:
    // Creates the temporary file. Failure throws "Failed to open file: " and the quoted target.
    explicit ReplacingOutputFile(std::filesystem::path target);
    ~ReplacingOutputFile();

    ReplacingOutputFile(const ReplacingOutputFile&) = delete;
    ReplacingOutputFile& operator=(const ReplacingOutputFile&) = delete;

    void write(const void* data, std::size_t size);
    void writeText(const char* text);

    // Current write position, counted from the start of the file.
    std::uint64_t position() const;
    // Moves the write position to an absolute position at or before the end of the file.
    void seek(std::uint64_t position);

    // Flushes the data to disk, closes the file and renames it over the target.
    void commit();

    const std::filesystem::path& target() const { return targetPath; }
    const std::filesystem::path& temporaryPath() const { return writingPath; }

private:
    [[noreturn]] void fail(const std::string& action, int error) const;
    void discard() noexcept;

    std::filesystem::path targetPath;
    std::filesystem::path writingPath;
    std::FILE* file = nullptr;
};

}
