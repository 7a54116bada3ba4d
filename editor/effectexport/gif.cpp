/*
 * Encodes four-byte-per-pixel frames as a GIF on a stream: begin once, write for each frame, end
 * once. For each frame, write builds a palette by repeated median splits, maps the pixels to it
 * directly or with error diffusion, and LZW-compresses the resulting indices. The mapped image
 * stays in the shown-frame buffer, its fourth byte holding a palette index instead of alpha.
 * Unless frames are written as transparent, the next frame is compared with it, and pixels already
 * showing the right colour become transparent. The palette doubles as a search tree: node n has
 * children 2n and 2n+1, and the leaves are the entries.
 */
#include "editor/effectexport/gif.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace lumeditor::effectexport::gif {

// Shown frame of the begin, write and end forms that take no buffer. They all use this one, so
// GIFs written in turns need a buffer each, passed to the other forms.
std::vector<std::uint8_t> outFrame;

namespace {

constexpr int lzwCodeCount = 4096;
constexpr int lzwValueCount = 256;

// The dense child table of the LZW dictionary (4096 x 256 codes). Only the slots that were
// assigned are cleared again, at a reset and at the end of a frame, so a frame pays for the
// codes it used instead of zero-filling 2 MiB each time.
class LzwDictionary {
public:
    // make_unique zeroes the table, and 0 stands for "no child". Codes given to children start two
    // above the clear code, so 0 is never a real one.
    LzwDictionary() : children(std::make_unique<std::uint16_t[]>(std::size_t(lzwCodeCount) * lzwValueCount)) {}

    std::uint16_t child(std::uint32_t code, std::uint32_t value) const { return children[slot(code, value)]; }

    // The slot list has room as long as clear runs once code 4095 is assigned: at bit depth 8 the
    // codes 258 to 4095 take 3838 of its 4096 places.
    void assign(std::uint32_t code, std::uint32_t value, std::uint16_t childCode) {
        std::uint32_t index = slot(code, value);
        children[index] = childCode;
        usedSlots[usedCount++] = index;
    }

    void clear() {
        for (std::uint32_t i = 0; i < usedCount; ++i) {
            children[usedSlots[i]] = 0;
        }
        usedCount = 0;
    }

private:
    static std::uint32_t slot(std::uint32_t code, std::uint32_t value) { return code * lzwValueCount + value; }

