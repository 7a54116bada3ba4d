#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "editor/assets/Palette.h"

namespace lumeditor::assets {

// Extensions, lower case with the dot, of palette files. Any of them may hold any of the
// three formats: the first line decides.
extern const std::set<std::string> paletteFileTypes;

// Largest palette file that is read.
constexpr std::uint64_t maxPaletteFileBytes = std::uint64_t(4) << 20;

// Reads a GIMP, JASC or paint.net palette. A number that cannot be read (also one too large
// for its type) counts as 0. Colours past Palette::maxColors are cut, with a warning for the
// caller to log (the list is not optional, so no caller can drop it). Every failure, a file that exists but cannot be read included, raises
// std::runtime_error: some callers catch runtime errors only.
Palette loadPalette(const std::filesystem::path& path, std::vector<std::string>& warnings);

}
