/*
 * Keeps an image's size and its shared pixel array in step, and converts both to and from JSON.
 * Code that changes bytes in place goes through the mutable data(), which first detaches the array
 * from any copies; code that only reads uses the const overload and causes no copy. Sizes are
 * multiplied by byteCount, which throws before an array is allocated or a size field changes.
 * Loading reads the header fields, decodes the pixels, builds a temporary image and moves it into
 * the target last.
 */
#include "engine/effect/ImageResource.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/common/Base64.h"
#include "engine/common/CompressionJson.h"
#include "engine/common/DeserializationException.h"
#include "engine/effect/ResourcePayload.h"

namespace emberlume {

namespace {

// A missing key counts as 0, which makes the expected pixel length 0 as well. The image name is
// passed along only for the error text.
std::uint32_t readDimension(const nlohmann::ordered_json& j, const char* key, std::uint32_t limit,
                            const std::string& imageName) {
    auto found = j.find(key);
    if (found == j.end()) {
        return 0;
    }
    return static_cast<std::uint32_t>(readBoundedUnsigned(*found, limit, "Image \"" + imageName + "\" " + key));
}

// Files of an older layout give bits per pixel instead of channels.
std::uint32_t readChannels(const nlohmann::ordered_json& j, const std::string& imageName) {
    // A stored 0 is treated like a missing key and falls through to "bpp".
    std::uint32_t channels = readDimension(j, "channels", ImageResource::maxChannels, imageName);
    if (channels != 0) {
        return channels;
    }
    // The division drops the remainder: 24 bits give 3 channels, 32 give 4 and anything below 8
    // gives 0. The limit 4 * 8 + 7 = 39 is the largest number that still divides down to 4.
    return readDimension(j, "bpp", ImageResource::maxChannels * 8 + 7, imageName) / 8;
}

ColorSpace readColorSpace(const nlohmann::ordered_json& j) {
    auto found = j.find("color_space");
    // A missing key means srgb, while a present value other than "srgb" reads as linear.
    return found == j.end() ? ColorSpace::srgb : found->get<ColorSpace>();
}

// Uncompressed pixels carry no size of their own; their length is checked here so that the
// image's invariant holds. Compressed ones are checked by decompressBase64.
void checkUncompressedLength(const std::string& text, const std::string& imageName, std::uint32_t width,
                             std::uint32_t height, std::uint32_t channels) {
    const std::uint64_t expected = ImageResource::byteCount(width, height, channels);
    std::string decoded = decodeBase64(text);
    // A 2 x 2 image of 3 channels must decode to 12 bytes. Empty data passes here whatever the
    // declared size and is left to decodePayload, which is given the expected length.
    if (!decoded.empty() && decoded.size() != expected) {
        throw DeserializationException("Image \"" + imageName + "\" holds " + std::to_string(decoded.size()) +
                                       " bytes of pixel data, expected " + std::to_string(width) + " x " +
                                       std::to_string(height) + " x " + std::to_string(channels) + " = " +
                                       std::to_string(expected));
    }
}

}

void to_json(nlohmann::ordered_json& j, const ColorSpace& colorSpace) {
    j = colorSpace == ColorSpace::srgb ? "srgb" : "linear";
}

void from_json(const nlohmann::ordered_json& j, ColorSpace& colorSpace) {
    colorSpace = j.is_string() && j.get_ref<const std::string&>() == "srgb" ? ColorSpace::srgb : ColorSpace::linear;
}

ImageResource::ImageResource() : Resource("unknown") {}

ImageResource::ImageResource(const std::string& name, std::uint32_t width, std::uint32_t height,
                             std::uint32_t channels, ColorSpace colorSpace)
    : Resource(name),
      imageWidth(width),
      imageHeight(height),
      imageChannels(channels),
      imageColorSpace(colorSpace),
      pixelData(std::make_shared<std::vector<std::uint8_t>>(byteCount(width, height, channels), 0)) {}

// Delegates first so that the array has its full size. `pixels` must then hold at least that many
// bytes; it is not read when the size is zero.
ImageResource::ImageResource(const std::string& name, std::uint32_t width, std::uint32_t height,
                             std::uint32_t channels, ColorSpace colorSpace, const std::uint8_t* pixels)
    : ImageResource(name, width, height, channels, colorSpace) {
    auto& bytes = data();
    if (!bytes.empty()) {
        std::memcpy(bytes.data(), pixels, bytes.size());
    }
}

void ImageResource::assign(std::uint32_t width, std::uint32_t height, std::uint8_t value) {
    // A new array is made instead of filling the old one, so copies keep their pixels and no bytes
    // are duplicated just to be overwritten. The fields change last: if the size overflows or the
    // allocation fails, the image stays as it was.
    auto count = byteCount(width, height, imageChannels);
    pixelData = std::make_shared<std::vector<std::uint8_t>>(count, value);
    imageWidth = width;
    imageHeight = height;
}

void ImageResource::clear(std::uint8_t value) {
    auto& bytes = data();
    std::fill(bytes.begin(), bytes.end(), value);
}

void ImageResource::copy(const std::uint8_t* source, std::uint64_t count) {
    // A count of 20 on a 12-byte image copies 12; a smaller count leaves the tail alone. With
    // nothing to copy, the mutable data() is not called, so a shared array stays shared.
    auto copied = std::min<std::uint64_t>(count, dataSize());
    if (copied != 0) {
        std::memcpy(data().data(), source, copied);
    }
}

void ImageResource::resize(std::uint32_t width, std::uint32_t height) {
    // Going from 4 x 2 to 2 x 4 with one channel keeps all 8 bytes, but old row 0 becomes rows 0
    // and 1.
    data().resize(byteCount(width, height, imageChannels), 0);
    imageWidth = width;
    imageHeight = height;
}

std::vector<std::uint8_t>& ImageResource::data() {
    // A moved-from image gets an empty array here, so that there is something to refer to.
    if (!pixelData) {
        pixelData = std::make_shared<std::vector<std::uint8_t>>();
    } else if (pixelData.use_count() > 1) {
        // Another image holds this array too; it keeps the old one while this image continues with
        // a private copy.
        pixelData = std::make_shared<std::vector<std::uint8_t>>(*pixelData);
    }
    return *pixelData;
}

const std::vector<std::uint8_t>& ImageResource::data() const {
    // One empty vector serves all images without an array, so the const overload can return a
    // reference and change nothing.
    static const std::vector<std::uint8_t> noPixels;
    return pixelData ? *pixelData : noPixels;
}

bool ImageResource::operator==(const ImageResource& other) const {
    // The pointer test spares unwritten copies the byte comparison. Two images without an array do
    // not count as sharing, but still compare equal through their empty data().
    return static_cast<const Resource&>(*this) == other && imageWidth == other.imageWidth &&
           imageHeight == other.imageHeight && imageChannels == other.imageChannels &&
           imageColorSpace == other.imageColorSpace && (sharesPixels(other) || data() == other.data());
}

std::uint64_t ImageResource::byteCount(std::uint32_t width, std::uint32_t height, std::uint32_t channels) {
    std::uint64_t count = 0;
    // The file limits give at most 16384 x 16384 x 4 = 1073741824 bytes; the check is for callers
    // of the constructors, assign and resize, which apply no such limits.
    if (__builtin_mul_overflow(std::uint64_t(width), std::uint64_t(height), &count) ||
        __builtin_mul_overflow(count, std::uint64_t(channels), &count)) {
        throw std::length_error("Image size " + std::to_string(width) + " x " + std::to_string(height) + " x " +
                                std::to_string(channels) + " is too large");
    }
    return count;
}

void to_json(nlohmann::ordered_json& j, const ImageResource& image) {
    const auto& data = image.data();
    auto payload = encodePayload(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    j = nlohmann::ordered_json::object();
    j["name"] = image.name();
    j["width"] = image.width();
    j["height"] = image.height();
    j["channels"] = image.channels();
    j["color_space"] = image.colorSpace();
    j["compression"] = CompressionMethod::zlib;
    j["data"] = std::move(payload.text);
}

void from_json(const nlohmann::ordered_json& j, ImageResource& image) {
    auto name = j.value("name", std::string("unknown"));
    // The name is read first because the messages of the following reads quote it.
    auto channels = readChannels(j, name);
    auto colorSpace = readColorSpace(j);
    auto height = readDimension(j, "height", ImageResource::maxDimension, name);
    auto width = readDimension(j, "width", ImageResource::maxDimension, name);
    auto method = readCompressionMethod(j);
    // Refers to the text inside `j` to avoid copying a large string; a value that is no string
    // throws a type error.
    const auto& text = j.at("data").get_ref<const std::string&>();

    // The pixels are decoded before the image is made: its array of the declared size would
    // otherwise be allocated for a payload that may hold a few bytes.
    if (method != CompressionMethod::zlib) {
        checkUncompressedLength(text, name, width, height, channels);
    }
    auto pixels = decodePayload(text, ImageResource::byteCount(width, height, channels), method);
    ImageResource result(name, width, height, channels, colorSpace);
    result.data() = std::move(pixels);
    image = std::move(result);
}

}
