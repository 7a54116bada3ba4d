/*
 * Maps between paths, video formats and what a format can show: a lookup in the extension table,
 * then plain comparisons.
 */
#include "editor/effectexport/VideoFileFormat.h"

#include "editor/effectexport/FileExtensionTable.h"

namespace lumeditor::effectexport {

std::optional<VideoFileFormat> resolveVideoFormat(const std::filesystem::path& path) {
    std::optional<std::size_t> index = findFileExtension(path, videoFileFormatExtensions);
    if (!index) {
        return std::nullopt;
    }
    // The cast holds because the extension table follows the enumeration order: ".webm" is at
    // index 3, the value of WEBM.
    return static_cast<VideoFileFormat>(*index);
}

bool supportsTransparency(VideoFileFormat format) {
    return format == VideoFileFormat::WEBM;
}

bool supportsAlphaChannel(VideoFileFormat format) {
    return format == VideoFileFormat::WEBM;
}

}
