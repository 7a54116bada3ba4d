#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumeditor::assets {

// The extension of the path's file name with its dot, lower-cased byte by byte; empty when
// the name has none (a name that only starts with a dot has none).
std::string lowerCaseExtension(const std::filesystem::path& path);

// The path as the caller gave it, enclosed in double quotes, for the end of a message.
std::string quotedPath(const std::filesystem::path& path);

// All bytes of a file, read as platform::readBinaryFile and platform::readTextFile read them:
// only regular files, none larger than `maxBytes`, so a huge or endless file (a device, a
// pipe) can neither block nor exhaust memory. Failures raise std::runtime_error: "Failed to
// read file" when it is no regular file or cannot be opened or read, a message naming the
// path and the limit when it is too large.
std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path, std::uint64_t maxBytes);
std::string readFileText(const std::filesystem::path& path, std::uint64_t maxBytes);

}
