#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace lumeditor::effectexport {

// The index of the entry of `extensions` (lower case, with their dot) equal to the extension of
// the path's last component compared without regard to ASCII case; nothing for a path without
// extension or with an extension not in the table. Every export format family resolves its
// output path this way, so that "Explosion.PNG" and "clip.Apng" name what the user means.
std::optional<std::size_t> findFileExtension(const std::filesystem::path& path,
                                             std::span<const std::string_view> extensions);

}
