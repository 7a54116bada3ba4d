#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace lumeditor::effectexport {

// The still-image formats of image sequences and sprite sheets; the value of each is its
// index in the tables below.
enum class ImageFileFormat : std::int32_t {
    PNG = 0,
    TGA = 1,
    BMP = 2,
    JPEG = 3,
};

inline constexpr std::size_t imageFileFormatCount = 4;

// Extensions with their leading dot, lower case, in enumeration order.
inline constexpr std::array<std::string_view, imageFileFormatCount> imageFileFormatExtensions = {
    ".png", ".tga", ".bmp", ".jpg"};

// Names shown to the user, in enumeration order.
inline constexpr std::array<std::string_view, imageFileFormatCount> imageFileFormatNames = {
    "PNG", "TGA", "BMP", "JPEG"};

// The format named by the extension of the path's last component, without regard to ASCII
// case; a JPEG file must end in ".jpg".
std::optional<ImageFileFormat> resolveImageFormat(const std::filesystem::path& path);

bool supportsTransparency(ImageFileFormat format);
bool supportsAlphaChannel(ImageFileFormat format);

// Whether a sprite sheet or image sequence written to the path keeps the frames' alpha: every
// format but JPEG, BMP included, whose files are written with 32 bits a pixel. A path without
// extension is written as PNG; one of no format keeps what it has, as its export fails before
// the first frame.
bool stillImageKeepsAlpha(const std::filesystem::path& outputPath);

}
