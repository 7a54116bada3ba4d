/*
 * Loads prepared pictures and checks size, colours, row order and refusals. Whatever the file
 * holds, the result has four channels per pixel, and the flip applies to a single call, also when
 * two threads decode at once. Files are tested for existence, type and content in turn, and each
 * refusal has its own message. A decode from memory has no path to check and must refuse null,
 * empty and meaningless input itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/assets/ImageImport.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestDataFiles.h"

// The inputs under tests/data/assets were made by ImageMagick (and one by python's zlib for
// a size ImageMagick refuses), so the decoder is checked against files it did not write.
namespace lumeditor::assets {
namespace {

using emberlume::ColorSpace;
using emberlume::test::testDataPath;
using Pixel = std::vector<std::uint8_t>;

// Rows lie one after another with 4 bytes per pixel: x 0, y 2 in a picture 5 wide starts at byte
// (2 * 5 + 0) * 4 = 40. There is no bounds check, so callers must stay inside an RGBA image.
Pixel pixelAt(const emberlume::ImageResource& image, std::uint32_t x, std::uint32_t y) {
    const auto offset = (std::size_t(y) * image.width() + x) * 4;
    return Pixel(image.data().begin() + static_cast<std::ptrdiff_t>(offset),
                 image.data().begin() + static_cast<std::ptrdiff_t>(offset + 4));
}

// Colour space and flip are arbitrary here, as the expected messages do not depend on them.
std::string failureOf(const std::filesystem::path& path) {
    return emberlume::test::runtimeErrorOf([&] { loadImage(path, ColorSpace::linear, false); });
}

TEST(ImageImportTest, DecodesEveryReadableFormatToRgba) {
    struct Row {
        const char* name;
        const char* file;
        std::uint32_t width;
        std::uint32_t height;
        Pixel topLeft;
        Pixel topRight;
    };
    // The first three rows expect the same corners from different files, so neither the format nor
    // a misleading extension may change the result. Files without alpha must come out with 255.
    const Row rows[] = {
        {"png with alpha", "assets/corners.png", 5, 3, {255, 0, 0, 255}, {0, 255, 0, 255}},
        {"bmp without alpha", "assets/corners.bmp", 5, 3, {255, 0, 0, 255}, {0, 255, 0, 255}},
        {"png named .jpg is read by content", "assets/corners_png_named.jpg", 5, 3, {255, 0, 0, 255}, {0, 255, 0, 255}},
        {"greyscale expands to opaque grey", "assets/grey.png", 8, 4, {255, 255, 255, 255}, {255, 255, 255, 255}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto image = loadImage(testDataPath(row.file), ColorSpace::srgb, false);
        EXPECT_EQ(image.name(), "image");
        EXPECT_EQ(image.width(), row.width);
        EXPECT_EQ(image.height(), row.height);
        EXPECT_EQ(image.channels(), 4u);
        EXPECT_EQ(image.colorSpace(), ColorSpace::srgb);
        // Stops the test on a wrong size, because pixelAt below would otherwise read outside the
        // data.
        ASSERT_EQ(image.data().size(), std::size_t(row.width) * row.height * 4);
        EXPECT_EQ(pixelAt(image, 0, 0), row.topLeft);
        // The last pixel of the first row depends on the width: for 5 pixels it is bytes 16 to 19.
        EXPECT_EQ(pixelAt(image, row.width - 1, 0), row.topRight);
    }
}

// JPEG is lossy, so each channel may be off by up to 3. The pixel is taken from the middle of the
// 16 x 8 picture, which the two size checks guarantee to exist.
TEST(ImageImportTest, JpegDecodesCloseToItsColour) {
    const auto image = loadImage(testDataPath("assets/solid.jpg"), ColorSpace::linear, false);
    ASSERT_EQ(image.width(), 16u);
    ASSERT_EQ(image.height(), 8u);
    const Pixel expected = {0x30, 0x80, 0xc0, 255};
    const Pixel centre = pixelAt(image, 8, 4);
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(centre[c], expected[c], 3) << "channel " << c;
    }
}

TEST(ImageImportTest, FlipPutsTheBottomRowFirstForThisCallOnly) {
    const auto path = testDataPath("assets/corners.png");
    const auto flipped = loadImage(path, ColorSpace::linear, true);
    const auto upright = loadImage(path, ColorSpace::linear, false);
    EXPECT_EQ(pixelAt(flipped, 0, 0), pixelAt(upright, 0, 2));
    EXPECT_EQ(pixelAt(flipped, 0, 2), pixelAt(upright, 0, 0));
    // Pins the bottom left corner to a known colour. If top and bottom were alike, the two
    // comparisons above would pass without any flip.
    EXPECT_EQ(pixelAt(upright, 0, 2), (Pixel{0, 0, 255, 128}));
    // A flipped decode leaves no setting behind that would flip the next one.
    EXPECT_EQ(loadImage(path, ColorSpace::linear, false).data(), upright.data());
}

TEST(ImageImportTest, FlippedAndUprightDecodesOnTwoThreadsStayApart) {
    const auto path = testDataPath("assets/corners.png");
    // Both references are decoded one after the other before the threads start, so they cannot
    // suffer from the interference the test looks for.
    const auto upright = loadImage(path, ColorSpace::linear, false).data();
    const auto flipped = loadImage(path, ColorSpace::linear, true).data();
    // With equal references a mix-up between the threads could not be noticed.
    ASSERT_NE(upright, flipped);
    // Atomic because both threads may count at the same time.
    std::atomic<int> mismatches = 0;
    auto decode = [&](bool flip, const std::vector<std::uint8_t>& expected) {
        for (int i = 0; i < 200; ++i) {
            if (loadImage(path, ColorSpace::linear, flip).data() != expected) {
                ++mismatches;
            }
        }
    };
    // std::thread copies its arguments, so std::cref is needed to pass the reference picture
    // without a copy. The lambda also refers to locals of this test, so both threads must be
    // joined before it returns.
    std::thread flipping(decode, true, std::cref(flipped));
    std::thread plain(decode, false, std::cref(upright));
    flipping.join();
    plain.join();
    EXPECT_EQ(mismatches, 0);
}

TEST(ImageImportTest, RefusesFilesItCannotRead) {
    emberlume::test::ScratchFolder folder("image-import");
    // A folder with an accepted extension: the name alone must not let it through to the decoder.
    std::filesystem::create_directories(folder / "folder.png");
    struct Row {
        const char* name;
        std::filesystem::path path;
        std::string message;
    };
    using emberlume::test::quoted;
    // Messages are compared in full. The refusals before decoding quote the path, while the last
    // two come without it. The wide picture must fail with its size, so the limit applies although
    // the loader supports the format.
    const Row rows[] = {
        {"missing file", folder / "missing.png", "Image file not found: " + quoted(folder / "missing.png")},
        {"directory", folder / "folder.png", "Image file not found: " + quoted(folder / "folder.png")},
        {"tga is written but not read", testDataPath("assets/corners.tga"),
         "Image file type not supported: " + quoted(testDataPath("assets/corners.tga"))},
        {"empty file", testDataPath("assets/empty.png"), "Image file corrupt: " + quoted(testDataPath("assets/empty.png"))},
        {"text named .png", testDataPath("assets/text.png"), "Failed to load image"},
        {"wider than the limit, refused from the header", testDataPath("assets/wide.png"),
         "Image of 16385 x 1 pixels exceeds the limit of 16384 pixels per side"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(failureOf(row.path), row.message);
    }
}

TEST(ImageImportTest, CapitalExtensionsAreAccepted) {
    emberlume::test::ScratchFolder folder("image-import-case");
    const auto path = folder / "PHOTO.PNG";
    // The content stays that of corners.png, so only the spelling of the name can make a
    // difference.
    std::filesystem::copy_file(testDataPath("assets/corners.png"), path);
    EXPECT_EQ(loadImage(path, ColorSpace::linear, false).width(), 5u);
}

TEST(ImageImportTest, MemoryDecodeRefusesEmptyAndGarbageInput) {
    const std::vector<std::uint8_t> garbage = {1, 2, 3, 4, 5};
    // A null pointer with a size above zero, a valid pointer with size zero, and bytes of no
    // picture format must each end in a runtime_error.
    EXPECT_THROW(loadImageFromMemory(nullptr, 10, ColorSpace::linear, false), std::runtime_error);
    EXPECT_THROW(loadImageFromMemory(garbage.data(), 0, ColorSpace::linear, false), std::runtime_error);
    EXPECT_THROW(loadImageFromMemory(garbage.data(), 5, ColorSpace::linear, false), std::runtime_error);
}

TEST(ImageImportTest, ImportTypesIterateInByteOrder) {
    // The order is part of the check: .jpeg comes before .jpg because e sorts before g.
    EXPECT_EQ(std::vector<std::string>(supportedImageImportTypes.begin(), supportedImageImportTypes.end()),
              (std::vector<std::string>{".bmp", ".jpeg", ".jpg", ".png"}));
    // Only whole extensions match: .jpe is refused although it is the beginning of .jpeg.
    for (const char* absent : {".tga", ".jpe", ".tiff", ""}) {
        EXPECT_FALSE(supportedImageImportTypes.contains(absent)) << absent;
    }
}

}
}
