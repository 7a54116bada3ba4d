/*
 * Writes animations with the GIF encoder and has independent programs read them back. gifsicle
 * reports frame count, delays and looping; Pillow decodes the pixels, which are compared with the
 * encoder's own record of each frame and with the input. writeAnimation() collects both while it
 * writes, and GifWalker supplies the colour tables needed to judge whether a colour was the
 * nearest on offer.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <regex>

#include "editor/effectexport/gif.h"
#include "tests/editor/effectexport/AnimationTestSupport.h"
#include "tests/editor/effectexport/GifStructure.h"

namespace gif = lumeditor::effectexport::gif;
using namespace emberlume::test;

namespace {

// Both lists hold one entry per frame, in memory row order and not yet flipped for bottom-up
// files.
struct Written {
    std::vector<Rgba> inputs;
    std::vector<Rgba> mapped;
};

Written writeAnimation(const std::filesystem::path& file, int width, int height, int frameCount,
    std::uint32_t delay, bool transparent, bool bottomUp, bool dither, bool noise) {
    Written written;
    // The stream is local, so the file is flushed and closed on return, before a decoder opens it.
    std::ofstream out(file, std::ios::binary);
    EXPECT_TRUE(gif::begin(out, width, height, delay));
    // A fixed seed gives the same noise, and so the same file, on each run.
    std::mt19937 random(5);
    for (int i = 0; i < frameCount; ++i) {
        Rgba frame = movingDiscFrame(width, height, i, frameCount, !transparent);
        if (noise) {
            for (std::size_t p = 0; p < frame.size(); ++p) {
                // Only the colour bytes become noise; the fourth byte of each pixel keeps its
                // alpha.
                frame[p] = (p % 4 == 3) ? frame[p] : static_cast<std::uint8_t>(random());
            }
        }
        EXPECT_TRUE(gif::write(out, frame.data(), width, height, delay, 8, transparent, dither, bottomUp));
        written.inputs.push_back(frame);
        // outFrame is shared by the whole encoder and changes with the next write(), so it has to
        // be copied right after each frame.
        written.mapped.push_back(gif::outFrame);
    }
    EXPECT_TRUE(gif::end(out));
    return written;
}

// Starts at entry 1 because entry 0 is reserved for transparent pixels and must not count as a
// colour on offer.
int nearestInTable(const std::vector<std::uint8_t>& table, const std::uint8_t* colour) {
    int best = 1 << 30;
    for (std::size_t e = 1; e < table.size() / 3; ++e) {
        best = std::min(best, l1(&table[e * 3], colour));
    }
    return best;
}

}

// GIF delays are whole hundredths of a second, so 12 frames a second becomes 100 / 12 = 8, which
// gifsicle prints as 0.08s. With delay 0 neither a delay text nor a loop message is expected.
TEST(GifDecoders, GifsicleReadsFrameCountDelaysAndLoop) {
    ScratchFolder folder("gif-info");
    struct Row {
        const char* name;
        int frames;
        std::uint32_t delay;
        const char* delayText;
        bool loops;
    } rows[] = {
        {"12 frames a second", 6, 8, "delay 0.08s", true},
        {"7 frames a second", 3, 14, "delay 0.14s", true},
        {"delay 0: no loop block", 4, 0, nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::path file = folder.path() / "info.gif";
        writeAnimation(file, 20, 14, row.frames, row.delay, true, true, false, false);
        ProcessResult info = runProcess({"gifsicle", "--info", file.string()});
        ASSERT_EQ(info.exitCode, 0) << info.output;
        EXPECT_NE(info.output.find(std::to_string(row.frames) + " images"), std::string::npos) << info.output;
        EXPECT_EQ(info.output.find("loop forever") != std::string::npos, row.loops) << info.output;
        std::size_t delays = 0;
        // Counts how often the text occurs, one position further each time. The null check comes
        // first and keeps the search from running for the row without a delay.
        for (std::size_t at = 0; row.delayText && (at = info.output.find(row.delayText, at)) != std::string::npos;
             ++at) {
            ++delays;
        }
        EXPECT_EQ(delays, row.delayText ? static_cast<std::size_t>(row.frames) : 0u) << info.output;
        EXPECT_EQ(info.output.find("warning"), std::string::npos) << info.output;
    }
}

// The noise row has 72 x 64 = 4608 pixels that seldom repeat, more than the 4096 codes GIF's LZW
// dictionary can hold, so it forces a reset in mid-frame.
TEST(GifDecoders, PillowDecodesEveryFrameAsEncodedAndNearestToTheInput) {
    ScratchFolder folder("gif-decode");
    struct Row {
        const char* name;
        bool transparent;
        bool bottomUp;
        bool dither;
        bool noise;
        int width;
        int height;
    } rows[] = {
        {"transparent mode, bottom-up rows", true, true, false, false, 40, 32},
        {"transparent mode, top-down rows", true, false, false, false, 40, 32},
        {"opaque delta frames, bottom-up rows", false, true, false, false, 40, 32},
        {"opaque noise: the dictionary fills and resets within a frame", false, false, false, true, 72, 64},
        {"dithered, transparent", true, true, true, false, 40, 32},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int width = row.width;
        const int height = row.height;
        std::filesystem::path file = folder.path() / "anim.gif";
        const int frameCount = 10;
        Written written = writeAnimation(file, width, height, frameCount, 8, row.transparent, row.bottomUp,
            row.dither, row.noise);
        GifBlocks blocks = GifWalker(readBytes(file)).walk();
        DecodedAnimation decoded = decodeWithPillow(file, folder.path());
        ASSERT_EQ(decoded.frames.size(), static_cast<std::size_t>(frameCount));
        EXPECT_EQ(decoded.width, width);
        EXPECT_EQ(decoded.height, height);
        // The file stores 8 hundredths of a second and Pillow reports milliseconds, hence 80.
        std::vector<int> expectedDurations(frameCount, 80);
        EXPECT_EQ(decoded.durations, expectedDurations);

        for (int f = 0; f < frameCount; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            // Rows in the order shown: the bottom-up flag codes the last memory row first.
            Rgba input = row.bottomUp ? flipRows(written.inputs[f], width, height) : written.inputs[f];
            Rgba shown = row.bottomUp ? flipRows(written.mapped[f], width, height) : written.mapped[f];
            const Rgba& frame = decoded.frames[static_cast<std::size_t>(f)];
            ASSERT_EQ(frame.size(), input.size());
            int mismatches = 0;
            for (std::size_t p = 0; p < frame.size(); p += 4) {
                // Alpha 0 in the mapped frame means a see-through pixel only in transparent mode.
                // In opaque mode it marks a pixel left unchanged, for which the decoder must show
                // the earlier colour at full alpha.
                bool clear = row.transparent && shown[p + 3] == 0;
                if (clear) {
                    mismatches += frame[p + 3] != 0;
                    if (!row.dither) {
                        mismatches += input[p + 3] >= gif::alphaThreshold;
                    }
                    continue;
                }
                mismatches += frame[p + 3] != 255;
                mismatches += l1(&frame[p], &shown[p]) != 0;
                // Dithering looks up the colour plus the error carried over from other pixels, so
                // its choice need not be nearest to the input itself.
                if (!row.dither) {
                    // Either left as shown (exactly the input's colour) or the nearest table entry.
                    int error = l1(&frame[p], &input[p]);
                    // A pixel carried over from an earlier frame may have a colour this frame's
                    // table lacks, which is why an exact match is accepted before the table is
                    // consulted.
                    mismatches += error != 0 && error > nearestInTable(blocks.frames[f].colourTable, &input[p]);
                }
            }
            // One check per frame, so a broken frame gives a single message with its count and not
            // one for each pixel.
            EXPECT_EQ(mismatches, 0);
        }
    }
}
