/*
 * Checks how an export path is turned into a still or animated image format, and what each format
 * says about transparency. The two resolvers are separate: an extension known to one is refused by
 * the other, so "clip.gif" is no still image and "clip.png" no animation. The last test ties the
 * extension tables to the enums, whose values serve as indexes into them.
 */
#include "editor/effectexport/AnimatedImageFileFormat.h"
#include "editor/effectexport/ImageFileFormat.h"

#include <gtest/gtest.h>

#include <optional>

namespace lumeditor::effectexport {
namespace {

// Case is ignored, but the spelling must match the table entry. The dot has to stand inside the
// file name with something before and after it, which rules out ".png", "sheet." and
// "folder.png/sheet".
TEST(ExportFileFormatTest, ResolvesStillImageFormatsFromTheLastExtension) {
    struct Row {
        const char* name;
        const char* path;
        std::optional<ImageFileFormat> expected;
    };
    const Row rows[] = {
        {"upper case png", "renders/Explosion.PNG", ImageFileFormat::PNG},
        {"tga", "a/b.tga", ImageFileFormat::TGA},
        {"mixed case bmp", "x.BmP", ImageFileFormat::BMP},
        {"jpg", "sheet.jpg", ImageFileFormat::JPEG},
        {"jpeg is not a name of the format", "sheet.jpeg", std::nullopt},
        {"no dot", "sheet", std::nullopt},
        {"ends in a dot", "sheet.", std::nullopt},
        {"hidden file only", ".png", std::nullopt},
        {"dot only in the folder", "folder.png/sheet", std::nullopt},
        {"animated extension", "clip.gif", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(resolveImageFormat(row.path), row.expected);
    }
}

// The same rules for the animated formats. A plain ".png" stays unresolved here, so an animation
// is asked for by ".apng".
TEST(ExportFileFormatTest, ResolvesAnimatedImageFormatsFromTheLastExtension) {
    struct Row {
        const char* name;
        const char* path;
        std::optional<AnimatedImageFileFormat> expected;
    };
    const Row rows[] = {
        {"mixed case apng", "out/clip.Apng", AnimatedImageFileFormat::APNG},
        {"upper case gif", "clip.GIF", AnimatedImageFileFormat::GIF},
        {"still png", "clip.png", std::nullopt},
        {"hidden file only", ".gif", std::nullopt},
        {"dot only in the folder", "a.gif/clip", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(resolveAnimatedImageFormat(row.path), row.expected);
    }
}

// The two predicates are not interchangeable: GIF supports transparency but has no alpha channel,
// while the other formats answer both questions alike.
TEST(ExportFileFormatTest, TablesAndPredicatesAgreeOnTransparency) {
    struct Row {
        const char* name;
        bool transparency;
        bool alpha;
        bool expectedTransparency;
        bool expectedAlpha;
    };
    const Row rows[] = {
        {"PNG", supportsTransparency(ImageFileFormat::PNG), supportsAlphaChannel(ImageFileFormat::PNG), true, true},
        {"TGA", supportsTransparency(ImageFileFormat::TGA), supportsAlphaChannel(ImageFileFormat::TGA), true, true},
        {"BMP", supportsTransparency(ImageFileFormat::BMP), supportsAlphaChannel(ImageFileFormat::BMP), false, false},
        {"JPEG", supportsTransparency(ImageFileFormat::JPEG), supportsAlphaChannel(ImageFileFormat::JPEG), false,
         false},
        {"GIF", supportsTransparency(AnimatedImageFileFormat::GIF),
         supportsAlphaChannel(AnimatedImageFileFormat::GIF), true, false},
        {"APNG", supportsTransparency(AnimatedImageFileFormat::APNG),
         supportsAlphaChannel(AnimatedImageFileFormat::APNG), true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.transparency, row.expectedTransparency);
        EXPECT_EQ(row.alpha, row.expectedAlpha);
    }
    // Every extension in the tables resolves back to its own position.
    for (std::size_t index = 0; index < imageFileFormatCount; ++index) {
        EXPECT_EQ(resolveImageFormat(std::string("f") + std::string(imageFileFormatExtensions[index])),
                  static_cast<ImageFileFormat>(index));
    }
    for (std::size_t index = 0; index < animatedImageFileFormatCount; ++index) {
        EXPECT_EQ(resolveAnimatedImageFormat(std::string("f") + std::string(animatedImageFileFormatExtensions[index])),
                  static_cast<AnimatedImageFileFormat>(index));
    }
}

}
}
