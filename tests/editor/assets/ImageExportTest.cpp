/*
 * Writes small pictures to a scratch folder and checks them with an outside tool, by their first
 * bytes and by loading them again. The writer stores the first row of the buffer at the bottom of
 * the picture, so a flipped load gives back the original bytes. The refusal tests pin the exact
 * messages and that a refused write neither creates a file nor changes an existing one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/assets/ImageExport.h"
#include "editor/assets/ImageImport.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor::assets {
namespace {

using emberlume::ColorSpace;
using emberlume::test::ScratchFolder;

// A 3 x 2 RGBA picture whose every byte differs, so a row or channel mix-up shows.
std::vector<std::uint8_t> sample(std::uint32_t width, std::uint32_t height, std::uint32_t channels) {
    // Widened before multiplying, so the product is not computed in 32 bits.
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * channels);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Since 7 is odd, the values modulo 256 repeat only after 256 bytes: index 36 gives 255
        // and index 37 wraps to 6. The samples here have at most 48 bytes.
        pixels[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return pixels;
}

// Expects rowBytes to be above zero and to divide the size, as bytes of an incomplete last row
// would be dropped.
std::vector<std::uint8_t> reversedRows(const std::vector<std::uint8_t>& pixels, std::size_t rowBytes) {
    std::vector<std::uint8_t> reversed;
    // Compares before it decrements, so the unsigned index stops cleanly at row 0. With 24 bytes
    // and 12 per row the body sees row 1, then row 0.
    for (std::size_t row = pixels.size() / rowBytes; row-- > 0;) {
        reversed.insert(reversed.end(), pixels.begin() + static_cast<std::ptrdiff_t>(row * rowBytes),
                        pixels.begin() + static_cast<std::ptrdiff_t>((row + 1) * rowBytes));
    }
    return reversed;
}

// Only for writes that are refused before a pixel is read: the buffer holds 4 bytes whatever size
// is passed on. A call that got through with 16385 x 1 would read past its end.
std::string writeFailureOf(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                           std::uint32_t channels) {
    const auto pixels = sample(1, 1, 4);
    return emberlume::test::runtimeErrorOf([&] { writeImage(path, pixels.data(), width, height, channels); });
}

TEST(ImageExportTest, PngRoundTripStoresTheFirstRowAtTheBottom) {
    ScratchFolder folder("image-export");
    const auto pixels = sample(3, 2, 4);
    // The capital extension is deliberate: the format must be recognised regardless of case.
    const auto path = folder / "frame.PNG";
    writeImage(path, pixels.data(), 3, 2, 4);

    // Needs the pngcheck program on the machine that runs the tests. It confirms size and pixel
    // format independently of the project's own loader.
    const auto check = emberlume::test::runProcess({"pngcheck", path.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(check.output.find("3x2, 32-bit RGB+alpha"), std::string::npos) << check.output;

    EXPECT_EQ(loadImage(path, ColorSpace::linear, true).data(), pixels);
    // Without the flip the last row comes first, in rows of 3 pixels with 4 bytes each.
    EXPECT_EQ(loadImage(path, ColorSpace::linear, false).data(), reversedRows(pixels, 3 * 4));
}

TEST(ImageExportTest, WritesEveryFormatItNames) {
    ScratchFolder folder("image-export-formats");
    const auto pixels = sample(4, 4, 3);
    struct Row {
        const char* name;
        const char* file;
        std::string magic;
    };
    const Row rows[] = {
        {"png", "a.png", "\x89PNG"},
        {"bmp", "a.bmp", "BM"},
        {"tga", "a.tga", ""},
        {"jpeg", "a.jpg", "\xff\xd8\xff"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeImage(folder / row.file, pixels.data(), 4, 4, 3);
        std::ifstream file(folder / row.file, std::ios::binary);
        // As long as the expected signature, so only the start of the file is compared. A file
        // that is too short leaves zero bytes here and fails the comparison.
        std::string head(row.magic.size(), '\0');
        file.read(head.data(), static_cast<std::streamsize>(head.size()));
        EXPECT_EQ(head, row.magic);
        EXPECT_GT(std::filesystem::file_size(folder / row.file), 18u);
    }
    // The two arrays run in parallel, so their order matters: the last entry pairs .jpg with JPEG.
    EXPECT_EQ(supportedImageExportFormats, (std::array<std::string, 4>{".png", ".tga", ".bmp", ".jpg"}));
    EXPECT_EQ(supportedImageExportFormatNames, (std::array<std::string, 4>{"PNG", "TGA", "BMP", "JPEG"}));
}

TEST(ImageExportTest, LargestSideIsAllowedOneMoreIsNot) {
    ScratchFolder folder("image-export-limit");
    // A single row with one channel reaches the limit of 16384 with 16 KiB of pixels.
    const auto row = std::vector<std::uint8_t>(16384, 200);
    writeImage(folder / "wide.png", row.data(), 16384, 1, 1);
    // The loader has to accept the same largest side, or an exported picture could not be imported
    // again.
    EXPECT_EQ(loadImage(folder / "wide.png", ColorSpace::linear, false).width(), 16384u);

    EXPECT_EQ(writeFailureOf(folder / "wider.png", 16385, 1, 1), "Image width and height limited to 16384 pixels");
    EXPECT_EQ(writeFailureOf(folder / "taller.png", 1, 16385, 1), "Image width and height limited to 16384 pixels");
    EXPECT_FALSE(std::filesystem::exists(folder / "wider.png"));
}

TEST(ImageExportTest, RefusalsLeaveExistingFilesUntouched) {
    ScratchFolder folder("image-export-refusals");
    const auto keep = folder.write("keep.jpeg", "old content");
    using emberlume::test::quoted;
    struct Row {
        const char* name;
        std::filesystem::path path;
        std::uint32_t channels;
        std::string message;
    };
    // The rows also fix the order of the checks: a .gif in a missing folder is refused for its
    // format, before the folder matters. The .jpeg row aims at an existing file, whose content is
    // checked after the loop.
    const Row rows[] = {
        {".jpeg is not a written format", keep, 4, "Image format not supported: " + quoted(keep)},
        {"unsupported format in a missing folder", folder / "missing/frame.gif", 4,
         "Image format not supported: " + quoted(folder / "missing/frame.gif")},
        {"missing folder", folder / "missing/frame.png", 4, "Failed to open file: " + quoted(folder / "missing/frame.png")},
        {"five channels", folder / "five.png", 5,
         "Cannot write an image of 1 x 1 pixels with 5 channels (1 to 4 allowed): " + quoted(folder / "five.png")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(writeFailureOf(row.path, 1, 1, row.channels), row.message);
    }
    std::ifstream kept(keep);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old content");
    // Nothing but the untouched file is left behind: no temporary files.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(ImageExportTest, ResourceOverloadWritesItsOwnSize) {
    ScratchFolder folder("image-export-resource");
    // Width and height differ, so swapping them would show in the loaded size.
    const auto pixels = sample(2, 3, 4);
    const emberlume::ImageResource image("sprite", 2, 3, 4, ColorSpace::linear, pixels.data());
    writeImage(folder / "sprite.png", image);
    const auto loaded = loadImage(folder / "sprite.png", ColorSpace::linear, true);
    EXPECT_EQ(loaded.width(), 2u);
    EXPECT_EQ(loaded.height(), 3u);
    EXPECT_EQ(loaded.data(), pixels);
}

}
}
