#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace lumeditor::effectexport {

// The animated-image formats; the value of each is its index in the tables below.
enum class AnimatedImageFileFormat : std::int32_t {
    GIF = 0,
    APNG = 1,
};

inline constexpr std::size_t animatedImageFileFormatCount = 2;

// Extensions with their leading dot, lower case, in enumeration order.
inline constexpr std::array<std::string_view, animatedImageFileFormatCount> animatedImageFileFormatExtensions = {
    ".gif", ".apng"};

// Names shown to the user, in enumeration order.
inline constexpr std::array<std::string_view, animatedImageFileFormatCount> animatedImageFileFormatNames = {
    "GIF", "APNG"};

std::optional<AnimatedImageFileFormat> resolveAnimatedImageFormat(const std::filesystem::path& path);

// GIF shows a pixel or hides it but keeps no partial opacity; APNG keeps both.
bool supportsTransparency(AnimatedImageFileFormat format);
bool supportsAlphaChannel(AnimatedImageFileFormat format);

}
