/*
 * Maps an output path to a still-image format and answers what that format does with alpha.
 */
#include "editor/effectexport/ImageFileFormat.h"

#include "editor/effectexport/FileExtensionTable.h"

namespace lumeditor::effectexport {

std::optional<ImageFileFormat> resolveImageFormat(const std::filesystem::path& path) {
    std::optional<std::size_t> index = findFileExtension(path, imageFileFormatExtensions);
    if (!index) {
        return std::nullopt;
    }
    // The table index becomes the enumerator directly, so both must keep one order: ".bmp" at
    // index 2 is BMP.
    return static_cast<ImageFileFormat>(*index);
}

bool supportsTransparency(ImageFileFormat format) {
    return format == ImageFileFormat::PNG || format == ImageFileFormat::TGA;
}

bool supportsAlphaChannel(ImageFileFormat format) {
    return supportsTransparency(format);
}

bool stillImageKeepsAlpha(const std::filesystem::path& outputPath) {
    // An empty optional compares unequal to JPEG, so an unresolved path gives true.
    return resolveImageFormat(outputPath) != ImageFileFormat::JPEG;
}

}