    std::unique_ptr<std::uint16_t[]> children;
    std::array<std::uint32_t, lzwCodeCount> usedSlots{};
    std::uint32_t usedCount = 0;
};

// The table is shared by all calls of writeLzwData, which start without clearing it, so each call
// has to leave it cleared.
LzwDictionary& lzwDictionary() {
    static LzwDictionary dictionary;
    return dictionary;
}

// Drops everything above 16 bits (65536 would come out as 0), so values must be in range before
// they get here.
void putLittleEndian16(std::ostream& out, std::uint32_t value) {
    out.put(static_cast<char>(value & 0xFF));
    out.put(static_cast<char>((value >> 8) & 0xFF));
}

// Widened before multiplying: 50000 x 50000 is 2.5 billion, already past a signed 32-bit integer.
std::int64_t pixelCountOf(std::uint32_t width, std::uint32_t height) {
    return static_cast<std::int64_t>(width) * static_cast<std::int64_t>(height);
}

bool sizeFits(std::uint32_t width, std::uint32_t height) {
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide;
}

void writeGraphicControl(std::ostream& out, std::uint32_t delay, bool transparent) {
    out.put(0x21);
    out.put(static_cast<char>(0xF9));
    out.put(4);
    // Disposal 2 (restore to background) when every frame is complete, else 1 (leave in place);
    // the transparent colour is given in both.
    out.put(transparent ? 0x09 : 0x05);
    // Longer delays than the 16-bit field holds are clamped rather than cut to their low bits.
    putLittleEndian16(out, std::min<std::uint32_t>(delay, maxDelay));
    out.put(static_cast<char>(transparentIndex));
    out.put(0);
}

void writeImageDescriptor(std::ostream& out, std::uint32_t left, std::uint32_t top, std::uint32_t width,
    std::uint32_t height, std::int32_t bitDepth) {
    out.put(0x2C);
    putLittleEndian16(out, left);
    putLittleEndian16(out, top);
    putLittleEndian16(out, width);
    putLittleEndian16(out, height);
    // The high bit announces a local colour table, and the low three bits hold its size as an
    // exponent less one: bit depth 8 gives 0x87, a table of 256 entries. writePalette must write
    // exactly that many.
    out.put(static_cast<char>(0x80 + bitDepth - 1));
}

// Needs count above 0, which splitPalette ensures by returning early on an empty range. Adding n /
// 2 rounds to nearest: a sum of 5 over 2 pixels gives 3. The sums are 64-bit because 32 bits would
// overflow after about 16.8 million pixels of value 255.
void averageOf(const std::uint8_t* pixels, std::int64_t count, std::uint8_t& red, std::uint8_t& green,
    std::uint8_t& blue) {
    std::uint64_t sums[3] = {};
    for (std::int64_t i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) {
            sums[c] += pixels[i * 4 + c];
        }
    }
    std::uint64_t n = static_cast<std::uint64_t>(count);
    red = static_cast<std::uint8_t>((sums[0] + n / 2) / n);
    green = static_cast<std::uint8_t>((sums[1] + n / 2) / n);
    blue = static_cast<std::uint8_t>((sums[2] + n / 2) / n);
}

// For dithering the first and last colours are the darkest and brightest corners, so error
// diffusion can reach the whole range of the frame.
void extremeOf(const std::uint8_t* pixels, std::int64_t count, bool maximum, std::uint8_t out[3]) {
    for (int c = 0; c < 3; ++c) {
        // Each channel is tracked on its own, so the result may be a colour that no pixel has.
        out[c] = maximum ? 0 : 255;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) {
            std::uint8_t value = pixels[i * 4 + c];
            out[c] = maximum ? std::max(out[c], value) : std::min(out[c], value);
        }
    }
}

void fillSingleEntry(const std::uint8_t* pixels, std::int64_t count, int entry, bool forDither, Palette& palette) {
    // Entry 1 is the first usable one because entry 0 is the transparent one. At bit depth 1 entry
    // 1 is also the last, and then it takes the brightest corner.
    int lastEntry = (1 << palette.bitDepth) - 1;
    if (forDither && (entry == 1 || entry == lastEntry)) {
        std::uint8_t colour[3];
        extremeOf(pixels, count, entry == lastEntry, colour);
        palette.red[entry] = colour[0];
        palette.green[entry] = colour[1];
        palette.blue[entry] = colour[2];
        return;
    }
    averageOf(pixels, count, palette.red[entry], palette.green[entry], palette.blue[entry]);
}

int widestComponent(const std::uint8_t* pixels, std::int64_t count) {
    int minimum[3] = {255, 255, 255};
    int maximum[3] = {0, 0, 0};
    for (std::int64_t i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) {
            minimum[c] = std::min<int>(minimum[c], pixels[i * 4 + c]);
            maximum[c] = std::max<int>(maximum[c], pixels[i * 4 + c]);
        }
    }
    int redRange = maximum[0] - minimum[0];
    int greenRange = maximum[1] - minimum[1];
    int blueRange = maximum[2] - minimum[2];
    // Ties go to green first, then blue: ranges of 40, 40 and 10 pick green, and equal red and
    // blue ranges above green's pick blue.
    if (redRange > greenRange && redRange > blueRange) {
        return 0;
    }
    return blueRange > greenRange ? 2 : 1;
}

void searchNode(const Palette& palette, const int colour[3], int& bestIndex, int& bestDistance, int treeNode);

