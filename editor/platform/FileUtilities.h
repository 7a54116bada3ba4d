#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumeditor::platform {

// Whole-file reads and writes. Every failure is a std::runtime_error that the caller handles;
// nothing here logs.

// Files larger than this are refused by the reads, so a wrong path (a device, a huge file)
// can not exhaust memory.
inline constexpr std::uint64_t maxReadFileSize = std::uint64_t{1} << 30;

// The file's text exactly as stored (line ends untouched). Throws "Failed to read file" when
// the file can not be opened or a read fails, and a message naming the size and the limit
// when it holds more than `maxSize` bytes.
std::string readTextFile(const std::filesystem::path& path, std::uint64_t maxSize = maxReadFileSize);

// The file's bytes; same failures as readTextFile.
std::vector<std::uint8_t> readBinaryFile(const std::filesystem::path& path, std::uint64_t maxSize = maxReadFileSize);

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
