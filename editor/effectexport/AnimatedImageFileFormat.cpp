/*
 * Picks an animated-image format from a path's extension and tells what each format can store. The
 * position found in the extension table is cast straight to the enumeration, so both must keep one
 * order.
 */
#include "editor/effectexport/AnimatedImageFileFormat.h"

#include "editor/effectexport/FileExtensionTable.h"

namespace lumeditor::effectexport {

std::optional<AnimatedImageFileFormat> resolveAnimatedImageFormat(const std::filesystem::path& path) {
    std::optional<std::size_t> index = findFileExtension(path, animatedImageFileFormatExtensions);
    if (!index) {
        return std::nullopt;
    }
    return static_cast<AnimatedImageFileFormat>(*index);
}

bool supportsTransparency(AnimatedImageFileFormat) {
    return true;
}

bool supportsAlphaChannel(AnimatedImageFileFormat format) {
    return format == AnimatedImageFileFormat::APNG;
}

}