void searchLeaf(const Palette& palette, const int colour[3], int& bestIndex, int& bestDistance, int treeNode) {
    // Leaves are numbered from 2^bitDepth, so at bit depth 8 node 261 is entry 5.
    int entry = treeNode - (1 << palette.bitDepth);
    if (entry == transparentIndex) {
        return;
    }
    int distance = std::abs(colour[0] - palette.red[entry]) + std::abs(colour[1] - palette.green[entry])
        + std::abs(colour[2] - palette.blue[entry]);
    // Strictly less, so among equally near entries the one visited first wins.
    if (distance < bestDistance) {
        bestDistance = distance;
        bestIndex = entry;
    }
}

// The tree is at most bitDepth (8) levels deep, so the recursion is bounded.
void searchNode(const Palette& palette, const int colour[3], int& bestIndex, int& bestDistance, int treeNode) {
    if (treeNode >= (1 << palette.bitDepth)) {
        searchLeaf(palette, colour, bestIndex, bestDistance, treeNode);
        return;
    }
    int value = colour[palette.splitComponent[treeNode] % 3];
    int split = palette.splitValue[treeNode];
    if (value < split) {
        searchNode(palette, colour, bestIndex, bestDistance, treeNode * 2);
        // Distances add up all three channels, so an entry filled from pixels across the split is
        // at least the gap on this channel away. With value 100 and split 110, a best distance of
        // 6 rules the other side out, while 25 means it must be searched too.
        if (bestDistance > split - value) {
            searchNode(palette, colour, bestIndex, bestDistance, treeNode * 2 + 1);
        }
    } else {
        searchNode(palette, colour, bestIndex, bestDistance, treeNode * 2 + 1);
        if (bestDistance > value - split) {
            searchNode(palette, colour, bestIndex, bestDistance, treeNode * 2);
        }
    }
}

void setMapped(std::uint8_t* output, std::int64_t pixel, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
    std::uint8_t index) {
    output[pixel * 4 + 0] = red;
    output[pixel * 4 + 1] = green;
    output[pixel * 4 + 2] = blue;
    output[pixel * 4 + 3] = index;
}

