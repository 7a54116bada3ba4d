#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace lumeditor::effectexport {

// The video formats an export can name; the value of each is its index in the tables below.
enum class VideoFileFormat : std::int32_t {
    MP4 = 0,
    WMV = 1,
    OGV = 2,
    WEBM = 3,
    AVI = 4,
};

inline constexpr std::size_t videoFileFormatCount = 5;

// Extensions with their leading dot, lower case, in enumeration order.
inline constexpr std::array<std::string_view, videoFileFormatCount> videoFileFormatExtensions = {
    ".mp4", ".wmv", ".ogv", ".webm", ".avi"};

// Names shown to the user, in enumeration order.
inline constexpr std::array<std::string_view, videoFileFormatCount> videoFileFormatNames = {
    "MP4 (H.264)", "WMV (WMV3)", "OGV (Theora)", "WEBM (VP8)", "AVI (Motion JPEG)"};

// The format named by the extension of the path's last component, compared without regard to
// ASCII case; nothing for a path without extension or with an extension of no video format.
std::optional<VideoFileFormat> resolveVideoFormat(const std::filesystem::path& path);

// Whether the format can mark pixels transparent at all, and whether it keeps partial opacity.
bool supportsTransparency(VideoFileFormat format);
bool supportsAlphaChannel(VideoFileFormat format);

}
