/*
 * Writes Motion JPEG video into a RIFF container. The constructor puts out a fixed-size header
 * with two size fields left at zero and remembers where they are; each write() then appends one
 * JPEG chunk and records its place in memory. finish() appends the index built from those records,
 * seeks back to fill in the two sizes and commits the file. The frame count goes into the header
 * before any frame exists, so the caller must make exactly that many writes and then finish.
 */
#include "editor/effectexport/BuiltInAviVideoWriter.h"

#include "editor/effectexport/JpegFrame.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace lumeditor::effectexport {

namespace {

constexpr std::uint32_t mainHeaderFlagHasIndex = 0x10;
constexpr std::uint32_t indexFlagKeyFrame = 0x10;
constexpr std::uint32_t maxBytesPerSecond = 7000;
constexpr std::uint64_t chunkHeaderSize = 8;
constexpr std::uint64_t indexEntrySize = 16;
// Bytes of the file before the movi data that the RIFF size counts: the 240-byte header less
// the RIFF id and size, plus the "movi" list type already inside it.
constexpr std::uint64_t riffBytesBeforeFrames = 232;
// Index chunk offsets count from the "movi" list type, which sits 4 bytes before the first frame.
constexpr std::uint64_t moviListTypeSize = 4;

std::uint32_t checkedDWord(std::uint64_t value, const char* name) {
    if (value > std::numeric_limits<std::uint32_t>::max()) {
        throw std::runtime_error(std::string("AVI ") + name + " " + std::to_string(value) +
                                 " exceeds the 4 GiB a RIFF file can hold");
    }
    return static_cast<std::uint32_t>(value);
}

}

BuiltInAviVideoWriter::BuiltInAviVideoWriter(const std::filesystem::path& path, std::uint32_t frameCount,
                                             std::uint32_t width, std::uint32_t height, std::uint32_t bitrate,
                                             FrameRate frameRate)
    : BuiltInVideoWriter(path, frameCount, width, height, bitrate, frameRate) {
    index.reserve(frameCount);
    writeHeader();
}

void BuiltInAviVideoWriter::writeWord(std::uint16_t value) {
    std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    output().write(bytes, sizeof(bytes));
}

// RIFF numbers are little-endian; shifting out the bytes gives the same file whatever the byte
// order of the machine.
void BuiltInAviVideoWriter::writeDWord(std::uint32_t value) {
    std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                             static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    output().write(bytes, sizeof(bytes));
}

void BuiltInAviVideoWriter::writeFourCC(const char* code) {
    output().write(code, 4);
}

void BuiltInAviVideoWriter::writeHeader() {
    // The rate is stored as rate / scale, so a fractional frame rate keeps its fraction.
    auto microsecondsPerFrame =
        static_cast<std::uint32_t>(std::uint64_t{1'000'000} * frameRate.denominator / frameRate.numerator);
    // Rows of 24-bit pixels are rounded up to whole 4-byte units: a width of 5 takes 15 bytes and
    // counts as 16.
    std::uint64_t rowBytes = 4 * ((3 * std::uint64_t{width} + 3) / 4);
    std::uint32_t imageSize = checkedDWord(rowBytes * height, "image size");

    writeFourCC("RIFF");
    riffSizePosition = output().position();
    writeDWord(0);
    writeFourCC("AVI ");

    writeFourCC("LIST");
    // The list sizes are constants, so a field added or removed below must change them too. 208 is
    // 4 for the list type, 64 for the avih chunk and 140 for the strl list with its 8-byte header.
    writeDWord(208);
    writeFourCC("hdrl");
    writeFourCC("avih");
    writeDWord(56);
    writeDWord(microsecondsPerFrame);
    writeDWord(maxBytesPerSecond);
    writeDWord(0);
    writeDWord(mainHeaderFlagHasIndex);
    writeDWord(frameCount);
    writeDWord(0);
    writeDWord(1);
    writeDWord(0);
    writeDWord(width);
    writeDWord(height);
    for (int reserved = 0; reserved < 4; ++reserved) {
        writeDWord(0);
    }

    writeFourCC("LIST");
    // 4 for the list type, 56 for strh, 48 for strf and 24 for the odml list, which therefore lies
    // inside strl.
    writeDWord(132);
    writeFourCC("strl");
    writeFourCC("strh");
    writeDWord(48);
    writeFourCC("vids");
    writeFourCC("MJPG");
    writeDWord(0);
    writeWord(0);
    writeWord(0);
    writeDWord(0);
    writeDWord(frameRate.denominator);
    writeDWord(frameRate.numerator);
    writeDWord(0);
    writeDWord(frameCount);
    writeDWord(0);
    writeDWord(0);
    writeDWord(0);

    writeFourCC("strf");
    writeDWord(40);
    writeDWord(40);
    writeDWord(width);
    writeDWord(height);
    writeWord(1);
    writeWord(24);
    writeFourCC("MJPG");
    writeDWord(imageSize);
    for (int unused = 0; unused < 4; ++unused) {
        writeDWord(0);
    }

    writeFourCC("LIST");
    writeDWord(16);
    writeFourCC("odml");
    writeFourCC("dmlh");
    writeDWord(4);
    writeDWord(frameCount);

    writeFourCC("LIST");
    moviSizePosition = output().position();
    writeDWord(0);
    writeFourCC("movi");
}