// The fourth byte is left out because it is alpha in a source frame but a palette index in a shown
// frame.
bool sameColour(const std::uint8_t* a, const std::uint8_t* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Neighbours by linear position only: the right neighbour of a row's last pixel is the next
// row's first. No work value is pushed below 0.
void diffuseError(std::int32_t* work, std::int64_t pixelCount, const std::int32_t error[3], std::int64_t target,
    std::int32_t weight) {
    if (target < 0 || target >= pixelCount) {
        return;
    }
    for (int c = 0; c < 3; ++c) {
        std::int32_t& value = work[target * 4 + c];
        value += std::max(error[c] * weight / 16, -value);
    }
}

void ditherPixel(const std::uint8_t* previousFrame, std::int32_t* work, std::int64_t pixel, std::int64_t pixelCount,
    std::uint32_t width, const Palette& palette) {
    std::int32_t* value = work + pixel * 4;
    // Work values are in 1/256 of a colour level. Adding 127 rounds to nearest with halves going
    // down: 2688 (10.5) gives 10 and 2689 gives 11.
    int wanted[3] = {(value[0] + 127) / 256, (value[1] + 127) / 256, (value[2] + 127) / 256};
    if (previousFrame != nullptr) {
        const std::uint8_t* shown = previousFrame + pixel * 4;
        // The comparison uses the colour after diffusion, not the source pixel. On a match the
        // error is not passed on; it is at most half a level per channel.
        if (shown[0] == wanted[0] && shown[1] == wanted[1] && shown[2] == wanted[2]) {
            value[0] = wanted[0];
            value[1] = wanted[1];
            value[2] = wanted[2];
            value[3] = transparentIndex;
            return;
        }
    }
    int bestIndex = transparentIndex;
    int bestDistance = 0;
    // Alpha 8 and above, with the work value rounded the way the colours are.
    if (value[3] > alphaThreshold * 256 - 128) {
        bestDistance = searchStartDistance;
        getClosestPaletteColor(palette, wanted[0], wanted[1], wanted[2], (value[3] + 127) / 256, bestIndex,
            bestDistance, 1);
    }
    // Measured against the unrounded work value, so the fraction lost in wanted is carried on to
    // the neighbours as well.
    std::int32_t error[3] = {value[0] - 256 * palette.red[bestIndex], value[1] - 256 * palette.green[bestIndex],
        value[2] - 256 * palette.blue[bestIndex]};
    value[0] = palette.red[bestIndex];
    value[1] = palette.green[bestIndex];
    value[2] = palette.blue[bestIndex];
    value[3] = bestIndex;
    std::int64_t w = width;
    // Floyd-Steinberg weights in sixteenths: an error of 256, one full level, is shared out as
    // 112, 48, 80 and 16.
    diffuseError(work, pixelCount, error, pixel + 1, 7);
    diffuseError(work, pixelCount, error, pixel + w - 1, 3);
    diffuseError(work, pixelCount, error, pixel + w, 5);
    diffuseError(work, pixelCount, error, pixel + w + 1, 1);
}

// Needs at least one pixel, and indices below 2^bitDepth, since an index is used directly as its
// own code. currentCode stands for the longest run matched so far and is written when the next
// pixel does not extend it. Four pixels of index 5 at bit depth 8 give the codes 256, 5, 258, 5,
// 256, 257.
void writeLzwData(std::ostream& out, const std::uint8_t* image, std::uint32_t width, std::uint32_t height,
    std::int32_t bitDepth, bool bottomUp) {
    const std::uint32_t clearCode = 1u << bitDepth;
    LzwDictionary& dictionary = lzwDictionary();
    BitStatus status;
    std::uint32_t codeSize = static_cast<std::uint32_t>(bitDepth) + 1;
    // The clear code and the end code after it are reserved, so the first new code is lastCode +
    // 1: 258 at bit depth 8.
    std::uint32_t lastCode = clearCode + 1;
    std::int64_t currentCode = -1;
    writeCode(out, status, clearCode, codeSize);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint32_t row = bottomUp ? height - 1 - y : y;
        const std::uint8_t* pixel = image + static_cast<std::size_t>(row) * width * 4;
        for (std::uint32_t x = 0; x < width; ++x, pixel += 4) {
            std::uint32_t value = pixel[3];
            if (currentCode < 0) {
                currentCode = value;
                continue;
            }
            std::uint16_t child = dictionary.child(static_cast<std::uint32_t>(currentCode), value);
            if (child != 0) {
                currentCode = child;
                continue;
            }
            writeCode(out, status, static_cast<std::uint32_t>(currentCode), codeSize);
            ++lastCode;
            dictionary.assign(static_cast<std::uint32_t>(currentCode), value, static_cast<std::uint16_t>(lastCode));
            // The width grows only when the code just assigned no longer fits, one step after the
            // reader could see it, because a decoder builds each entry one code later. At bit
            // depth 8, assigning 512 switches from 9 to 10 bits.
            if (lastCode >= (1u << codeSize)) {
                ++codeSize;
            }
            // GIF codes stop at 12 bits, so the dictionary starts afresh at 4095. The clear code
            // still goes out in the old width; the width is reset only after it.
            if (lastCode == lzwCodeCount - 1) {
                writeCode(out, status, clearCode, codeSize);
                dictionary.clear();
                codeSize = static_cast<std::uint32_t>(bitDepth) + 1;
                lastCode = clearCode + 1;
            }
            currentCode = value;
        }
    }
    // The run still being matched at the last pixel has not been written by the loop.
    writeCode(out, status, static_cast<std::uint32_t>(currentCode), codeSize);
    writeCode(out, status, clearCode, codeSize);
    writeCode(out, status, clearCode + 1, static_cast<std::uint32_t>(bitDepth) + 1);
    dictionary.clear();
    // Zero bits fill up the last byte; writeBit moves it into the chunk once it has eight bits.
    while (status.bitCount > 0) {
        writeBit(status, 0);
    }
    // An empty chunk would write a length of 0, which is itself the end mark that follows.
    if (status.chunkLength > 0) {
        writeChunk(out, status);
    }
    out.put(0);
}

}

