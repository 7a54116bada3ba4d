/*
 * Encodes pixel rows into a complete picture file in memory and then puts it in the target's
 * place. The order in writeImage carries the guarantees: sizes are checked, the encoder is chosen,
 * the output is opened, the image is encoded, and only then come write and commit. A throw at an
 * earlier step therefore never reaches the commit. The overload for image resources compares the
 * buffer's length with the dimensions first, because the pointer overload cannot tell how many
 * bytes lie behind its pointer.
 */
#include "editor/assets/ImageExport.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/assets/AssetFileAccess.h"
#include "editor/assets/ImageRows.h"
#include "editor/platform/ReplacingOutputFile.h"

namespace lumeditor::assets {
namespace {

// The top of the encoder's scale of 1 to 100; JPEG loses some detail even here.
constexpr int jpegQuality = 100;

enum class ImageEncoder { png, bmp, tga, jpeg };

ImageEncoder encoderFor(const std::filesystem::path& path) {
    const std::string extension = lowerCaseExtension(path);
    if (extension == ".png") {
        return ImageEncoder::png;
    }
    if (extension == ".bmp") {
        return ImageEncoder::bmp;
    }
    if (extension == ".tga") {
        return ImageEncoder::tga;
    }
    if (extension == ".jpg") {
        return ImageEncoder::jpeg;
    }
    throw std::runtime_error("Image format not supported: " + quotedPath(path));
}

// The encoder hands over its output in pieces and may call this many times for one image, so each
// piece is appended. The context is the vector whose address encode passes in.
void appendBytes(void* context, void* data, int size) {
    auto* encoded = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    encoded->insert(encoded->end(), bytes, bytes + size);
}

// The encoder's own vertical flip is a process-wide switch; the rows are reversed in a copy
// instead so that other threads' encodes are not affected.
std::vector<std::uint8_t> encode(ImageEncoder encoder, const std::uint8_t* pixels, std::uint32_t width,
                                 std::uint32_t height, std::uint32_t channels) {
    // Widening the first factor makes the whole product 64 bits wide on 64-bit platforms; 40000 x
    // 40000 x 4 is 6400000000 and would wrap in 32 bits. The caller's buffer must hold at least
    // this many bytes.
    std::vector<std::uint8_t> flipped(pixels, pixels + std::size_t(width) * height * channels);
    flipRows(flipped, width, height, channels);
    std::vector<std::uint8_t> encoded;
    // The encoder takes int; checkImageSize has bounded these values before encode is called.
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    const int c = static_cast<int>(channels);
    int result = 0;
    switch (encoder) {
    case ImageEncoder::png:
        // The last argument is the distance in bytes from one row to the next. Rows are packed
        // without padding, so 100 pixels of 3 channels give 300.
        result = stbi_write_png_to_func(appendBytes, &encoded, w, h, c, flipped.data(), w * c);
        break;
    case ImageEncoder::bmp:
        result = stbi_write_bmp_to_func(appendBytes, &encoded, w, h, c, flipped.data());
        break;
    case ImageEncoder::tga:
        result = stbi_write_tga_to_func(appendBytes, &encoded, w, h, c, flipped.data());
        break;
    case ImageEncoder::jpeg:
        result = stbi_write_jpg_to_func(appendBytes, &encoded, w, h, c, flipped.data(), jpegQuality);
        break;
    }
    // A failed encode may already have delivered some bytes. Dropping them makes an empty result
    // the one sign of failure that writeImage has to test.
    if (result == 0) {
        encoded.clear();
    }
    return encoded;
}

// The copy and the int casts in encode rely on this check. Sides over the limit get a message of
// their own; zero sizes, a bad channel count and a null buffer share the second one.
void checkImageSize(const std::filesystem::path& path, const std::uint8_t* pixels, std::uint32_t width,
                    std::uint32_t height, std::uint32_t channels) {
    constexpr auto limit = emberlume::ImageResource::maxDimension;
    if (width > limit || height > limit) {
        throw std::runtime_error("Image width and height limited to " + std::to_string(limit) + " pixels");
    }
    if (width == 0 || height == 0 || channels == 0 || channels > emberlume::ImageResource::maxChannels ||
        pixels == nullptr) {
        throw std::runtime_error("Cannot write an image of " + std::to_string(width) + " x " +
                                 std::to_string(height) + " pixels with " + std::to_string(channels) +
                                 " channels (1 to 4 allowed): " + quotedPath(path));
    }
}

}

// An extension added here also needs a branch in encoderFor, or writing to it ends in the "not
// supported" exception.
const std::array<std::string, 4> supportedImageExportFormats = {".png", ".tga", ".bmp", ".jpg"};
const std::array<std::string, 4> supportedImageExportFormatNames = {"PNG", "TGA", "BMP", "JPEG"};

void writeImage(const std::filesystem::path& path, const std::uint8_t* pixels, std::uint32_t width,
                std::uint32_t height, std::uint32_t channels) {
    checkImageSize(path, pixels, width, height, channels);
    // The format is checked before the file is opened, so a refused name never truncates an
    // existing file.
    const ImageEncoder encoder = encoderFor(path);
    // The optional lets a failed opening be caught on its own, with its own message, while the
    // object outlives that try block for the write and commit below.
    std::optional<platform::ReplacingOutputFile> file;
    try {
        file.emplace(path);
    } catch (const platform::FileWriteError& error) {
        // As for any save: a file the user keeps from being written is named as such.
        throw std::runtime_error("Failed to open file: " + quotedPath(path) +
                                 (error.errorNumber() == EACCES ? " (" + error.cause() + ")" : std::string()));
    }
    const std::vector<std::uint8_t> encoded = encode(encoder, pixels, width, height, channels);
    if (encoded.empty()) {
        throw std::runtime_error("Failed to write image to file: " + quotedPath(path));
    }
    try {
        file->write(encoded.data(), encoded.size());
        file->commit();
    } catch (const platform::FileWriteError&) {
        throw std::runtime_error("Failed to write image to file: " + quotedPath(path));
    }
}

void writeImage(const std::filesystem::path& path, const emberlume::ImageResource& image) {
    const std::uint64_t expected = emberlume::ImageResource::byteCount(image.width(), image.height(), image.channels());
    // The pointer overload reads as many bytes as the dimensions call for, so a shorter buffer
    // would be read past its end. An image of 2 x 2 pixels with 4 channels must hold exactly 16
    // bytes.
    if (image.data().size() != expected) {
        throw std::runtime_error("Image data of " + std::to_string(image.data().size()) + " bytes does not match " +
                                 std::to_string(image.width()) + " x " + std::to_string(image.height()) + " x " +
                                 std::to_string(image.channels()) + ": " + quotedPath(path));
    }
    writeImage(path, image.data().data(), image.width(), image.height(), image.channels());
}

}
