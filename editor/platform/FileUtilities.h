#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumeditor::platform {

// Whole-file reads and writes. Every failure is a std::runtime_error that the caller handles;
// nothing here logs.

// The largest limit a caller of the reads should give: no file the editor reads comes near it.
inline constexpr std::uint64_t maxReadFileSize = std::uint64_t{1} << 30;

// A read refused by the system or for the kind of file. what() is "Failed to read file"; the
// system's error number tells why, 0 meaning the path names no regular file.
class FileReadError : public std::runtime_error {
public:
    explicit FileReadError(int errorNumber) : std::runtime_error("Failed to read file"), number(errorNumber) {}
    int errorNumber() const { return number; }

private:
    int number;
};

// The file's text exactly as stored (line ends untouched). Only regular files are read: a
// pipe, a device or a folder throws "Failed to read file" (a FileReadError) at once, as does a
// file that can not be opened or a failed read. A file of more than `maxSize` bytes, which each caller
// chooses for what it reads, throws a message naming the path and the limit.
std::string readTextFile(const std::filesystem::path& path, std::uint64_t maxSize);

// The file's bytes; same failures as readTextFile.
std::vector<std::uint8_t> readBinaryFile(const std::filesystem::path& path, std::uint64_t maxSize);

// When the file's content last changed. Throws "Failed to read file time" with the path and the
// system's reason when the entry can not be examined.
std::filesystem::file_time_type lastWriteTime(const std::filesystem::path& path);

// Replace the file's content. The data goes to a temporary file in the same folder, which is
// flushed to disk and renamed over the target, so a crash or a full disk leaves either the
// old file or the new one, never a partial one. Throws "Failed to write file" when the
// temporary file can not be created, written, flushed or renamed; the target is then
// unchanged and the temporary file removed.
void writeTextFile(const std::filesystem::path& path, std::string_view text);
void writeBinaryFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size);

}