bool begin(std::ostream& out, std::uint32_t width, std::uint32_t height, std::uint32_t delay) {
    return begin(out, outFrame, width, height, delay);
}

bool begin(std::ostream& out, std::vector<std::uint8_t>& shownFrame, std::uint32_t width, std::uint32_t height,
    std::uint32_t delay) {
    // Cleared before the size check, so even a refused begin leaves no old frame to compare with.
    shownFrame.clear();
    if (!sizeFits(width, height)) {
        return false;
    }
    out.write("GIF89a", 6);
    putLittleEndian16(out, width);
    putLittleEndian16(out, height);
    // Announces a global colour table of two entries, which is why exactly six bytes of colours
    // follow the header. Each frame brings its own table.
    out.put(static_cast<char>(0xF0));
    out.put(0);
    out.put(0);
    static const char twoBlackEntries[6] = {};
    out.write(twoBlackEntries, 6);
    // The looping block is written only for a non-zero delay; its count of 0 means repeat forever.
    if (delay != 0) {
        out.put(0x21);
        out.put(static_cast<char>(0xFF));
        out.put(11);
        out.write("NETSCAPE2.0", 11);
        out.put(3);
        out.put(1);
        putLittleEndian16(out, 0);
        out.put(0);
    }
    return static_cast<bool>(out);
}

bool write(std::ostream& out, const std::uint8_t* frame, std::uint32_t width, std::uint32_t height,
    std::uint32_t delay, std::int32_t bitDepth, bool transparent, bool dither, bool bottomUp) {
    return write(out, outFrame, frame, width, height, delay, bitDepth, transparent, dither, bottomUp);
}

bool write(std::ostream& out, std::vector<std::uint8_t>& shownFrame, const std::uint8_t* frame, std::uint32_t width,
    std::uint32_t height, std::uint32_t delay, std::int32_t bitDepth, bool transparent, bool dither, bool bottomUp) {
    if (frame == nullptr || !sizeFits(width, height) || bitDepth < 1 || bitDepth > 8) {
        return false;
    }
    std::size_t byteCount = static_cast<std::size_t>(pixelCountOf(width, height)) * 4;
    // After begin the buffer is empty, and one of another size cannot be compared pixel by pixel;
    // in both cases the frame is written complete.
    bool hadFrame = !shownFrame.empty() && shownFrame.size() == byteCount;
    shownFrame.resize(byteCount);
    // Taken after the resize, and the same memory as the output. That works because thresholdImage
    // reads a pixel's old value before replacing it, and ditherImage writes its output only after
    // its last look at the previous frame.
    const std::uint8_t* previous = (hadFrame && !transparent) ? shownFrame.data() : nullptr;
    Palette palette;
    // With dithering, which pixels change is known only once errors have spread, so the palette is
    // built from the whole frame.
    makePalette(dither ? nullptr : previous, frame, width, height, bitDepth, dither, palette);
    if (dither) {
        ditherImage(previous, frame, shownFrame.data(), width, height, palette);
    } else {
        thresholdImage(previous, frame, shownFrame.data(), width, height, palette);
    }
    writeLzwImage(out, shownFrame.data(), 0, 0, width, height, delay, palette, transparent, bottomUp);
    // A stream failure stays set, so this also reports one from an earlier step.
    return static_cast<bool>(out);
}

bool end(std::ostream& out) {
    return end(out, outFrame);
}

bool end(std::ostream& out, std::vector<std::uint8_t>& shownFrame) {
    out.put(0x3B);
    shownFrame.clear();
    shownFrame.shrink_to_fit();
    return static_cast<bool>(out);
}

