#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "engine/effect/ImageResource.h"

namespace lumeditor::assets {

// Extensions, lower case with the dot, that loadImage accepts.
extern const std::set<std::string> supportedImageImportTypes;

// Largest encoded image file that is read into memory.
constexpr std::uint64_t maxImageFileBytes = std::uint64_t(256) << 20;

// Decodes an encoded image (the format is recognised from its content) into an RGBA image
// named "image" in the given colour space; with flip the first row is the bottom row of the
// picture. Images wider or taller than ImageResource::maxDimension are refused from their
// header, before any pixel is decoded. Failures raise std::runtime_error.
emberlume::ImageResource loadImageFromMemory(const std::uint8_t* data, std::uint32_t size,
                                             emberlume::ColorSpace colorSpace, bool flipVertically);

// Checks that the path is a regular file of a supported extension and not empty, then
// decodes it with loadImageFromMemory.
emberlume::ImageResource loadImage(const std::filesystem::path& path, emberlume::ColorSpace colorSpace,
                                   bool flipVertically);

}