void BuiltInAviVideoWriter::write(const std::uint8_t* frame) {
    output();
    countFrame();
    std::vector<std::uint8_t> jpeg = encodeJpegFrame(frame, width, height);
    std::uint64_t padding = jpeg.size() % 2;
    // moviDataSize holds JPEG bytes and padding but no chunk headers, which are added here as 8
    // per earlier frame. The first chunk is at 4; after a 101-byte JPEG padded to 102 the second
    // is at 4 + 8 + 102 = 114.
    std::uint64_t chunkOffset = moviListTypeSize + index.size() * chunkHeaderSize + moviDataSize;
    std::uint64_t newMoviDataSize = std::uint64_t{moviDataSize} + jpeg.size() + padding;
    std::uint64_t newFrameCount = index.size() + 1;
    // The whole file, index included, must stay within the 32-bit RIFF size.
    checkedDWord(riffBytesBeforeFrames + newFrameCount * (chunkHeaderSize + indexEntrySize) + chunkHeaderSize +
                     newMoviDataSize,
                 "file size");

    writeFourCC("00db");
    // The chunk size leaves out the padding byte, which only keeps the next chunk on an even
    // offset.
    writeDWord(static_cast<std::uint32_t>(jpeg.size()));
    output().write(jpeg.data(), jpeg.size());
    if (padding != 0) {
        std::uint8_t zero = 0;
        output().write(&zero, 1);
    }
    index.push_back({static_cast<std::uint32_t>(chunkOffset), static_cast<std::uint32_t>(jpeg.size())});
    moviDataSize = static_cast<std::uint32_t>(newMoviDataSize);
}

void BuiltInAviVideoWriter::writeIndex() {
    writeFourCC("idx1");
    writeDWord(static_cast<std::uint32_t>(index.size() * indexEntrySize));
    for (const IndexEntry& entry : index) {
        writeFourCC("00db");
        writeDWord(indexFlagKeyFrame);
        writeDWord(entry.offset);
        writeDWord(entry.size);
    }
}

void BuiltInAviVideoWriter::finish() {
    output();
    checkAllFramesWritten();
    std::uint64_t frames = index.size();
    // For two JPEGs of 100 and 50 bytes the movi list holds 4 + 16 + 150 = 170 bytes and the RIFF
    // size is 232 + 16 + 150 + 8 + 32 = 438. Both fit in 32 bits because write() checked the
    // larger one before storing each frame.
    std::uint64_t moviListSize = moviListTypeSize + frames * chunkHeaderSize + moviDataSize;
    std::uint64_t riffSize = riffBytesBeforeFrames + frames * chunkHeaderSize + moviDataSize + chunkHeaderSize +
                             frames * indexEntrySize;
    // The index belongs at the end of the file, so it must be written before the seeks move the
    // position back into the header.
    writeIndex();
    output().seek(riffSizePosition);
    writeDWord(static_cast<std::uint32_t>(riffSize));
    output().seek(moviSizePosition);
    writeDWord(static_cast<std::uint32_t>(moviListSize));
    commitOutput();
}

}