void makePalette(const std::uint8_t* previousFrame, const std::uint8_t* frame, std::uint32_t width,
    std::uint32_t height, std::int32_t bitDepth, bool forDither, Palette& palette) {
    // Sub-ranges that receive no pixel keep these black entries and red-at-0 nodes, whatever the
    // palette held before, so the same frame always gives the same file.
    palette = Palette();
    palette.bitDepth = bitDepth;
    std::int64_t pixelCount = pixelCountOf(width, height);
    // Works on a copy because building the palette compacts and reorders the pixels.
    std::vector<std::uint8_t> scratch(frame, frame + pixelCount * 4);
    std::int64_t count = previousFrame != nullptr ? pickChangedPixels(previousFrame, scratch.data(), pixelCount)
                                                  : pixelCount;
    int entries = 1 << bitDepth;
    if (entries > 1 && count != 0) {
        // The range starts at 1 to keep entry 0 free. When nothing changed there is nothing to
        // split, and the palette stays black.
        splitPalette(scratch.data(), count, 1, entries, entries / 2, entries / 4, 1, forDither, palette);
    }
    // Node E/2 leads to the transparent entry's leaf; splitting it on red at 0 sends every
    // search to entry 1 first.
    palette.splitComponent[entries / 2] = 0;
    palette.splitValue[entries / 2] = 0;
    palette.red[0] = palette.green[0] = palette.blue[0] = 0;
}

// Moves the changed pixels to the front of frame and returns their number. count never passes i,
// so no pixel is overwritten before it is read. Alpha is not moved along; palette building reads
// only the three colours.
std::int64_t pickChangedPixels(const std::uint8_t* previousFrame, std::uint8_t* frame, std::int64_t pixelCount) {
    std::int64_t count = 0;
    for (std::int64_t i = 0; i < pixelCount; ++i) {
        const std::uint8_t* current = frame + i * 4;
        if (!sameColour(current, previousFrame + i * 4)) {
            std::uint8_t* target = frame + count * 4;
            target[0] = current[0];
            target[1] = current[1];
            target[2] = current[2];
            ++count;
        }
    }
    return count;
}

// Fills entries first to end - 1 from the pixels given. Entry ranges and tree nodes are halved
// together, so that a range of one entry ends up at the leaf searchLeaf expects. At bit depth 2,
// entries 1 to 3 split at 2: entry 1 goes below node 2, and node 3 splits entries 2 and 3.
void splitPalette(std::uint8_t* pixels, std::int64_t pixelCount, int first, int end, int splitEntry,
    int splitDistance, int treeNode, bool forDither, Palette& palette) {
    if (end <= first || pixelCount == 0) {
        return;
    }
    if (end == first + 1) {
        fillSingleEntry(pixels, pixelCount, first, forDither, palette);
        return;
    }
    int component = widestComponent(pixels, pixelCount);
    std::int64_t lowerCount = lowerPartCount(pixelCount, first, end, splitEntry);
    partitionByMedian(pixels, 0, pixelCount, component, lowerCount);
    palette.splitComponent[treeNode] = static_cast<std::uint8_t>(component);
    // With the whole range at or below the median the lower part can take every pixel.
    std::int64_t splitPosition = std::min(lowerCount, pixelCount - 1);
    // partitionByMedian has put this position in its sorted place, so the lower part is at or
    // below the split value and the upper part at or above it. searchNode sends equal values to
    // the upper side first.
    palette.splitValue[treeNode] = pixels[splitPosition * 4 + component];
    splitPalette(pixels, lowerCount, first, splitEntry, splitEntry - splitDistance, splitDistance / 2, treeNode * 2,
        forDither, palette);
    splitPalette(pixels + lowerCount * 4, pixelCount - lowerCount, splitEntry, end, splitEntry + splitDistance,
        splitDistance / 2, treeNode * 2 + 1, forDither, palette);
}

