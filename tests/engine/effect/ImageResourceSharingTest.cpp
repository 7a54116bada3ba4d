/*
 * Checks that copies of an image share one pixel buffer until one of them is written, and that
 * this sharing never shows in the values. Each case copies an image, writes to the copy and
 * compares the original with a freshly built one. Equality and moving are checked against the same
 * pattern.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/effect/ImageResource.h"

namespace emberlume {
namespace {

// Builds 16 bytes counting up in sevens, from 0 to 105. Each call makes its own buffer with equal
// content, so a result can stand in as the expected value.
ImageResource patterned() {
    std::vector<std::uint8_t> pixels(2 * 2 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(i * 7);
    }
    return ImageResource("pattern", 2, 2, 4, ColorSpace::srgb, pixels.data());
}

TEST(ImageResourceSharingTest, CopiesShareThePixelsUntilOneIsWritten) {
    struct Case {
        std::string name;
        std::function<void(ImageResource&)> write;
    };
    // Each write must also change the image's content or size, as the loop ends by expecting copy
    // and original to differ.
    const Case cases[] = {
        {"mutable data", [](ImageResource& image) { image.data()[3] = 255; }},
        {"clear", [](ImageResource& image) { image.clear(9); }},
        {"assign", [](ImageResource& image) { image.assign(1, 1, 4); }},
        {"copy", [](ImageResource& image) {
             const std::uint8_t bytes[] = {1, 2, 3};
             image.copy(bytes, 3);
         }},
        {"resize", [](ImageResource& image) { image.resize(3, 1); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const ImageResource original = patterned();
        ImageResource copy = original;
        EXPECT_TRUE(copy.sharesPixels(original));
        // Read through const: the mutable accessor would take a copy of its own.
        EXPECT_EQ(std::as_const(copy).data().data(), original.data().data());
        row.write(copy);
        EXPECT_FALSE(copy.sharesPixels(original));
        // The original is compared with a new image, so a write that reached the shared buffer
        // would show here.
        EXPECT_EQ(original, patterned());
        EXPECT_NE(copy, original);
    }
}

TEST(ImageResourceSharingTest, EqualityComparesPixelsWhetherSharedOrNot) {
    ImageResource a = patterned();
    ImageResource shared = a;
    ImageResource separate = patterned();
    // Only the name differs from a, so equality can't rest on the pixels alone.
    ImageResource renamed = a;
    renamed.name("other");
    EXPECT_EQ(a, shared);
    EXPECT_EQ(a, separate);
    EXPECT_FALSE(a.sharesPixels(separate));
    EXPECT_NE(a, renamed);
}

TEST(ImageResourceSharingTest, AMovedFromImageHoldsNoBytesAndCanBeWrittenAgain) {
    ImageResource source = patterned();
    ImageResource target = std::move(source);
    EXPECT_EQ(target, patterned());
    EXPECT_EQ(source.dataSize(), 0u);  // NOLINT(bugprone-use-after-move): the moved-from state is the subject
    EXPECT_TRUE(source.data().empty());
    source.assign(1, 1, 5);
    // 1 x 1 pixel gives 4 bytes, so the channel count outlives the move although the bytes don't.
    EXPECT_EQ(source.dataSize(), 4u);
    EXPECT_EQ(target, patterned());
}

}
}
