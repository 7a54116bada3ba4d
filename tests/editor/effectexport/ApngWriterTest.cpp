/*
 * Splits the bytes of the animated PNG writer into chunks and compares them with expected layouts,
 * with the encoder's own PNG output and with what independent decoders read back. Most tests build
 * bytes through the in-memory functions, which takeBuffer turns into vectors and chunksOf takes
 * apart. Two pieces of global state run through them: the sequence counter apng_seq_num, which the
 * begin call sets to zero and each written frame advances, and the encoder's flip switch. An
 * animation therefore has to be written as begin, frames, end, without another animation starting
 * in between.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <stb_image.h>
#include <sys/resource.h>
#include <zlib.h>

#include "editor/effectexport/apng.h"
#include "tests/editor/effectexport/AnimationTestSupport.h"
#include "tests/support/FileSizeLimit.h"

namespace fx = lumeditor::effectexport;
using namespace emberlume::test;

namespace {

// One PNG chunk without its framing: the length field is dropped and the stored CRC survives only
// as the result of the comparison in chunksOf.
struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
    bool crcMatches = false;
};

// Needs four readable bytes. The casts come before the shifts because a byte promotes to a signed
// int, where shifting a large value by 24 would overflow. The bytes 0, 0, 1, 44 give 256 + 44 =
// 300.
std::uint32_t bigEndian32(const std::uint8_t* at) {
    return (std::uint32_t(at[0]) << 24) | (std::uint32_t(at[1]) << 16) | (std::uint32_t(at[2]) << 8) | at[3];
}

// Needs two readable bytes. No cast is needed before the shift, since a byte shifted by 8 always
// fits an int.
std::uint16_t bigEndian16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

// Splits bytes after the signature into chunks, checking each CRC with zlib.
std::vector<Chunk> chunksOf(const std::vector<std::uint8_t>& bytes, std::size_t start) {
    std::vector<Chunk> chunks;
    std::size_t at = start;
    // Twelve bytes are the least a chunk can take: four each for length, type and CRC, with no
    // data.
    while (at + 12 <= bytes.size()) {
        std::uint32_t length = bigEndian32(&bytes[at]);
        // The loop condition keeps at + 12 within the size, so this subtraction cannot wrap. A
        // damaged length ends the walk here instead of reading beyond the vector.
        if (length > bytes.size() - at - 12) {
            ADD_FAILURE() << "chunk at " << at << " runs past the end";
            break;
        }
        Chunk chunk;
        chunk.type.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4), bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
        chunk.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
            bytes.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        // The CRC covers the type and the data but not the length field, so it starts at offset 4
        // and runs over 4 + length bytes.
        uLong crc = crc32(0L, &bytes[at + 4], 4 + length);
        chunk.crcMatches = crc == bigEndian32(&bytes[at + 8 + length]);
        chunks.push_back(chunk);
        at += 12 + length;
    }
    // Also catches one to eleven stray bytes after the last chunk, which end the loop without a
    // failure of their own. The chunks found so far are still returned, so callers check their
    // number before indexing.
    EXPECT_EQ(at, bytes.size());
    return chunks;
}

// The length is read after the call that fills it, whatever order the arguments are evaluated in.
std::vector<std::uint8_t> takeBuffer(unsigned char* buffer, const int& length) {
    // Takes ownership of the buffer: its bytes are copied and it is released with std::free. A
    // null buffer gives an empty vector, and then the length is not read at all.
    std::vector<std::uint8_t> bytes;
    if (buffer != nullptr) {
        bytes.assign(buffer, buffer + length);
        std::free(buffer);
    }
    return bytes;
}

// Write callback whose context is the byte vector to extend. Output that arrives in several calls
// ends up joined in call order.
void appendTo(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

// Write callback that ignores the data and counts its calls, so that a refused write can be shown
// to have produced no output.
void countCall(void* context, void*, int) {
    ++*static_cast<int*>(context);
}

// Joins the begin, frame and end parts into a complete file. The frame count announced at the
// start is the size of the list, so it agrees with the frames that follow. The stride of 0 stands
// for tightly packed rows.
std::vector<std::uint8_t> animationInMemory(const std::vector<Rgba>& frames, int width, int height, int delay) {
    int length = 0;
    std::vector<std::uint8_t> bytes = takeBuffer(
        fx::stbi_write_apng_begin_to_mem(width, height, 4, static_cast<int>(frames.size()), &length), length);
    for (const Rgba& frame : frames) {
        std::vector<std::uint8_t> part =
            takeBuffer(fx::stbi_write_apng_frame_to_mem(frame.data(), 0, width, height, 4, delay, &length), length);
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    std::vector<std::uint8_t> end = takeBuffer(fx::stbi_write_apng_end_to_mem(&length), length);
    bytes.insert(bytes.end(), end.begin(), end.end());
    return bytes;
}

std::vector<Rgba> discFrames(int width, int height, int count) {
    std::vector<Rgba> frames;
    for (int i = 0; i < count; ++i) {
        frames.push_back(movingDiscFrame(width, height, i, count, false));
    }
    return frames;
}

// The frame control chunk's delay as numerator and denominator.
std::pair<int, int> delayOf(const Chunk& frameControl) {
    // Five 4-byte fields come first (sequence number, width, height, x and y offset), which puts
    // the two 16-bit delay fields at 20 and 22. The chunk must hold at least 24 bytes of data.
    return {bigEndian16(&frameControl.data[20]), bigEndian16(&frameControl.data[22])};
}

}

// ---- Layout ----

// The encoder's flip switch is shared by the whole test program; every test that sets it puts
// the library's default back, so that image files written by later tests keep their row order.
struct FlipOnWriteReset {
    // Being a destructor, this also runs when a failed ASSERT leaves the test early.
    ~FlipOnWriteReset() { stbi_flip_vertically_on_write(0); }
};

TEST(ApngLayout, BeginBytesHoldHeaderAndAnimationControl) {
    struct Row {
        const char* name;
        int components;
        int frameCount;
        std::uint8_t colourType;
    } rows[] = {
        {"grey", 1, 3, 0},
        {"grey and alpha", 2, 1, 4},
        {"RGB", 3, 0, 2},
        {"RGBA", 4, 250, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A leftover value other than zero, so that the check for 0 below proves that begin resets
        // the counter.
        fx::apng_seq_num = 41;
        int length = 0;
        std::vector<std::uint8_t> bytes =
            takeBuffer(fx::stbi_write_apng_begin_to_mem(300, 7, row.components, row.frameCount, &length), length);
        // 8 bytes of signature, 12 + 13 for IHDR and 12 + 8 for acTL make 53.
        ASSERT_EQ(bytes.size(), 53u);
        EXPECT_EQ(fx::apng_seq_num, 0);
        const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        EXPECT_EQ(std::memcmp(bytes.data(), signature, 8), 0);
        std::vector<Chunk> chunks = chunksOf(bytes, 8);
        ASSERT_EQ(chunks.size(), 2u);
        EXPECT_EQ(chunks[0].type, "IHDR");
        EXPECT_TRUE(chunks[0].crcMatches);
        EXPECT_EQ(bigEndian32(&chunks[0].data[0]), 300u);
        EXPECT_EQ(bigEndian32(&chunks[0].data[4]), 7u);
        EXPECT_EQ(chunks[0].data[8], 8);
        EXPECT_EQ(chunks[0].data[9], row.colourType);
        // Compression, filter and interlace method; the combined value is zero only if all three
        // are.
        EXPECT_EQ(chunks[0].data[10] | chunks[0].data[11] | chunks[0].data[12], 0);
        EXPECT_EQ(chunks[1].type, "acTL");
        EXPECT_TRUE(chunks[1].crcMatches);
        EXPECT_EQ(bigEndian32(&chunks[1].data[0]), static_cast<std::uint32_t>(row.frameCount));
        EXPECT_EQ(bigEndian32(&chunks[1].data[4]), 0u) << "plays forever";
    }
    int length = 0;
    std::vector<std::uint8_t> end = takeBuffer(fx::stbi_write_apng_end_to_mem(&length), length);
    // The end chunk has no data, so its CRC depends on the type alone and the twelve bytes are
    // constant.
    const std::vector<std::uint8_t> endBytes = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_EQ(end, endBytes);
}

TEST(ApngLayout, FramesAreNumberedWithoutGapsAndReplaceTheirArea) {
    FlipOnWriteReset resetFlip;
    stbi_flip_vertically_on_write(1);
    const int width = 9;
    const int height = 6;
    std::vector<Rgba> frames = discFrames(width, height, 3);
    std::vector<std::uint8_t> bytes = animationInMemory(frames, width, height, 83);
    // The first frame uses one number, for its fcTL, because IDAT carries none. Each later frame
    // uses two, for fcTL and fdAT: 1 + 2 + 2 = 5.
    EXPECT_EQ(fx::apng_seq_num, 5);
    std::vector<Chunk> chunks = chunksOf(bytes, 8);
    std::vector<std::string> types;
    for (const Chunk& chunk : chunks) {
        types.push_back(chunk.type);
        EXPECT_TRUE(chunk.crcMatches) << chunk.type;
    }
    const std::vector<std::string> expectedTypes = {"IHDR", "acTL", "fcTL", "IDAT", "fcTL", "fdAT", "fcTL", "fdAT", "IEND"};
    ASSERT_EQ(types, expectedTypes);
    // Frame 1 takes 1 for its control chunk and 2 for its data, so the control chunk of frame 2
    // gets 3 and its data 4.
    const std::uint32_t frameControlNumbers[3] = {0, 1, 3};
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        // Two header chunks come first and each frame adds two, so frame 2 has its control chunk
        // at index 6 and its data at 7.
        const Chunk& control = chunks[static_cast<std::size_t>(2 + f * 2)];
        ASSERT_EQ(control.data.size(), 26u);
        EXPECT_EQ(bigEndian32(&control.data[0]), frameControlNumbers[f]);
        EXPECT_EQ(bigEndian32(&control.data[4]), static_cast<std::uint32_t>(width));
        EXPECT_EQ(bigEndian32(&control.data[8]), static_cast<std::uint32_t>(height));
        // The x and y offsets: every frame covers the whole canvas.
        EXPECT_EQ(bigEndian32(&control.data[12]) | bigEndian32(&control.data[16]), 0u);
        EXPECT_EQ(delayOf(control), std::make_pair(83, 1000));
        EXPECT_EQ(control.data[24], 1) << "dispose to background";
        EXPECT_EQ(control.data[25], 0) << "blend source";
        // Only fdAT data begins with a sequence number, and it has to follow directly on that of
        // the frame's control chunk. Frame 0 is stored as IDAT.
        if (f > 0) {
            EXPECT_EQ(bigEndian32(chunks[static_cast<std::size_t>(3 + f * 2)].data.data()), frameControlNumbers[f] + 1);
        }
    }
}

TEST(ApngLayout, ImageDataIsThatOfTheEncodersOwnPng) {
    FlipOnWriteReset resetFlip;
    const int width = 13;
    const int height = 5;
    Rgba pixels = movingDiscFrame(width, height, 1, 2, false);
    // Both switch positions are tried because the frame writer has to order its rows just as the
    // PNG writer does.
    for (int flip : {0, 1}) {
        SCOPED_TRACE(flip ? "flipped" : "as stored");
        stbi_flip_vertically_on_write(flip);
        std::vector<std::uint8_t> png;
        ASSERT_NE(stbi_write_png_to_func(appendTo, &png, width, height, 4, pixels.data(), 0), 0);
        std::vector<Chunk> pngChunks = chunksOf(png, 8);
        auto idat = std::find_if(pngChunks.begin(), pngChunks.end(), [](const Chunk& c) { return c.type == "IDAT"; });
        ASSERT_NE(idat, pngChunks.end());

        int length = 0;
        // At zero the frame counts as the first one and is stored as IDAT, which can be compared
        // byte for byte. As fdAT it would have a sequence number in front.
        fx::apng_seq_num = 0;
        std::vector<std::uint8_t> frame =
            takeBuffer(fx::stbi_write_apng_frame_to_mem(pixels.data(), 0, width, height, 4, 10, &length), length);
        // 38 bytes for the frame control chunk (12 + 26) and 12 for the framing of IDAT, plus the
        // compressed data itself.
        EXPECT_EQ(frame.size(), 50 + idat->data.size());
        // Frame bytes have no signature in front, so the split starts at 0.
        std::vector<Chunk> chunks = chunksOf(frame, 0);
        ASSERT_EQ(chunks.size(), 2u);
        EXPECT_EQ(chunks[1].data, idat->data);
    }
    stbi_flip_vertically_on_write(1);
}

TEST(ApngLayout, LongDelaysKeepTheirLengthInSixteenBitFields) {
    // The rows expect the finest unit whose numerator fits 16 bits. 65536 ms is too large as it
    // stands and rounds to 6554 hundredths; 700000 ms would be 70000 hundredths, still too large,
    // so it becomes 7000 tenths. 100000000 ms is 100000 whole seconds, which is held at 65535.
    struct Row {
        const char* name;
        int delay;
        int numerator;
        int denominator;
    } rows[] = {
        {"83 ms", 83, 83, 1000},
        {"largest in milliseconds", 65535, 65535, 1000},
        {"just past 16 bits: hundredths", 65536, 6554, 100},
        {"70 seconds", 70000, 7000, 100},
        {"700 seconds: tenths", 700000, 7000, 10},
        {"7000 seconds: whole seconds", 7000000, 7000, 1},
        {"beyond 18 hours: clamped", 100000000, 65535, 1},
        {"largest int", 2147483647, 65535, 1},
        {"zero", 0, 0, 1000},
        {"negative is zero", -5, 0, 1000},
    };
    const Rgba pixel = {1, 2, 3, 4};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fx::apng_seq_num = 0;
        int length = 0;
        std::vector<std::uint8_t> frame =
            takeBuffer(fx::stbi_write_apng_frame_to_mem(pixel.data(), 0, 1, 1, 4, row.delay, &length), length);
        std::vector<Chunk> chunks = chunksOf(frame, 0);
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(delayOf(chunks[0]), std::make_pair(row.numerator, row.denominator));
    }
}

TEST(ApngLayout, FramesThatCannotBeMadeLeaveTheCounterAndCallBackAlone) {
    // Room for 4 x 4 RGBA pixels only. The 60000 x 60000 row must therefore be refused before any
    // pixel is read.
    Rgba pixels(4 * 4 * 4, 9);
    struct Row {
        const char* name;
        const std::uint8_t* pixels;
        int width;
        int height;
        int components;
        int stride;
    } rows[] = {
        {"no pixels", nullptr, 4, 4, 4, 0},
        {"width 0", pixels.data(), 0, 4, 4, 0},
        {"negative height", pixels.data(), 4, -1, 4, 0},
        {"five components", pixels.data(), 4, 4, 5, 0},
        {"negative stride", pixels.data(), 4, 4, 4, -16},
        {"too large for the encoder", pixels.data(), 60000, 60000, 4, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A value other than zero shows both a wrongful reset and a wrongful advance.
        fx::apng_seq_num = 3;
        int length = -1;
        EXPECT_EQ(fx::stbi_write_apng_frame_to_mem(row.pixels, row.stride, row.width, row.height, row.components, 10,
                      &length),
            nullptr);
        EXPECT_EQ(fx::apng_seq_num, 3);
        int calls = 0;
        // The same arguments through the callback form: the refusal has to come before the first
        // call, or the receiver would be left with part of a frame.
        EXPECT_EQ(fx::stbi_write_apng_frame_to_func(countCall, &calls, row.width, row.height, row.components, 10,
                      row.pixels, row.stride),
            0);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(fx::apng_seq_num, 3);
    }
    int calls = 0;
    EXPECT_EQ(fx::stbi_write_apng_begin_to_func(countCall, &calls, 0, 4, 4, 1), 0);
    EXPECT_EQ(calls, 0);
    // A missing file handle is reported as 0 by both calls, though the pixels passed to the first
    // are valid.
    EXPECT_EQ(fx::stbi_write_apng_frame(nullptr, 4, 4, 4, 10, pixels.data(), 0), 0);
    EXPECT_EQ(fx::stbi_write_apng_end(nullptr), 0);
}

// ---- The three forms ----

TEST(ApngForms, MemoryFileAndCallBackGiveTheSameBytes) {
    FlipOnWriteReset resetFlip;
    stbi_flip_vertically_on_write(1);
    ScratchFolder folder("apng-forms");
    const int width = 17;
    const int height = 11;
    std::vector<Rgba> frames = discFrames(width, height, 5);
    std::vector<std::uint8_t> memory = animationInMemory(frames, width, height, 40);

    std::filesystem::path path = folder.path() / "forms.png";
    // Begin resets the shared counter, so each form is written to its end before the next one
    // starts. Interleaving them would mix up the sequence numbers.
    fx::ApngFileHandle file = fx::stbi_write_apng_begin(path.c_str(), width, height, 4, 5);
    ASSERT_NE(file, nullptr);
    for (const Rgba& frame : frames) {
        // The stride is spelled out here while the other two forms pass 0; equal bytes show that
        // both mean packed rows.
        EXPECT_EQ(fx::stbi_write_apng_frame(file.get(), width, height, 4, 40, frame.data(), width * 4), 1);
    }
    EXPECT_EQ(fx::stbi_write_apng_end(file.get()), 1);
    // The handle is given up before the file is read and the folder's entries are counted.
    file.reset();

    std::vector<std::uint8_t> called;
    EXPECT_EQ(fx::stbi_write_apng_begin_to_func(appendTo, &called, width, height, 4, 5), 1);
    for (const Rgba& frame : frames) {
        EXPECT_EQ(fx::stbi_write_apng_frame_to_func(appendTo, &called, width, height, 4, 40, frame.data(), 0), 1);
    }
    EXPECT_EQ(fx::stbi_write_apng_end_to_func(appendTo, &called), 1);

    EXPECT_EQ(readBytes(path), memory);
    EXPECT_EQ(called, memory);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary file left";
}

// ---- Files ----

TEST(ApngFile, AnUnfinishedOrFailedFileLeavesTheTargetUntouched) {
    ScratchFolder folder("apng-file");
    const std::vector<std::uint8_t> previous = {'o', 'l', 'd'};
    const int side = 96;
    Rgba frame = movingDiscFrame(side, side, 0, 1, true);
    // Scrambles the pixels so that they compress badly. The frame has 96 x 96 x 4 = 36864 bytes,
    // and its compressed form has to exceed the 4096-byte limit of the last row for the write to
    // fail.
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<std::uint8_t>(frame[i] ^ (i * 2654435761u >> 13));
    }
    // A sizeLimit of 0 means no limit. frameResult is what the frame call returns: the rename
    // failure shows up only at the end call, the size limit already at the frame.
    struct Row {
        const char* name;
        bool targetIsFolder;
        bool finish;
        rlim_t sizeLimit;
        int frameResult;
    } rows[] = {
        {"dropped before its end chunk (cancelled)", false, false, 0, 1},
        {"the rename over a folder fails", true, true, 0, 1},
        {"a write fails: file too large", false, true, 4096, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::path target = folder.path() / "target.png";
        std::filesystem::remove_all(target);
        // For the folder row the old bytes lie inside the target. That makes the folder non-empty,
        // so a file cannot be renamed over it.
        std::filesystem::path kept = row.targetIsFolder ? target / "inside" : target;
        if (row.targetIsFolder) {
            std::filesystem::create_directory(target);
        }
        writeBytes(kept, previous);
        {
            fx::ApngFileHandle file = fx::stbi_write_apng_begin(target.c_str(), side, side, 4, 1);
            ASSERT_NE(file, nullptr);
            std::unique_ptr<FileSizeLimit> limit;
            if (row.sizeLimit != 0) {
                // Set only after begin has succeeded, so that the limit strikes while the frame is
                // written. Declared after the file handle, it is destroyed first, and the handle
                // is released with the limit lifted.
                limit = std::make_unique<FileSizeLimit>(row.sizeLimit);
            }
            EXPECT_EQ(fx::stbi_write_apng_frame(file.get(), side, side, 4, 10, frame.data(), 0), row.frameResult);
            if (row.finish) {
                EXPECT_EQ(fx::stbi_write_apng_end(file.get()), 0) << "the failure is reported";
            }
        }
        EXPECT_EQ(readBytes(kept), previous);
        // The iterator does not descend, so a target folder with its inner file counts as one
        // entry, just like a plain target file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1)
            << "the temporary file is removed";
    }
    // In a folder that does not exist no file can be created, and begin returns a null handle.
    EXPECT_EQ(fx::stbi_write_apng_begin((folder.path() / "missing" / "a.png").c_str(), 1, 1, 4, 1), nullptr);
}

// ---- Independent decoders ----

TEST(ApngDecoders, PngcheckApngdisAndPillowReadTheAnimation) {
    FlipOnWriteReset resetFlip;
    ScratchFolder folder("apng-decode");
    // The delay of 70000 ms does not fit the 16-bit field in milliseconds, so that row checks that
    // decoders understand the coarser denominator.
    struct Row {
        const char* name;
        int flip;
        int frames;
        int delay;
    } rows[] = {
        {"bottom-up rows flipped, 12 frames a second", 1, 12, 83},
        {"rows as stored, 7 frames a second", 0, 6, 143},
        {"seventy-second frames", 1, 2, 70000},
    };
    const int width = 24;
    const int height = 18;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        stbi_flip_vertically_on_write(row.flip);
        std::vector<Rgba> frames = discFrames(width, height, row.frames);
        std::filesystem::path file = folder.path() / "anim.png";
        writeBytes(file, animationInMemory(frames, width, height, row.delay));

        ProcessResult check = runProcess({"pngcheck", "-v", file.string()});
        EXPECT_EQ(check.exitCode, 0) << check.output;
        EXPECT_NE(check.output.find("No errors detected"), std::string::npos) << check.output;

        ProcessResult split = runProcess({"apngdis", file.string(), "out"});
        ASSERT_EQ(split.exitCode, 0) << split.output;
        for (int f = 0; f < row.frames; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            // apngdis writes beside its input and pads the numbers to the digits of the frame count.
            std::string number = std::to_string(f + 1);
            // With 12 frames the first number becomes "01"; with 6 it stays "1". The number is
            // never longer than the frame count, so the difference cannot wrap.
            number.insert(0, std::to_string(row.frames).size() - number.size(), '0');
            std::vector<std::uint8_t> png = readBytes(folder.path() / ("out" + number + ".png"));
            int w = 0;
            int h = 0;
            int channels = 0;
            // Asking for 4 channels gives RGBA whatever the file stores, which matches the layout
            // of the input frames.
            stbi_uc* decoded = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4);
            ASSERT_NE(decoded, nullptr);
            Rgba extracted(decoded, decoded + static_cast<std::ptrdiff_t>(w) * h * 4);
            stbi_image_free(decoded);
            EXPECT_EQ(w, width);
            EXPECT_EQ(h, height);
            // The switch reverses the rows while writing, so the decoded picture equals the input
            // turned upside down.
            Rgba expected = row.flip ? flipRows(frames[f], width, height) : frames[f];
            EXPECT_TRUE(extracted == expected) << "apngdis frame differs from the input";
        }

        DecodedAnimation pillow = decodeWithPillow(file, folder.path());
        EXPECT_EQ(pillow.frames.size(), static_cast<std::size_t>(row.frames));
        // Pillow reports milliseconds per frame, so the delay must come back unchanged even where
        // the file stores it in hundredths.
        EXPECT_EQ(pillow.durations, std::vector<int>(static_cast<std::size_t>(row.frames), row.delay));
        for (std::size_t f = 0; f < pillow.frames.size(); ++f) {
            Rgba expected = row.flip ? flipRows(frames[f], width, height) : frames[f];
            EXPECT_TRUE(pillow.frames[f] == expected) << "Pillow frame " << f << " differs";
        }
    }
    stbi_flip_vertically_on_write(1);
}