// Shares the pixels in proportion to the entries on each side. The first split at bit depth 8 has
// 127 of 255 entries below it, so 1000 pixels give 498. With few pixels the result can be 0, and
// the lower side then stays unfilled.
std::int64_t lowerPartCount(std::int64_t pixelCount, int first, int end, int splitEntry) {
    return pixelCount * static_cast<std::int64_t>(splitEntry - first) / static_cast<std::int64_t>(end - first);
}

// Quickselect: narrows the range to the side holding wantedPosition until the pivot lands there,
// so neither side gets fully sorted.
void partitionByMedian(std::uint8_t* pixels, std::int64_t left, std::int64_t right, int component,
    std::int64_t wantedPosition) {
    while (left < right - 1) {
        std::int64_t pivot = partition(pixels, left, right, component, left + (right - left) / 2);
        if (pivot > wantedPosition) {
            right = pivot;
        } else if (pivot < wantedPosition) {
            left = pivot + 1;
        } else {
            return;
        }
    }
}

// Parks the pivot at the end, gathers smaller values at the front, then puts the pivot between the
// two parts and returns its position.
std::int64_t partition(std::uint8_t* pixels, std::int64_t left, std::int64_t right, int component,
    std::int64_t pivotPosition) {
    const std::uint8_t pivotValue = pixels[pivotPosition * 4 + component];
    swapPixels(pixels, pivotPosition, right - 1);
    std::int64_t store = left;
    bool alternate = false;
    for (std::int64_t i = left; i < right - 1; ++i) {
        std::uint8_t value = pixels[i * 4 + component];
        if (value < pivotValue) {
            swapPixels(pixels, i, store);
            ++store;
        } else if (value == pivotValue) {
            // Every second pixel equal to the pivot goes to the front, so areas of one colour
            // still split near the middle: eight equal pixels return position 3. Sending them all
            // to one side would shrink the range by only one pixel per pass.
            if (alternate) {
                swapPixels(pixels, i, store);
                ++store;
            }
            alternate = !alternate;
        }
    }
    swapPixels(pixels, store, right - 1);
    return store;
}

void swapPixels(std::uint8_t* pixels, std::int64_t a, std::int64_t b) {
    for (int c = 0; c < 3; ++c) {
        std::swap(pixels[a * 4 + c], pixels[b * 4 + c]);
    }
}

// bestDistance is read as well as written: only entries nearer than the value passed in replace
// bestIndex, so callers set both first. Node 1 searches the whole palette.
void getClosestPaletteColor(const Palette& palette, int red, int green, int blue, int alpha, int& bestIndex,
    int& bestDistance, int treeNode) {
    if (alpha < alphaThreshold) {
        bestIndex = transparentIndex;
        bestDistance = 0;
        return;
    }
    const int colour[3] = {red, green, blue};
    searchNode(palette, colour, bestIndex, bestDistance, treeNode);
}

void thresholdImage(const std::uint8_t* previousFrame, const std::uint8_t* frame, std::uint8_t* output,
    std::uint32_t width, std::uint32_t height, const Palette& palette) {
    std::int64_t pixelCount = pixelCountOf(width, height);
    for (std::int64_t i = 0; i < pixelCount; ++i) {
        const std::uint8_t* pixel = frame + i * 4;
        if (previousFrame != nullptr && sameColour(pixel, previousFrame + i * 4)) {
            const std::uint8_t* shown = previousFrame + i * 4;
            setMapped(output, i, shown[0], shown[1], shown[2], transparentIndex);
            continue;
        }
        if (pixel[3] < alphaThreshold) {
            setMapped(output, i, 0, 0, 0, transparentIndex);
            continue;
        }
        // A usable entry, kept if the search finds nothing nearer than the start distance.
        int bestIndex = 1;
        int bestDistance = searchStartDistance;
        getClosestPaletteColor(palette, pixel[0], pixel[1], pixel[2], pixel[3], bestIndex, bestDistance, 1);
        setMapped(output, i, palette.red[bestIndex], palette.green[bestIndex], palette.blue[bestIndex],
            static_cast<std::uint8_t>(bestIndex));
    }
}

