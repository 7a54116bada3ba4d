/*
 * Checks an image's size arithmetic, its editing methods and its JSON form. The rule behind most
 * of it is that the byte array holds width x height x channels bytes. Editing keeps to that rule,
 * and reading refuses a document that breaks it and leaves the target image untouched. Compressed
 * pixels are checked against Python's zlib in both directions, so these tests need python3 and
 * don't rely on the engine agreeing with itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/common/Base64.h"
#include "engine/common/DeserializationException.h"
#include "engine/common/DecompressionException.h"
#include "engine/effect/ImageResource.h"
#include "tests/support/PythonPayload.h"

using emberlume::ColorSpace;
using emberlume::DeserializationException;
using emberlume::ImageResource;
using Json = nlohmann::ordered_json;

namespace {

// Writes two lower-case digits per byte, high half first, so 250 becomes "fa".
std::string toHex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (auto byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// Gives the uncompressed payload form: the bytes go straight into Base64.
std::string pixelsBase64(const std::vector<std::uint8_t>& bytes) {
    return emberlume::encodeBase64(bytes.data(), bytes.size());
}

// The constructor gets a bare pointer, so the list must hold all 2 x 1 x 4 = 8 bytes that the
// sizes ask for.
ImageResource sampleImage() {
    const std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 250, 251, 252, 253};
    return ImageResource("spark", 2, 1, 4, ColorSpace::srgb, pixels.data());
}

}

// Construction and editing

TEST(ImageResource, DefaultIsAnEmptyLinearImageNamedUnknown) {
    ImageResource image;
    EXPECT_EQ(image.name(), "unknown");
    EXPECT_EQ(image.width(), 0u);
    EXPECT_EQ(image.height(), 0u);
    EXPECT_EQ(image.channels(), 0u);
    EXPECT_EQ(image.colorSpace(), ColorSpace::linear);
    EXPECT_EQ(image.dataSize(), 0u);
}

TEST(ImageResource, ConstructorsSizeTheArrayAndCopyPixels) {
    // 3 x 2 x 4 = 24 bytes, all zero as no pixels are given.
    ImageResource blank("blank", 3, 2, 4, ColorSpace::linear);
    EXPECT_EQ(blank.dataSize(), 24u);
    EXPECT_EQ(blank.data(), std::vector<std::uint8_t>(24, 0));

    auto image = sampleImage();
    EXPECT_EQ(image.data(), (std::vector<std::uint8_t>{1, 2, 3, 4, 250, 251, 252, 253}));
    EXPECT_EQ(image.colorSpace(), ColorSpace::srgb);
}

TEST(ImageResource, ByteCountIsFormedIn64Bits) {
    // In 32-bit arithmetic 65536 x 65536 x 4 wraps to 0.
    EXPECT_EQ(ImageResource::byteCount(65536, 65536, 4), std::uint64_t(1) << 34);
    // The product of these three is close to 2^96, too large even for 64 bits, so it has to be
    // reported rather than wrapped.
    const auto max = std::numeric_limits<std::uint32_t>::max();
    EXPECT_THROW(ImageResource::byteCount(max, max, max), std::length_error);
}

TEST(ImageResource, ResizeKeepsLeadingBytesAndZeroExtends) {
    struct Row {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        std::vector<std::uint8_t> expected;
    };
    // Resizing works on the flat byte array and doesn't keep pixels at their row and column. From
    // 2 x 1 with 8 bytes, 1 x 2 keeps them all, 3 x 1 needs 12 and gets four zeros, and 1 x 1
    // keeps the first 4.
    const std::vector<Row> rows = {
        {"same byte count re-reads the rows", 1, 2, {1, 2, 3, 4, 250, 251, 252, 253}},
        {"growing appends zero bytes", 3, 1, {1, 2, 3, 4, 250, 251, 252, 253, 0, 0, 0, 0}},
        {"shrinking cuts the tail", 1, 1, {1, 2, 3, 4}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto image = sampleImage();
        image.resize(row.width, row.height);
        EXPECT_EQ(image.width(), row.width);
        EXPECT_EQ(image.height(), row.height);
        EXPECT_EQ(image.channels(), 4u);
        EXPECT_EQ(image.data(), row.expected);
    }
}

TEST(ImageResource, AssignClearAndCopyKeepTheInvariant) {
    auto image = sampleImage();
    // Assigning changes the size and keeps the four channels: 2 x 2 x 4 = 16 bytes.
    image.assign(2, 2, 7);
    EXPECT_EQ(image.data(), std::vector<std::uint8_t>(16, 7));

    image.clear(255);
    EXPECT_EQ(image.width(), 2u);
    EXPECT_EQ(image.data(), std::vector<std::uint8_t>(16, 255));

    const std::vector<std::uint8_t> source(40, 9);
    // The source has 40 bytes and the image 16, so copying stops at the image's size and doesn't
    // grow it.
    image.copy(source.data(), source.size());
    EXPECT_EQ(image.dataSize(), 16u);
    EXPECT_EQ(image.data(), std::vector<std::uint8_t>(16, 9));

    const std::vector<std::uint8_t> head = {1, 2};
    // A source shorter than the image overwrites only the front; byte 2 still has the 9 from the
    // copy before.
    image.copy(head.data(), head.size());
    EXPECT_EQ(image.data()[0], 1);
    EXPECT_EQ(image.data()[1], 2);
    EXPECT_EQ(image.data()[2], 9);
}

// Writing

TEST(ImageResourceJson, WritesTheSevenKeysInOrderWithAZlibPayload) {
    Json j = sampleImage();
    std::vector<std::string> keys;
    for (const auto& item : j.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "width", "height", "channels", "color_space", "compression",
                                              "data"}));
    EXPECT_EQ(j["name"], "spark");
    EXPECT_EQ(j["width"], 2);
    EXPECT_EQ(j["height"], 1);
    EXPECT_EQ(j["channels"], 4);
    EXPECT_EQ(j["color_space"], "srgb");
    EXPECT_EQ(j["compression"], "zlib");

    // Python unpacks the payload, so a fault shared by the engine's own packing and unpacking
    // couldn't hide.
    auto inflated = emberlume::test::pythonInflateHex(j["data"].get<std::string>());
    // Stop here if Python failed; its output would otherwise be compared as if it were pixels.
    ASSERT_EQ(inflated.exitCode, 0) << inflated.output;
    EXPECT_EQ(inflated.output, toHex(sampleImage().data()));
}

TEST(ImageResourceJson, RoundTripKeepsEverything) {
    Json j = sampleImage();
    auto image = j.get<ImageResource>();
    EXPECT_EQ(image, sampleImage());
}

TEST(ImageResourceJson, AnImageWithoutBytesCanBeSavedAndReadBack) {
    // 0 x 0 x 4 asks for no bytes, yet the channel count and the colour space must survive the
    // trip.
    ImageResource empty("empty", 0, 0, 4, ColorSpace::srgb);
    Json j = empty;
    EXPECT_EQ(j["data"], "");
    EXPECT_EQ(j.get<ImageResource>(), empty);
}

// Reading

TEST(ImageResourceJson, ReadsPixelsCompressedByAnIndependentEncoder) {
    auto hex = emberlume::test::runProcess(
        {"python3", "-c",
         "import sys, zlib, base64\nsys.stdout.write(base64.b64encode(zlib.compress(bytes([10, 20, 30, 40, 50, 60]))).decode())"});
    ASSERT_EQ(hex.exitCode, 0) << hex.output;
    // The six bytes match 2 x 1 x 3. The name is left out on purpose and falls back to "unknown"
    // below.
    Json j = {{"width", 2}, {"height", 1}, {"channels", 3}, {"compression", "zlib"}, {"data", hex.output}};
    auto image = j.get<ImageResource>();
    EXPECT_EQ(image.data(), (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(image.name(), "unknown");
}

TEST(ImageResourceJson, ChannelsFallBackToBitsPerPixel) {
    struct Row {
        const char* name;
        Json keys;
        std::uint32_t channels;
    };
    // The channel count is bpp / 8, so 32 gives 4 and 24 gives 3. It is used only when channels is
    // missing or 0; with channels 2 and bpp 32 the result stays 2.
    const std::vector<Row> rows = {
        {"bpp 32 without channels", {{"bpp", 32}}, 4},
        {"bpp 24 with channels 0", {{"channels", 0}, {"bpp", 24}}, 3},
        {"channels win over bpp", {{"channels", 2}, {"bpp", 32}}, 2},
        {"neither key", Json::object(), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Json j = row.keys;
        j["width"] = 1;
        j["height"] = 1;
        j["compression"] = "none";
        // The payload needs exactly one byte per channel for this 1 x 1 image, and none when the
        // count is 0.
        j["data"] = row.channels == 0 ? "" : pixelsBase64(std::vector<std::uint8_t>(row.channels, 5));
        auto image = j.get<ImageResource>();
        EXPECT_EQ(image.channels(), row.channels);
        EXPECT_EQ(image.dataSize(), row.channels);
    }
}

TEST(ImageResourceJson, ColorSpaceAndCompressionNames) {
    struct Row {
        const char* name;
        Json colorSpace;
        ColorSpace expected;
    };
    // A missing key gives srgb, although a default-built image is linear. A name that is present
    // but not known, including one in other case, gives linear.
    const std::vector<Row> rows = {
        {"missing reads as srgb", Json(), ColorSpace::srgb},
        {"linear", "linear", ColorSpace::linear},
        {"srgb", "srgb", ColorSpace::srgb},
        {"other case reads as linear", "sRGB", ColorSpace::linear},
        {"a number reads as linear", 1, ColorSpace::linear},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Json j = {{"width", 1}, {"height", 1}, {"channels", 1}, {"data", pixelsBase64({42})}};
        // A null in the table stands for "leave the key out" and is not itself written.
        if (!row.colorSpace.is_null()) {
            j["color_space"] = row.colorSpace;
        }
        EXPECT_EQ(j.get<ImageResource>().colorSpace(), row.expected);
    }

    // All four are read as plain bytes without unpacking; "ZLIB" isn't matched because case
    // counts.
    const std::vector<std::pair<const char*, Json>> rawMethods = {
        {"missing", Json()}, {"none", "none"}, {"unknown name", "ZLIB"}, {"not a string", 1}};
    for (const auto& [name, method] : rawMethods) {
        SCOPED_TRACE(name);
        Json j = {{"width", 2}, {"height", 1}, {"channels", 1}, {"data", pixelsBase64({42, 43})}};
        if (!method.is_null()) {
            j["compression"] = method;
        }
        EXPECT_EQ(j.get<ImageResource>().data(), (std::vector<std::uint8_t>{42, 43}));
    }
}

TEST(ImageResourceJson, RefusesBadSizesAndLeavesTheImageUnchanged) {
    struct Row {
        const char* name;
        Json image;
        std::vector<std::uint8_t> rawPixels;
        const char* quoted;
    };
    // Each row names a number that the error text must quote. 65536 x 65536 is 2^32 and would wrap
    // to 0 in 32 bits. For too few bytes the quoted 8 is the size needed, 2 x 1 x 4; for too many,
    // the 3 is the size found.
    const std::vector<Row> rows = {
        {"width above the cap", {{"width", 16385}, {"height", 1}, {"channels", 4}}, {1}, "16385"},
        {"height far above 32 bits", {{"width", 1}, {"height", 1e12}, {"channels", 4}}, {1}, "1000000000000"},
        {"negative width", {{"width", -1}, {"height", 1}, {"channels", 4}}, {1}, "-1"},
        {"too many channels", {{"width", 1}, {"height", 1}, {"channels", 5}}, {1}, "5"},
        {"product that wraps in 32 bits", {{"width", 65536}, {"height", 65536}, {"channels", 1}}, {1}, "65536"},
        {"too few raw bytes", {{"width", 2}, {"height", 1}, {"channels", 4}}, {1, 2, 3, 4}, "8"},
        {"too many raw bytes", {{"width", 1}, {"height", 1}, {"channels", 1}}, {1, 2, 3}, "3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Json j = row.image;
        j["name"] = "bad";
        // Uncompressed data keeps the decompressor out of it, so the errors come from the size
        // checks.
        j["compression"] = "none";
        j["data"] = pixelsBase64(row.rawPixels);
        auto image = sampleImage();
        try {
            from_json(j, image);
            ADD_FAILURE() << "no exception";
        } catch (const DeserializationException& error) {
            EXPECT_NE(std::string(error.what()).find(row.quoted), std::string::npos) << error.what();
            // The image's name has to be in the message too, which tells the user which of several
            // images is bad.
            EXPECT_NE(std::string(error.what()).find("bad"), std::string::npos) << error.what();
        }
        EXPECT_EQ(image, sampleImage());
    }
}

TEST(ImageResourceJson, ZlibPixelsOfTheWrongLengthAreRefused) {
    // Compressed 4 bytes where 2 x 1 x 4 = 8 are declared: never zero-padded.
    auto payload = emberlume::test::pythonDeflate("abcd");
    ASSERT_EQ(payload.exitCode, 0) << payload.output;
    Json j = {{"width", 2}, {"height", 1}, {"channels", 4}, {"compression", "zlib"}, {"data", payload.output}};
    auto image = sampleImage();
    EXPECT_THROW(from_json(j, image), emberlume::DecompressionException);
    EXPECT_EQ(image, sampleImage());

    // Now 1 x 1 x 2 = 2 bytes are declared for the same 4-byte payload, so data that is too long
    // is refused as well and not cut.
    j["width"] = 1;
    j["channels"] = 2;
    EXPECT_THROW(from_json(j, image), emberlume::DecompressionException);
    EXPECT_EQ(image, sampleImage());
}

TEST(ImageResourceJson, MissingOrMistypedKeysRaiseTheJsonLibraryErrors) {
    auto image = sampleImage();
    // The sizes are good here and only data is missing, which raises out_of_range.
    Json missing = {{"width", 1}, {"height", 1}, {"channels", 1}};
    EXPECT_THROW(from_json(missing, image), Json::out_of_range);
    // The data key is present, so the error can only come from the width's type.
    Json mistyped = {{"width", "wide"}, {"data", ""}};
    EXPECT_THROW(from_json(mistyped, image), Json::type_error);
    EXPECT_THROW(from_json(Json::array(), image), Json::type_error);
    // One check is enough for all three reads, since they share this image and none may have
    // changed it.
    EXPECT_EQ(image, sampleImage());
}
