/*
 * Tests the GIF encoder from the finished byte stream down to its single parts: bit packing,
 * palette building, nearest-colour search and the mapping of pixels to entries. Stream tests call
 * begin(), write() for each frame and end(), then take the bytes apart with GifWalker; the others
 * call the inner functions directly and compare with simple brute-force answers. Palette entry 0
 * is reserved for transparent or unchanged pixels throughout, so searches and oracles begin at
 * entry 1. The last frame written lives in the shared gif::outFrame until end() releases it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>

#include "editor/effectexport/gif.h"
#include "tests/editor/effectexport/AnimationTestSupport.h"
#include "tests/editor/effectexport/GifStructure.h"

namespace gif = lumeditor::effectexport::gif;
using emberlume::test::GifBlocks;
using emberlume::test::GifWalker;
using emberlume::test::Rgba;

namespace {

std::vector<std::uint8_t> bytesOf(const std::ostringstream& out) {
    std::string text = out.str();
    return {text.begin(), text.end()};
}

// The seed makes the noise repeatable, and alpha is fixed at 255 so that every pixel takes part in
// the palette.
Rgba noiseFrame(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    Rgba pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(random() & 0xFF);
    }
    return pixels;
}

// Sum of the absolute channel differences, at most 765; alpha is not compared. The bytes are
// widened to int before subtracting, so negative differences are kept.
int distance(const std::uint8_t* a, const std::uint8_t* b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// Tries each usable entry in turn and so serves as the reference for the tree search.
int bruteNearestDistance(const gif::Palette& palette, const std::uint8_t* colour) {
    int best = 1 << 30;
    for (int e = 1; e < (1 << palette.bitDepth); ++e) {
        std::uint8_t entry[3] = {palette.red[e], palette.green[e], palette.blue[e]};
        best = std::min(best, distance(entry, colour));
    }
    return best;
}

// A stream buffer that accepts a fixed number of bytes and then fails, like a full disk.
class FailingBuffer : public std::streambuf {
public:
    explicit FailingBuffer(std::size_t capacity) : left(capacity) {}

protected:
    // No buffer area is ever set up, so each character put singly arrives here and is counted.
    int_type overflow(int_type c) override {
        if (left == 0) {
            return traits_type::eof();
        }
        --left;
        return c;
    }
    // Takes what still fits and reports the shorter count, which makes the stream set its error
    // state. The data itself is dropped, since only the number of bytes matters.
    std::streamsize xsputn(const char*, std::streamsize count) override {
        std::streamsize taken = std::min<std::streamsize>(count, static_cast<std::streamsize>(left));
        left -= static_cast<std::size_t>(taken);
        return taken;
    }

private:
    std::size_t left;
};

}

// ---- Stream layout ----

TEST(GifStream, HeaderAndLoopBlockFollowTheBeginDelay) {
    struct Row {
        const char* name;
        std::uint32_t beginDelay;
        std::uint32_t frameDelay;
        bool loops;
        int writtenDelay;
    } rows[] = {
        {"delay 0 writes no loop block", 0, 0, false, 0},
        {"delay 0 at begin, frames still carry theirs", 0, 14, false, 14},
        {"delay 8 loops forever", 8, 8, true, 8},
        {"largest 16-bit delay", 65535, 65535, true, 65535},
        {"longer delays are clamped, not cut to their low bits", 70000, 70000, true, 65535},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::ostringstream out;
        Rgba frame = emberlume::test::movingDiscFrame(5, 3, 0, 1, true);
        ASSERT_TRUE(gif::begin(out, 5, 3, row.beginDelay));
        ASSERT_TRUE(gif::write(out, frame.data(), 5, 3, row.frameDelay, 8, false, false, false));
        ASSERT_TRUE(gif::end(out));
        std::vector<std::uint8_t> bytes = bytesOf(out);
        // Signature, width 5 and height 3 with the low byte first, then the flags, background and
        // aspect bytes. The flags announce a global colour table of two entries, which are the six
        // zero bytes at the end.
        const std::uint8_t header[19] = {'G', 'I', 'F', '8', '9', 'a', 5, 0, 3, 0, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0};
        // Must stop the test on a short stream, because memcmp() reads 19 bytes regardless.
        ASSERT_GE(bytes.size(), 19u);
        EXPECT_EQ(std::memcmp(bytes.data(), header, 19), 0);
        GifBlocks blocks = GifWalker(bytes).walk();
        EXPECT_EQ(blocks.loops, row.loops);
        ASSERT_EQ(blocks.frames.size(), 1u);
        EXPECT_EQ(blocks.frames[0].delay, row.writtenDelay);
        EXPECT_TRUE(blocks.trailer);
        // 0x3B is the GIF trailer and has to be the very last byte.
        EXPECT_EQ(bytes.back(), 0x3B);
    }
}

// The control flags hold the disposal method shifted left by two plus the transparency bit: 2 x 4
// + 1 = 0x09 clears the frame before the next, 1 x 4 + 1 = 0x05 leaves it. Opaque frames need the
// transparent index too, because unchanged pixels let the earlier frame show through it. Without
// clearing, a moving disc in transparent mode would leave its old positions visible.
TEST(GifStream, FrameBlocksNameDisposalTableAndCodeSize) {
    struct Row {
        const char* name;
        bool transparent;
        std::uint8_t controlFlags;
    } rows[] = {
        {"transparent mode restores to background", true, 0x09},
        {"opaque mode leaves the frame in place", false, 0x05},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::ostringstream out;
        ASSERT_TRUE(gif::begin(out, 16, 12, 8));
        for (int i = 0; i < 3; ++i) {
            Rgba frame = emberlume::test::movingDiscFrame(16, 12, i, 3, !row.transparent);
            ASSERT_TRUE(gif::write(out, frame.data(), 16, 12, 8, 8, row.transparent, false, true));
        }
        ASSERT_TRUE(gif::end(out));
        GifBlocks blocks = GifWalker(bytesOf(out)).walk();
        ASSERT_EQ(blocks.frames.size(), 3u);
        for (const auto& frame : blocks.frames) {
            EXPECT_EQ(frame.controlFlags, row.controlFlags);
            EXPECT_EQ(frame.transparentIndex, 0);
            // A local colour table is present with size field 7, meaning 2^8 = 256 entries, which
            // at three bytes each gives the 768 bytes checked below.
            EXPECT_EQ(frame.descriptorFlags, 0x87);
            EXPECT_EQ(frame.width, 16);
            EXPECT_EQ(frame.height, 12);
            ASSERT_EQ(frame.colourTable.size(), 768u);
            EXPECT_EQ(frame.colourTable[0] | frame.colourTable[1] | frame.colourTable[2], 0) << "entry 0 is black";
            EXPECT_EQ(frame.minimumCodeSize, 8);
        }
        EXPECT_TRUE(gif::outFrame.empty()) << "end releases the previous frame";
    }
}

// A GIF sub-block holds up to 255 bytes and one of length 0 ends the data, so an empty block must
// not be written as part of it. The 8 x 8 frame needs only about 75 bytes and tests the single
// short block; the larger sizes give runs of full ones.
TEST(GifStream, LzwDataComesInFullSubBlocksThenOneShorter) {
    for (int side : {8, 40, 64}) {
        SCOPED_TRACE(side);
        std::ostringstream out;
        Rgba frame = noiseFrame(side, side, 7);
        ASSERT_TRUE(gif::begin(out, side, side, 0));
        ASSERT_TRUE(gif::write(out, frame.data(), side, side, 0, 8, true, false, false));
        ASSERT_TRUE(gif::end(out));
        GifBlocks blocks = GifWalker(bytesOf(out)).walk();
        const auto& lengths = blocks.frames.at(0).subBlockLengths;
        ASSERT_FALSE(lengths.empty());
        // Written as i + 1 < size so that nothing is subtracted from an unsigned size.
        for (std::size_t i = 0; i + 1 < lengths.size(); ++i) {
            EXPECT_EQ(lengths[i], 255);
        }
        EXPECT_GE(lengths.back(), 1);
        EXPECT_LE(lengths.back(), 255);
    }
}

// Width and height are 16-bit fields, so 0 and 65536 are refused outright, as are a missing image
// and a bit depth of 9. The second half lets the output fail in the header, in a frame and at the
// trailer, and expects the failure to be reported by that very call.
TEST(GifStream, SizesBeyondSixteenBitsAndWriteErrorsAreReported) {
    std::ostringstream out;
    EXPECT_FALSE(gif::begin(out, 0, 4, 8));
    EXPECT_FALSE(gif::begin(out, 65536, 4, 8));
    Rgba frame(4 * 4 * 4, 200);
    EXPECT_FALSE(gif::write(out, frame.data(), 4, 0, 8, 8, true, false, false));
    EXPECT_FALSE(gif::write(out, nullptr, 4, 4, 8, 8, true, false, false));
    EXPECT_FALSE(gif::write(out, frame.data(), 4, 4, 8, 9, true, false, false));

    struct Row {
        const char* name;
        std::size_t capacity;
        int failingStep;
    } rows[] = {
        {"header cut short", 10, 0},
        {"frame cut short", 40, 1},
        {"trailer does not fit", 0, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::ostringstream measure;
        gif::begin(measure, 4, 4, 8);
        std::size_t beginBytes = measure.str().size();
        gif::write(measure, frame.data(), 4, 4, 8, 8, true, false, false);
        // This is the running total, header included, so as a capacity it leaves no room for even
        // the one trailer byte.
        std::size_t frameBytes = measure.str().size();
        std::size_t capacity = row.failingStep == 2 ? frameBytes : row.capacity;
        // Confirms that the fixed capacities in the rows are really too small for the step they
        // are meant to break.
        ASSERT_LT(capacity, row.failingStep == 0 ? beginBytes : frameBytes + 1);
        FailingBuffer buffer(capacity);
        std::ostream failing(&buffer);
        // A braced list is evaluated from left to right, so the three calls run in stream order. A
        // stream that has failed stays failed, which is why each later step must report false as
        // well.
        bool results[3] = {gif::begin(failing, 4, 4, 8),
            gif::write(failing, frame.data(), 4, 4, 8, 8, true, false, false), gif::end(failing)};
        for (int step = 0; step < 3; ++step) {
            EXPECT_EQ(results[step], step < row.failingStep) << "step " << step;
        }
    }
}

// ---- Bit packing ----

TEST(GifBitPacking, CodesArePackedLeastSignificantBitFirstInSubBlocks) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> codes;
    } rows[] = {
        {"one 9-bit code", {{0x100, 9}}},
        {"mixed lengths", {{0x100, 9}, {5, 9}, {0x3FF, 10}, {1, 3}, {0xABC, 12}}},
        {"more than one sub-block", std::vector<std::pair<std::uint32_t, std::uint32_t>>(300, {0xA5A, 12})},
        {"exactly one full sub-block", std::vector<std::pair<std::uint32_t, std::uint32_t>>(255, {0x5A, 8})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::ostringstream out;
        gif::BitStatus status;
        std::vector<bool> bits;
        for (auto [code, length] : row.codes) {
            gif::writeCode(out, status, code, length);
            for (std::uint32_t i = 0; i < length; ++i) {
                bits.push_back(((code >> i) & 1u) != 0);
            }
        }
        // writeCode() can leave a byte half filled. Zero bits complete it, and only then is the
        // remaining chunk written, if there is one.
        while (status.bitCount > 0) {
            gif::writeBit(status, 0);
        }
        if (status.chunkLength > 0) {
            gif::writeChunk(out, status);
        }
        // Adding 7 rounds up to whole bytes: 9 bits need 2. The unused high bits stay 0, matching
        // the padding above.
        std::vector<std::uint8_t> expectedData((bits.size() + 7) / 8, 0);
        for (std::size_t i = 0; i < bits.size(); ++i) {
            expectedData[i / 8] = static_cast<std::uint8_t>(expectedData[i / 8] | (bits[i] << (i % 8)));
        }
        std::vector<std::uint8_t> expected;
        for (std::size_t at = 0; at < expectedData.size(); at += 255) {
            std::size_t length = std::min<std::size_t>(255, expectedData.size() - at);
            expected.push_back(static_cast<std::uint8_t>(length));
            expected.insert(expected.end(), expectedData.begin() + static_cast<std::ptrdiff_t>(at),
                expectedData.begin() + static_cast<std::ptrdiff_t>(at + length));
        }
        EXPECT_EQ(bytesOf(out), expected);
    }
}

// ---- Palette ----

TEST(GifPalette, SplitComponentIsTheWidestRangeWithTiesToGreen) {
    struct Row {
        const char* name;
        std::uint8_t low[3];
        std::uint8_t high[3];
        int component;
    } rows[] = {
        {"red strictly widest", {0, 0, 0}, {200, 100, 100}, 0},
        {"green widest", {0, 0, 0}, {100, 200, 100}, 1},
        {"blue widest", {0, 0, 0}, {100, 100, 200}, 2},
        {"red ties blue: blue", {0, 0, 0}, {200, 100, 200}, 2},
        {"red ties green: green", {0, 0, 0}, {200, 200, 100}, 1},
        {"green ties blue: green", {0, 0, 0}, {100, 200, 200}, 1},
        {"all equal: green", {10, 10, 10}, {10, 10, 10}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rgba pixels;
        for (int i = 0; i < 8; ++i) {
            const std::uint8_t* colour = (i % 2) ? row.high : row.low;
            pixels.insert(pixels.end(), {colour[0], colour[1], colour[2], 255});
        }
        gif::Palette palette;
        gif::makePalette(nullptr, pixels.data(), 8, 1, 2, false, palette);
        // Node 1 is the root, whose split is chosen from all the pixels.
        EXPECT_EQ(palette.splitComponent[1], row.component);
    }
}

// With 16 pixels for 255 entries many sub-ranges receive no pixel. Their nodes must still be
// written, or leftovers in memory would reach the file and make equal exports differ.
TEST(GifPalette, EmptySubRangesAreFilledTheSameWayWhateverThePaletteHeld) {
    Rgba frame = emberlume::test::movingDiscFrame(4, 4, 1, 3, false);
    gif::Palette fresh;
    gif::makePalette(nullptr, frame.data(), 4, 4, 8, false, fresh);
    gif::Palette dirty;
    // Fills the palette with a recognisable non-zero pattern, so any byte makePalette() leaves
    // alone differs from the fresh one.
    std::memset(static_cast<void*>(&dirty), 0xAB, sizeof(dirty));
    gif::makePalette(nullptr, frame.data(), 4, 4, 8, false, dirty);
    EXPECT_EQ(std::memcmp(&fresh, &dirty, sizeof(fresh)), 0);
    int blackEntries = 0;
    for (int i = 0; i < 256; ++i) {
        EXPECT_LE(fresh.splitComponent[i], 2) << "node " << i;
        blackEntries += (fresh.red[i] | fresh.green[i] | fresh.blue[i]) == 0;
    }
    EXPECT_GT(blackEntries, 200) << "16 pixels fill at most 16 of 255 entries";

    std::string files[2];
    for (std::string& file : files) {
        std::ostringstream out;
        gif::begin(out, 4, 4, 8);
        gif::write(out, frame.data(), 4, 4, 8, 8, true, false, false);
        gif::end(out);
        file = out.str();
    }
    // Encoding the same frame twice in a row must give identical bytes, so nothing may carry over
    // from the first run.
    EXPECT_EQ(files[0], files[1]);
}

// Pixels are divided in proportion to the entries on each side: 16 pixels at the root give 16 x
// 127 / 255 = 7 to the lower part, rounded down. For 17 million pixels the product is
// 2,159,000,000, past the signed 32-bit limit, while 4096 x 4096 still fits just below it.
TEST(GifPalette, LowerPartCountUsesSixtyFourBitsAboveSeventeenMillionPixels) {
    struct Row {
        const char* name;
        std::int64_t pixelCount;
        int first;
        int end;
        int splitEntry;
    } rows[] = {
        {"small frame, root", 16, 1, 256, 128},
        {"4096 x 4096, root", 4096LL * 4096, 1, 256, 128},
        {"17 million pixels: past 32 bits", 17'000'000, 1, 256, 128},
        {"65535 x 65535, root", 65535LL * 65535, 1, 256, 128},
        {"65535 x 65535, upper half", 65535LL * 65535 / 2, 128, 256, 192},
        {"single pixel", 1, 1, 3, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Worked out in 128 bits so that the reference cannot overflow where the tested function
        // might.
        __int128 expected = static_cast<__int128>(row.pixelCount) * (row.splitEntry - row.first) / (row.end - row.first);
        std::int64_t lower = gif::lowerPartCount(row.pixelCount, row.first, row.end, row.splitEntry);
        EXPECT_EQ(static_cast<__int128>(lower), expected);
        EXPECT_GE(lower, 0);
        // The upper part always keeps at least one pixel. A single pixel gives 1 x 1 / 2 = 0 for
        // the lower part and goes to the upper.
        EXPECT_LT(lower, row.pixelCount);
    }
}

// A full sort is not required: the wanted position must hold the value it would have after
// sorting, with nothing larger before it and nothing smaller after it. The sorted copy of the
// values provides that reference. A value range of 3 or 1 covers heavy and total duplication.
TEST(GifPalette, PartitionPutsTheWantedValueInSortedPlace) {
    struct Row {
        const char* name;
        int count;
        int valueRange;
        int wanted;
    } rows[] = {
        {"distinct values, middle", 101, 256, 50},
        {"few values, early", 200, 3, 17},
        {"all equal", 64, 1, 40},
        {"last position", 33, 10, 32},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::mt19937 random(static_cast<unsigned>(row.count));
        Rgba pixels(static_cast<std::size_t>(row.count) * 4, 0);
        std::vector<int> values;
        for (int i = 0; i < row.count; ++i) {
            int value = static_cast<int>(random() % static_cast<unsigned>(row.valueRange));
            // Only the third channel is filled, the one named by the component argument 2 below.
            pixels[static_cast<std::size_t>(i) * 4 + 2] = static_cast<std::uint8_t>(value);
            values.push_back(value);
        }
        std::sort(values.begin(), values.end());
        gif::partitionByMedian(pixels.data(), 0, row.count, 2, row.wanted);
        int pivot = pixels[static_cast<std::size_t>(row.wanted) * 4 + 2];
        EXPECT_EQ(pivot, values[static_cast<std::size_t>(row.wanted)]);
        for (int i = 0; i < row.count; ++i) {
            int value = pixels[static_cast<std::size_t>(i) * 4 + 2];
            if (i < row.wanted) {
                EXPECT_LE(value, pivot) << i;
            } else {
                EXPECT_GE(value, pivot) << i;
            }
        }
    }
}

// Nine equal values must split near the middle, at 4. If equal values all went to one side, each
// round would remove just one pixel, and large areas of one colour would take quadratic time.
TEST(GifPalette, EqualValuesAreSharedOutOnBothSides) {
    Rgba pixels(9 * 4, 0);
    for (int i = 0; i < 9; ++i) {
        pixels[static_cast<std::size_t>(i) * 4] = 5;
    }
    EXPECT_EQ(gif::partition(pixels.data(), 0, 9, 0, 4), 4);
}

// ---- Colour search ----

TEST(GifSearch, KdSearchFindsTheNearestEntry) {
    Rgba frame = noiseFrame(48, 48, 3);
    gif::Palette palette;
    gif::makePalette(nullptr, frame.data(), 48, 48, 8, false, palette);
    std::mt19937 random(11);
    for (int i = 0; i < 2000; ++i) {
        std::uint8_t colour[3] = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
            static_cast<std::uint8_t>(random())};
        // The index and best distance are both input and result: the search starts from a distance
        // meant to be beaten and improves the two together.
        int index = 1;
        int best = gif::searchStartDistance;
        gif::getClosestPaletteColor(palette, colour[0], colour[1], colour[2], 255, index, best, 1);
        ASSERT_EQ(best, bruteNearestDistance(palette, colour)) << "colour " << i;
        ASSERT_GE(index, 1);
        std::uint8_t entry[3] = {palette.red[index], palette.green[index], palette.blue[index]};
        // Entries can tie, so the index is not compared with a fixed one; it only has to lie at
        // the reported distance.
        ASSERT_EQ(distance(entry, colour), best);
    }
}

// Alpha 7 gives entry 0 at distance 0 without looking at the colour; alpha 8 is matched by colour,
// red 90 against 100, which is 10 away. Green and blue are never set here, so the expected
// distance relies on a new Palette starting at zero.
TEST(GifSearch, AlphaBelowEightIsTransparentAndTiesKeepTheFirstEntry) {
    gif::Palette palette;
    palette.bitDepth = 1;
    palette.red[1] = 100;
    struct Row {
        const char* name;
        int alpha;
        int index;
        int distance;
    } rows[] = {
        {"alpha 0", 0, 0, 0},
        {"alpha 7", 7, 0, 0},
        {"alpha 8 is searched", 8, 1, 10},
        {"opaque", 255, 1, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int index = 1;
        int best = gif::searchStartDistance;
        gif::getClosestPaletteColor(palette, 90, 0, 0, row.alpha, index, best, 1);
        EXPECT_EQ(index, row.index);
        EXPECT_EQ(best, row.distance);
    }

    gif::Palette tie;
    tie.bitDepth = 2;
    tie.red[2] = 10;
    tie.red[3] = 30;
    tie.splitComponent[3] = 0;
    // Red 20 falls exactly on the split value and goes to the upper side first, finding entry 3 at
    // 30 - 20 = 10. Entry 2 is also 10 away and must not replace it, so a later entry needs a
    // strictly smaller distance to win.
    tie.splitValue[3] = 20;
    int index = 1;
    int best = gif::searchStartDistance;
    gif::getClosestPaletteColor(tie, 20, 0, 0, 255, index, best, 3);
    EXPECT_EQ(index, 3) << "both entries lie 10 away; the one searched first stays";
}

// ---- Mapping ----

TEST(GifMapping, OpaqueFramesCodeOnlyWhatChanged) {
    const int width = 12;
    const int height = 10;
    Rgba first = emberlume::test::movingDiscFrame(width, height, 0, 4, true);
    std::ostringstream out;
    gif::begin(out, width, height, 8);
    gif::write(out, first.data(), width, height, 8, 8, false, false, false);
    // Copied at once, because end() empties outFrame. These are the colours a viewer sees after
    // palette mapping, so later frames are compared with them and not with the original input.
    Rgba shown = gif::outFrame;
    for (std::size_t p = 0; p < shown.size(); p += 4) {
        EXPECT_NE(shown[p + 3], 0) << "the first frame is complete";
    }

    struct Row {
        const char* name;
        bool sameAsShown;
        std::uint8_t alpha;
    } rows[] = {
        {"frame equal to the one shown", true, 255},
        {"same colours, other alpha", true, 3},
        {"frame of other colours", false, 255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rgba next = row.sameAsShown ? shown : emberlume::test::movingDiscFrame(width, height, 3, 4, true);
        for (std::size_t p = 3; p < next.size(); p += 4) {
            next[p] = row.alpha;
        }
        gif::Palette palette;
        // Given the frame shown, the palette is built from changed pixels only, leaving the
        // entries free for new colours.
        gif::makePalette(shown.data(), next.data(), width, height, 8, false, palette);
        Rgba mapped(next.size());
        gif::thresholdImage(shown.data(), next.data(), mapped.data(), width, height, palette);
        int unchanged = 0;
        for (std::size_t p = 0; p < next.size(); p += 4) {
            bool same = std::memcmp(&next[p], &shown[p], 3) == 0;
            unchanged += same;
            EXPECT_EQ(mapped[p + 3] == 0, same) << "pixel " << p / 4;
            EXPECT_EQ(std::memcmp(&mapped[p], same ? &shown[p] : &mapped[p], 3), 0);
        }
        if (row.sameAsShown) {
            EXPECT_EQ(unchanged, width * height);
            // With no changed pixel there is nothing to choose colours from, and the palette stays
            // as empty as a new one.
            gif::Palette empty;
            empty.bitDepth = 8;
            EXPECT_EQ(std::memcmp(palette.red, empty.red, 256), 0) << "no pixel fed the palette";
        }
    }
    gif::end(out);
}

// A bit depth of 2 leaves three usable colours besides entry 0, and a depth of 8 leaves 255. The
// mean check is looser for three colours, and a negative tolerance turns it off for the row with
// transparent pixels, which take entry 0's colour in place of their own.
TEST(GifMapping, DitheringUsesPaletteColoursAndKeepsTheMeanColour) {
    const int width = 32;
    const int height = 8;
    struct Row {
        const char* name;
        int bitDepth;
        int transparentEvery;
        double tolerance;
    } rows[] = {
        {"three colours", 2, 0, 2.0},
        {"255 colours", 8, 0, 0.5},
        {"transparent pixels take entry 0", 8, 17, -1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rgba frame(static_cast<std::size_t>(width) * height * 4);
        for (int i = 0; i < width * height; ++i) {
            int x = i % width;
            std::uint8_t* p = &frame[static_cast<std::size_t>(i) * 4];
            // The gradients stay within a byte: red runs from 0 to 248, green from 255 down to 7,
            // and blue from 60 to 130 over the eight rows.
            p[0] = static_cast<std::uint8_t>(x * 8);
            p[1] = static_cast<std::uint8_t>(255 - x * 8);
            p[2] = static_cast<std::uint8_t>(60 + (i / width) * 10);
            p[3] = (row.transparentEvery != 0 && i % row.transparentEvery == 0) ? 0 : 255;
        }
        gif::Palette palette;
        gif::makePalette(nullptr, frame.data(), width, height, row.bitDepth, true, palette);
        Rgba mapped(frame.size());
        gif::ditherImage(nullptr, frame.data(), mapped.data(), width, height, palette);
        double sums[2][3] = {};
        for (int i = 0; i < width * height; ++i) {
            const std::uint8_t* in = &frame[static_cast<std::size_t>(i) * 4];
            const std::uint8_t* out = &mapped[static_cast<std::size_t>(i) * 4];
            // After dithering the fourth byte holds the palette index, not an alpha value, which
            // lets the test look the colour up again.
            int index = out[3];
            EXPECT_EQ(out[0], palette.red[index]);
            EXPECT_EQ(out[1], palette.green[index]);
            EXPECT_EQ(out[2], palette.blue[index]);
            EXPECT_EQ(index == 0, in[3] == 0) << "pixel " << i;
            for (int c = 0; c < 3; ++c) {
                sums[0][c] += in[c];
                sums[1][c] += out[c];
            }
        }
        // Error diffusion moves each pixel's error on, so the mean colour stays.
        for (int c = 0; c < 3 && row.tolerance >= 0; ++c) {
            // A tolerance of 0.5 on the mean of 256 pixels allows a total drift of 128 per channel
            // over the whole image.
            EXPECT_NEAR(sums[1][c] / (width * height), sums[0][c] / (width * height), row.tolerance) << c;
        }
    }
}
