#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/effect/Resource.h"

namespace emberlume {

enum class ColorSpace : std::int32_t {
    linear = 0,
    srgb = 1,
};

// Written as "linear" or "srgb" (a value outside the two writes "linear"); any other JSON
// value reads as linear.
void to_json(nlohmann::ordered_json& j, const ColorSpace& colorSpace);
void from_json(const nlohmann::ordered_json& j, ColorSpace& colorSpace);

// Pixels of one byte per channel, row after row, the channels of a pixel adjacent. The
// array always holds exactly width x height x channels bytes (counted in 64 bits); the
// image does not interpret the layout beyond that, the importer and the renderer agree on it.
//
// Copies share one pixel array until one of them asks for it mutably (copy on write): the
// editor keeps hundreds of whole effect snapshots in its undo history, and the images are
// by far their largest part while edits almost never touch them. A reference from the
// mutable `data()` is therefore good for writing only until the image is next copied; copy
// and write an image on one thread at a time (readers of const images may run anywhere).
class ImageResource : public Resource {
public:
    // Largest width or height, and most channels, that a file may declare.
    static constexpr std::uint32_t maxDimension = 16384;
    static constexpr std::uint32_t maxChannels = 4;

    ImageResource();
    ImageResource(const std::string& name, std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                  ColorSpace colorSpace);
    // Copies width x height x channels bytes from `pixels`.
    ImageResource(const std::string& name, std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                  ColorSpace colorSpace, const std::uint8_t* pixels);

    // New width and height (channels kept), every byte `value`.
    void assign(std::uint32_t width, std::uint32_t height, std::uint8_t value);
    // Every byte `value`, sizes kept.
    void clear(std::uint8_t value);
    // Copies at most dataSize() bytes to the start of the array; the size never changes.
    void copy(const std::uint8_t* source, std::uint64_t count);
    // New width and height; the array keeps its leading bytes and is cut or zero-extended at
    // the end. Nothing is resampled, so a new width with the same byte count re-reads rows.
    void resize(std::uint32_t width, std::uint32_t height);

    std::uint32_t width() const { return imageWidth; }
    std::uint32_t height() const { return imageHeight; }
    std::uint32_t channels() const { return imageChannels; }
    ColorSpace colorSpace() const { return imageColorSpace; }
    std::uint64_t dataSize() const { return data().size(); }
    // Gives this image a pixel array of its own first when copies share it.
    std::vector<std::uint8_t>& data();
    const std::vector<std::uint8_t>& data() const;
    // Whether two images hold the very same pixel array (copies not yet written to).
    bool sharesPixels(const ImageResource& other) const { return pixelData != nullptr && pixelData == other.pixelData; }

    // width x height x channels without overflow; throws std::length_error past 64 bits.
    static std::uint64_t byteCount(std::uint32_t width, std::uint32_t height, std::uint32_t channels);

    bool operator==(const ImageResource& other) const;

private:
    std::uint32_t imageWidth = 0;
    std::uint32_t imageHeight = 0;
    std::uint32_t imageChannels = 0;
    ColorSpace imageColorSpace = ColorSpace::linear;
    // Null only in a moved-from image, which reads as holding no bytes.
    std::shared_ptr<std::vector<std::uint8_t>> pixelData;
};

// {"name", "width", "height", "channels", "color_space", "compression": "zlib", "data"}.
// An image of no bytes writes an empty "data".
void to_json(nlohmann::ordered_json& j, const ImageResource& image);

// "data" is required. Sizes above the limits, and pixel data of another length than
// width x height x channels, raise DeserializationException; payload errors pass unchanged.
// A failed read leaves the image as it was.
void from_json(const nlohmann::ordered_json& j, ImageResource& image);

}
