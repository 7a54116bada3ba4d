#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

// Streaming encoder of animated GIF89a files: begin a stream, write frames of RGBA pixels,
// end it. Every frame gets its own palette of up to 255 colours plus one transparent entry,
// built by a median-cut k-d tree. In opaque mode a frame carries only the pixels that changed
// since the frame shown before it; in transparent mode every frame is complete and disposed
// before the next. The forms without a buffer argument keep the last frame written in one
// process-wide buffer (one such stream at a time, from one thread); the forms with one keep it
// in the caller's buffer.
namespace lumeditor::effectexport::gif {

// Index 0 of every palette: transparent pixels and pixels left as they were shown.
inline constexpr std::uint8_t transparentIndex = 0;
// Pixels with an alpha below this are transparent.
inline constexpr int alphaThreshold = 8;
// Larger than any distance between two colours, so the first entry reached always wins.
inline constexpr int searchStartDistance = 1000000;
// Frame delays (hundredths of a second) are written as 16 bits.
inline constexpr std::uint32_t maxDelay = 65535;
// Canvas sides are written as 16 bits.
inline constexpr std::uint32_t maxSide = 65535;

struct Palette {
    std::int32_t bitDepth = 0;
    std::uint8_t red[256] = {};
    std::uint8_t green[256] = {};
    std::uint8_t blue[256] = {};
    std::uint8_t splitComponent[256] = {};
    std::uint8_t splitValue[256] = {};
};

struct BitStatus {
    std::uint8_t bitCount = 0;
    std::uint8_t pendingByte = 0;
    std::uint32_t chunkLength = 0;
    std::uint8_t chunk[256] = {};
};

// The last frame written: per pixel the colour shown and, in the fourth byte, its palette index.
extern std::vector<std::uint8_t> outFrame;

// Each returns false when the stream reports a write error or the sizes cannot be written.
bool begin(std::ostream& out, std::uint32_t width, std::uint32_t height, std::uint32_t delay);
bool write(std::ostream& out, const std::uint8_t* frame, std::uint32_t width, std::uint32_t height,
    std::uint32_t delay, std::int32_t bitDepth, bool transparent, bool dither, bool bottomUp);
bool end(std::ostream& out);
// The same for a stream that keeps its last frame in a buffer of its own instead of outFrame,
// so that it neither disturbs nor depends on any other GIF being written.
bool begin(std::ostream& out, std::vector<std::uint8_t>& shownFrame, std::uint32_t width, std::uint32_t height,
    std::uint32_t delay);
bool write(std::ostream& out, std::vector<std::uint8_t>& shownFrame, const std::uint8_t* frame, std::uint32_t width,
    std::uint32_t height, std::uint32_t delay, std::int32_t bitDepth, bool transparent, bool dither, bool bottomUp);
bool end(std::ostream& out, std::vector<std::uint8_t>& shownFrame);

void makePalette(const std::uint8_t* previousFrame, const std::uint8_t* frame, std::uint32_t width,
    std::uint32_t height, std::int32_t bitDepth, bool forDither, Palette& palette);
std::int64_t pickChangedPixels(const std::uint8_t* previousFrame, std::uint8_t* frame, std::int64_t pixelCount);
void splitPalette(std::uint8_t* pixels, std::int64_t pixelCount, int first, int end, int splitEntry,
    int splitDistance, int treeNode, bool forDither, Palette& palette);
// Pixels of a sub-range that go to entries first .. splitEntry - 1: the product of a pixel count
// and an entry count, in 64 bits, since frames above 16.9 million pixels overflow 32.
std::int64_t lowerPartCount(std::int64_t pixelCount, int first, int end, int splitEntry);
void partitionByMedian(std::uint8_t* pixels, std::int64_t left, std::int64_t right, int component,
    std::int64_t wantedPosition);
std::int64_t partition(std::uint8_t* pixels, std::int64_t left, std::int64_t right, int component,
    std::int64_t pivotPosition);
void swapPixels(std::uint8_t* pixels, std::int64_t a, std::int64_t b);
void getClosestPaletteColor(const Palette& palette, int red, int green, int blue, int alpha, int& bestIndex,
    int& bestDistance, int treeNode);
void thresholdImage(const std::uint8_t* previousFrame, const std::uint8_t* frame, std::uint8_t* output,
    std::uint32_t width, std::uint32_t height, const Palette& palette);
void ditherImage(const std::uint8_t* previousFrame, const std::uint8_t* frame, std::uint8_t* output,
    std::uint32_t width, std::uint32_t height, const Palette& palette);
void writeLzwImage(std::ostream& out, const std::uint8_t* image, std::uint32_t left, std::uint32_t top,
    std::uint32_t width, std::uint32_t height, std::uint32_t delay, const Palette& palette, bool transparent,
    bool bottomUp);
void writePalette(std::ostream& out, const Palette& palette);
void writeCode(std::ostream& out, BitStatus& status, std::uint32_t code, std::uint32_t length);
void writeBit(BitStatus& status, std::uint32_t bit);
void writeChunk(std::ostream& out, BitStatus& status);

}