void ditherImage(const std::uint8_t* previousFrame, const std::uint8_t* frame, std::uint8_t* output,
    std::uint32_t width, std::uint32_t height, const Palette& palette) {
    std::int64_t pixelCount = pixelCountOf(width, height);
    std::vector<std::int32_t> work(static_cast<std::size_t>(pixelCount) * 4);
    for (std::size_t i = 0; i < work.size(); ++i) {
        // Alpha is scaled too but never receives any error, so ditherPixel still finds the source
        // alpha in it.
        work[i] = static_cast<std::int32_t>(frame[i]) * 256;
    }
    for (std::int64_t p = 0; p < pixelCount; ++p) {
        ditherPixel(previousFrame, work.data(), p, pixelCount, width, palette);
    }
    for (std::size_t i = 0; i < work.size(); ++i) {
        // ditherPixel has replaced the scaled values with palette colours and an index, so they
        // are stored without scaling back.
        output[i] = static_cast<std::uint8_t>(work[i] & 0xFF);
    }
}

// The order of the blocks is fixed by the format. The bit depth byte before the data tells the
// decoder the first code width, one bit more than its value.
void writeLzwImage(std::ostream& out, const std::uint8_t* image, std::uint32_t left, std::uint32_t top,
    std::uint32_t width, std::uint32_t height, std::uint32_t delay, const Palette& palette, bool transparent,
    bool bottomUp) {
    writeGraphicControl(out, delay, transparent);
    writeImageDescriptor(out, left, top, width, height, palette.bitDepth);
    writePalette(out, palette);
    out.put(static_cast<char>(palette.bitDepth));
    writeLzwData(out, image, width, height, palette.bitDepth, bottomUp);
}

void writePalette(std::ostream& out, const Palette& palette) {
    int entries = 1 << palette.bitDepth;
    std::vector<char> table(static_cast<std::size_t>(entries) * 3, 0);
    // Starts at 1, which leaves the transparent entry black in the file.
    for (int i = 1; i < entries; ++i) {
        table[i * 3 + 0] = static_cast<char>(palette.red[i]);
        table[i * 3 + 1] = static_cast<char>(palette.green[i]);
        table[i * 3 + 2] = static_cast<char>(palette.blue[i]);
    }
    out.write(table.data(), static_cast<std::streamsize>(table.size()));
}

// Writes the lowest bit first, as GIF requires. The chunk is checked after each bit because a code
// can straddle two chunks.
void writeCode(std::ostream& out, BitStatus& status, std::uint32_t code, std::uint32_t length) {
    for (std::uint32_t i = 0; i < length; ++i) {
        writeBit(status, code & 1u);
        code >>= 1;
        if (status.chunkLength == 255) {
            writeChunk(out, status);
        }
    }
}

void writeBit(BitStatus& status, std::uint32_t bit) {
    status.pendingByte = static_cast<std::uint8_t>(status.pendingByte | ((bit & 1u) << status.bitCount));
    ++status.bitCount;
    if (status.bitCount > 7) {
        status.chunk[status.chunkLength++] = status.pendingByte;
        status.bitCount = 0;
        status.pendingByte = 0;
    }
}

// Call it only on a byte boundary, as pending bits are thrown away. writeCode gets here just after
// completing the 255th byte, and writeLzwData pads the last byte first. The length goes into a
// single byte, hence the limit of 255.
void writeChunk(std::ostream& out, BitStatus& status) {
    out.put(static_cast<char>(status.chunkLength));
    out.write(reinterpret_cast<const char*>(status.chunk), status.chunkLength);
    status.bitCount = 0;
    status.pendingByte = 0;
    status.chunkLength = 0;
}

}
