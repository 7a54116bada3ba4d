#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/effect/ImageResource.h"

namespace lumeditor::assets {

// The formats writeImage accepts, with their display names at the same index.
extern const std::array<std::string, 4> supportedImageExportFormats;
extern const std::array<std::string, 4> supportedImageExportFormatNames;

// Writes width x height pixels of `channels` interleaved bytes (1 to 4) as PNG, TGA, BMP or
// JPEG (quality 100), chosen by the path's extension in any letter case. The first row of
// the buffer becomes the bottom row of the stored picture. Everything is checked before the
// file is touched, and the file is replaced only by a complete image (temporary file beside
// it, then a rename). Failures raise std::runtime_error.
void writeImage(const std::filesystem::path& path, const std::uint8_t* pixels, std::uint32_t width,
                std::uint32_t height, std::uint32_t channels);
void writeImage(const std::filesystem::path& path, const emberlume::ImageResource& image);

}
