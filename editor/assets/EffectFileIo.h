#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace lumeditor::assets {

// Effect files hold their image and mesh payloads inline, so they may be large, but never
// this large; a bigger file is refused before its text is held in memory.
inline constexpr std::uintmax_t maxEffectFileSize = std::uintmax_t(1) << 30;

// The whole text of a regular file of at most maxEffectFileSize bytes, unchanged. Anything
// else raises std::runtime_error "Failed to read file" followed by the quoted path and the
// cause: the system's reason ("No such file or directory"), "not a regular file" or the limit.
std::string readEffectFileText(const std::filesystem::path& path);

// Writes the text to a new hidden temporary file beside the target, flushes it to disk and only
// then renames it over the target, so a save that fails or is interrupted leaves the
// previous file whole. A text longer than maxEffectFileSize, which readEffectFileText would
// refuse, is refused before anything is written. A target that exists keeps its permissions.
// Any failure removes the temporary file and raises std::runtime_error "Failed to write file"
// followed by the quoted path and the cause.
void writeFileAtomically(const std::filesystem::path& path, const std::string& text);

}
