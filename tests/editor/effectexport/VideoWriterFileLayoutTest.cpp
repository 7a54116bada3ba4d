/*
 * Exports short synthetic videos with the AVI and OGV writers and reads the bytes back at known
 * offsets, then checks the colour conversions of the OGV and WebM writers on single pixels.
 * writeFile takes a writer through its whole life and returns the finished file. Small readers
 * then pick numbers out of it, little-endian for AVI fields and Ogg page headers, big-endian for
 * the Theora header. AVI chunks and Ogg pages are walked from one length field to the next, so a
 * wrong length shows up as a walk that misses the end.
 */
#include "editor/effectexport/BuiltInAviVideoWriter.h"
#include "editor/effectexport/BuiltInOgvVideoWriter.h"
#include "editor/effectexport/BuiltInWebMVideoWriter.h"

#include "tests/editor/effectexport/VideoTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// The byte layout of the files, read back field by field where the decoders would forgive a
// mistake (sizes, indexes, stream marks, header fields).
namespace lumeditor::effectexport {
namespace {

using test::makeFrame;
using test::PrivateFolder;
using test::readFileBytes;

using Bytes = std::vector<std::uint8_t>;

// Reads a little-endian number. Each byte is widened to unsigned before its shift, since a byte
// shifted by 24 as an int could reach the sign bit, and at() throws if the file ends too early.
std::uint32_t dword(const Bytes& bytes, std::size_t at) {
    return std::uint32_t(bytes.at(at)) | std::uint32_t(bytes.at(at + 1)) << 8 | std::uint32_t(bytes.at(at + 2)) << 16 |
           std::uint32_t(bytes.at(at + 3)) << 24;
}

std::string fourcc(const Bytes& bytes, std::size_t at) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

template <typename Writer>
Bytes writeFile(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, std::uint32_t count,
                FrameRate rate) {
    // The count announced here has to equal the number of write calls below, because finish
    // refuses a video with frames missing.
    Writer writer(path, count, width, height, 500'000, rate);
    for (std::uint32_t index = 0; index < count; ++index) {
        test::Frame frame = makeFrame(width, height, index, count);
        writer.write(frame.data());
    }
    // The file is read while the writer still exists, so finish itself, not the destructor, has to
    // put the complete video at the path.
    writer.finish();
    return readFileBytes(path);
}

TEST(AviLayoutTest, HeaderFieldsFollowSizeAndRate) {
    struct Row {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        FrameRate rate;
        std::uint32_t microsecondsPerFrame;
        std::uint32_t imageSize;
    };
    // A row of 3-byte pixels is filled up to a multiple of 4 bytes: 201 * 3 = 603 becomes 604. The
    // frame time is cut to whole microseconds, so 79/10 gives 10,000,000 / 79 = 126,582.
    const Row rows[] = {
        {"12 fps", 64, 48, {12, 1}, 83333, 64 * 3 * 48},
        {"odd width rows filled to 4 bytes", 201, 10, {12, 1}, 83333, 604 * 10},
        {"fractional rate", 32, 16, {79, 10}, 126582, 96 * 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PrivateFolder folder;
        Bytes file = writeFile<BuiltInAviVideoWriter>(folder / "a.avi", row.width, row.height, 3, row.rate);
        EXPECT_EQ(fourcc(file, 0), "RIFF");
        // The RIFF size does not count its own tag and size field, which take the first 8 bytes.
        EXPECT_EQ(dword(file, 4), file.size() - 8);
        EXPECT_EQ(dword(file, 32), row.microsecondsPerFrame);
        EXPECT_EQ(dword(file, 44), 0x10u) << "has index";
        EXPECT_EQ(dword(file, 48), 3u);
        EXPECT_EQ(dword(file, 64), row.width);
        EXPECT_EQ(dword(file, 68), row.height);
        // Frames per second are rate divided by scale, so the fraction is kept exactly here,
        // unlike the whole microseconds at offset 32.
        EXPECT_EQ(dword(file, 128), row.rate.denominator) << "scale";
        EXPECT_EQ(dword(file, 132), row.rate.numerator) << "rate";
        EXPECT_EQ(dword(file, 140), 3u);
        EXPECT_EQ(dword(file, 184), row.imageSize);
        // The frame count is stored at offsets 48, 140 and 224, and all three have to agree.
        EXPECT_EQ(dword(file, 224), 3u);
        EXPECT_EQ(fourcc(file, 236), "movi");
    }
}

// Walks the movi list chunk by chunk and checks every idx1 entry points at its chunk.
TEST(AviLayoutTest, FramesSitOnEvenOffsetsAndTheIndexListsEachOfThem) {
    struct Row {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t count;
    };
    const Row rows[] = {
        {"tiny frames larger than their pixels", 4, 4, 5},
        {"64x48", 64, 48, 12},
        {"odd size", 37, 29, 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PrivateFolder folder;
        Bytes file = writeFile<BuiltInAviVideoWriter>(folder / "a.avi", row.width, row.height, row.count, {12, 1});
        // The list size counts from the "movi" tag at 236, not from the size field before it. The
        // first chunk follows that 4-byte tag, at 240.
        std::size_t moviEnd = 236 + dword(file, 232);
        std::size_t at = 240;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> chunks;
        while (at < moviEnd) {
            // Offset and tag are asserted rather than expected, because a size read from the wrong
            // place would send the rest of the walk astray.
            ASSERT_EQ(at % 2, 0u);
            ASSERT_EQ(fourcc(file, at), "00db");
            std::uint32_t size = dword(file, at + 4);
            EXPECT_EQ(file.at(at + 8), 0xFF) << "JPEG start of image";
            EXPECT_EQ(file.at(at + 9), 0xD8);
            // Index offsets count from the "movi" tag, not from the start of the file, so the
            // first chunk is listed at 240 - 236 = 4.
            chunks.emplace_back(static_cast<std::uint32_t>(at - 236), size);
            if (size % 2 != 0) {
                EXPECT_EQ(file.at(at + 8 + size), 0) << "pad byte";
            }
            // The stored size leaves out the chunk's 8-byte header and its pad byte: a picture of
            // 701 bytes moves the walk on by 8 + 701 + 1 = 710.
            at += 8 + size + size % 2;
        }
        EXPECT_EQ(at, moviEnd);
        ASSERT_EQ(chunks.size(), row.count);
        ASSERT_EQ(fourcc(file, moviEnd), "idx1");
        ASSERT_EQ(dword(file, moviEnd + 4), 16 * row.count);
        EXPECT_EQ(moviEnd + 8 + 16 * row.count, file.size());
        for (std::uint32_t index = 0; index < row.count; ++index) {
            std::size_t entry = moviEnd + 8 + 16 * std::size_t{index};
            EXPECT_EQ(fourcc(file, entry), "00db");
            EXPECT_EQ(dword(file, entry + 4), 0x10u) << "key frame";
            EXPECT_EQ(dword(file, entry + 8), chunks[index].first);
            EXPECT_EQ(dword(file, entry + 12), chunks[index].second);
        }
    }
}

struct OggPage {
    std::uint8_t headerType;
    std::uint32_t serial;
    Bytes body;
};

// Splits the file into pages. The last byte of the 27-byte header is the number of segments, one
// length byte per segment follows, and their sum is the body size: lengths 255 and 10 give a body
// of 265 bytes that starts 29 bytes into the page. ASSERT cannot be used in a function that
// returns a value, so mismatches are recorded and the walk goes on.
std::vector<OggPage> readOggPages(const Bytes& file) {
    std::vector<OggPage> pages;
    std::size_t at = 0;
    while (at + 27 <= file.size()) {
        EXPECT_EQ(fourcc(file, at), "OggS");
        std::size_t segments = file[at + 26];
        std::size_t bodySize = 0;
        for (std::size_t segment = 0; segment < segments; ++segment) {
            bodySize += file.at(at + 27 + segment);
        }
        std::size_t bodyStart = at + 27 + segments;
        pages.push_back({file[at + 5], dword(file, at + 14),
                         Bytes(file.begin() + static_cast<std::ptrdiff_t>(bodyStart),
                               file.begin() + static_cast<std::ptrdiff_t>(bodyStart + bodySize))});
        at = bodyStart + bodySize;
    }
    // A leftover of fewer than 27 bytes ends the loop without becoming a page and is caught here.
    EXPECT_EQ(at, file.size());
    return pages;
}

// Takes the most significant byte first, so the 3-byte field 00 00 64 (hex) gives 100. The result
// holds 4 bytes; a longer field would lose its first ones.
std::uint32_t bigEndian(const Bytes& bytes, std::size_t at, std::size_t length) {
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < length; ++index) {
        value = value << 8 | bytes.at(at + index);
    }
    return value;
}

TEST(OgvLayoutTest, PagesCarryTheFixedSerialTheMarksAndThePaddedFrame) {
    struct Row {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        FrameRate rate;
        std::uint32_t frameWidthBlocks;
        std::uint32_t frameHeightBlocks;
    };
    // Theora codes whole blocks of 16 by 16 pixels, so 100x60 is filled up to 112x64, which is 7
    // by 4 blocks. The true picture size is stored in fields of its own.
    const Row rows[] = {
        {"100x60 coded as 112x64", 100, 60, {12, 1}, 7, 4},
        {"multiple of 16 unchanged", 64, 48, {79, 10}, 4, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PrivateFolder folder;
        Bytes file = writeFile<BuiltInOgvVideoWriter>(folder / "a.ogv", row.width, row.height, 10, row.rate);
        std::vector<OggPage> pages = readOggPages(file);
        // Identification, comment and setup headers, then the frames.
        ASSERT_GE(pages.size(), 3u);
        for (const OggPage& page : pages) {
            EXPECT_EQ(page.serial, 581869302u);
        }
        EXPECT_EQ(pages.front().headerType & 0x02, 0x02) << "beginning of stream";
        EXPECT_EQ(pages.back().headerType & 0x04, 0x04) << "end of stream";
        const Bytes& identification = pages.front().body;
        ASSERT_EQ(identification.size(), 42u) << "the identification header alone";
        EXPECT_EQ(identification[0], 0x80);
        EXPECT_EQ(std::string(identification.begin() + 1, identification.begin() + 7), "theora");
        EXPECT_EQ(bigEndian(identification, 10, 2), row.frameWidthBlocks);
        EXPECT_EQ(bigEndian(identification, 12, 2), row.frameHeightBlocks);
        EXPECT_EQ(bigEndian(identification, 14, 3), row.width);
        EXPECT_EQ(bigEndian(identification, 17, 3), row.height);
        EXPECT_EQ(bigEndian(identification, 22, 4), row.rate.numerator);
        EXPECT_EQ(bigEndian(identification, 26, 4), row.rate.denominator);
    }
}

TEST(PixelConversionTest, TheoraUsesRoundedStudioRange) {
    struct Row {
        const char* name;
        std::uint8_t red, green, blue;
        std::uint8_t y, cb, cr;
    };
    // Luma runs from 16 to 235, and chroma lies around 128, its value for colours without a hue.
    // Blue has a luma of about 40.97, which must round to 41 instead of being cut to 40.
    const Row rows[] = {
        {"black", 0, 0, 0, 16, 128, 128},
        {"white", 255, 255, 255, 235, 128, 128},
        {"red", 255, 0, 0, 81, 90, 240},
        {"blue", 0, 0, 255, 41, 240, 110},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BuiltInOgvVideoWriter::YCbCr converted = BuiltInOgvVideoWriter::convertPixel(row.red, row.green, row.blue);
        EXPECT_EQ(converted.y, row.y);
        EXPECT_EQ(converted.cb, row.cb);
        EXPECT_EQ(converted.cr, row.cr);
    }
}

TEST(PixelConversionTest, WebMUsesTheEncodersFixedPointForm) {
    struct Row {
        const char* name;
        std::uint8_t red, green, blue;
        std::uint8_t y, u, v;
    };
    // Some values are one lower than in the Theora table: red has v 239 instead of 240, and blue
    // has y 40 and u 239 instead of 41 and 240. Sharing one conversion between the two writers
    // would therefore break one of these tests.
    const Row rows[] = {
        {"black", 0, 0, 0, 16, 128, 128},
        {"white", 255, 255, 255, 235, 128, 128},
        {"red", 255, 0, 0, 81, 90, 239},
        {"blue", 0, 0, 255, 40, 239, 110},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BuiltInWebMVideoWriter::YuvPixel converted = BuiltInWebMVideoWriter::convertPixel(row.red, row.green, row.blue);
        EXPECT_EQ(converted.y, row.y);
        EXPECT_EQ(converted.u, row.u);
        EXPECT_EQ(converted.v, row.v);
    }
}

}
}
