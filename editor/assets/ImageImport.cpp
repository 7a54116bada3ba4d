/*
 * Turns encoded pictures into RGBA image resources. loadImage checks the path, reads the whole
 * file and passes the bytes to loadImageFromMemory, which looks at the header, then decodes, then
 * flips if asked. The extension only decides whether a file is read at all; the decoder goes by
 * content, so a PNG named ".jpg" still loads.
 */
#include "editor/assets/ImageImport.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>

#include "editor/assets/AssetFileAccess.h"
#include "editor/assets/ImageRows.h"

namespace lumeditor::assets {
namespace {

constexpr std::uint32_t rgbaChannels = 4;

// Lets unique_ptr give the decoder's buffer back through the decoder's own function, also when an
// exception leaves the scope.
struct StbImageDeleter {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

}

const std::set<std::string> supportedImageImportTypes = {".bmp", ".jpeg", ".jpg", ".png"};

emberlume::ImageResource loadImageFromMemory(const std::uint8_t* data, std::uint32_t size,
                                             emberlume::ColorSpace colorSpace, bool flipVertically) {
    // The decoder takes the length as int, so a size above 2147483647 would not survive the cast
    // below.
    if (data == nullptr || size == 0 || size > static_cast<std::uint32_t>(INT_MAX)) {
        throw std::runtime_error("Failed to load image");
    }
    const int length = static_cast<int>(size);
    int width = 0;
    int height = 0;
    int fileChannels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &fileChannels)) {
        throw std::runtime_error("Failed to load image");
    }
    constexpr auto limit = emberlume::ImageResource::maxDimension;
    if (width <= 0 || height <= 0 || static_cast<std::uint32_t>(width) > limit ||
        static_cast<std::uint32_t>(height) > limit) {
        throw std::runtime_error("Image of " + std::to_string(width) + " x " + std::to_string(height) +
                                 " pixels exceeds the limit of " + std::to_string(limit) + " pixels per side");
    }

    // The decoder's flip setting is shared by every thread of the process, so it stays off
    // and the rows are flipped here.
    int decodedWidth = 0;
    int decodedHeight = 0;
    // Asking for four channels makes the decoder fill in what the file lacks: a grey value of 80
    // becomes 80, 80, 80, 255. fileChannels still receives the file's own count and must not be
    // used to size the buffer.
    std::unique_ptr<stbi_uc, StbImageDeleter> pixels(
        stbi_load_from_memory(data, length, &decodedWidth, &decodedHeight, &fileChannels, rgbaChannels));
    // The limit was tested on the header's size only, so the decoded size has to agree with it.
    if (!pixels || decodedWidth != width || decodedHeight != height) {
        throw std::runtime_error("Failed to load image");
    }
    emberlume::ImageResource image("image", static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                   rgbaChannels, colorSpace, pixels.get());
    if (flipVertically) {
        flipRows(image.data(), image.width(), image.height(), rgbaChannels);
    }
    return image;
}

emberlume::ImageResource loadImage(const std::filesystem::path& path, emberlume::ColorSpace colorSpace,
                                   bool flipVertically) {
    // With the error code, a path that cannot be queried counts as not found instead of raising a
    // filesystem error.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw std::runtime_error("Image file not found: " + quotedPath(path));
    }
    if (!supportedImageImportTypes.contains(lowerCaseExtension(path))) {
        throw std::runtime_error("Image file type not supported: " + quotedPath(path));
    }
    const std::vector<std::uint8_t> bytes = readFileBytes(path, maxImageFileBytes);
    if (bytes.empty()) {
        throw std::runtime_error("Image file corrupt: " + quotedPath(path));
    }
    return loadImageFromMemory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), colorSpace, flipVertically);
}

}
